// Windows: a reference counted on the module by the loader, taken from an address inside it and
// dropped by FreeLibraryAndExitThread, which unmaps the module (when it was the last reference)
// only once the thread no longer runs the module's code.
#include "platform/module_reference.h"

#include <windows.h>

namespace platform {

bool threadsHoldTheirModule() { return true; }

ModuleReference ModuleReference::take(const void *address) {
    ModuleReference reference;
    HMODULE module = nullptr;
    // Without GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT: the module's count goes up by one.
    if (::GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, static_cast<LPCWSTR>(address), &module) != 0) {
        reference.module_ = module;
    } else {
        reference.error_ = static_cast<int>(::GetLastError());
    }
    return reference;
}

void ModuleReference::release() {
    if (module_ != nullptr) {
        ::FreeLibrary(static_cast<HMODULE>(module_));
        module_ = nullptr;
    }
}

void ModuleReference::leaveThread() && {
    if (module_ == nullptr) return;
    HMODULE module = static_cast<HMODULE>(module_);
    module_ = nullptr;
    ::FreeLibraryAndExitThread(module, 0);
}

} // namespace platform
