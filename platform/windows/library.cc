// Libraries on Windows. A library accepts or refuses its load in its own DllMain, which the
// system calls: PlatformLibraryAttach is not asked here.
#include "platform/library.h"

#include <windows.h>

#include "platform/load_error.h"
#include "platform/path.h"
#include "platform/text.h"
#include "platform/windows/file_io.h"

namespace platform {
namespace {

bool hasSeparator(const std::string &name) { return name.find_first_of("/\\") != std::string::npos; }

HMODULE moduleHandle(LibraryHandle library) { return static_cast<HMODULE>(library); }

std::string moduleFileName(HMODULE module) {
    std::string buffer(MAX_PATH, '\0');
    for (;;) {
        const DWORD length = ::GetModuleFileNameA(module, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return {};
        if (length < buffer.size()) {
            buffer.resize(length);
            return buffer;
        }
        if (buffer.size() >= 32768) return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

LibraryHandle loadLibrary(const std::string &pathOrName) {
    if (!load_error::begin(pathOrName)) return nullptr;
    // A path: its own directory first for the libraries it needs (as $ORIGIN does elsewhere).
    // A bare name: the system's search order, which matches a loaded library of that name.
    const bool isPath = hasSeparator(pathOrName);
    const std::string name = isPath ? windows::absolutePath(pathOrName) : pathOrName;
    // No error box for a missing dependency or a bad image: the caller reports the failure.
    const UINT previousMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE module = ::LoadLibraryExA(name.c_str(), nullptr, isPath ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
    const DWORD error = module == nullptr ? ::GetLastError() : 0;
    ::SetErrorMode(previousMode);
    if (module == nullptr) {
        if (error == ERROR_DLL_INIT_FAILED) {
            load_error::refused(pathOrName);
        } else {
            load_error::set(pathOrName + ": " + windows::errorText(error) + " (error " + std::to_string(error) + ")");
        }
        return nullptr;
    }
    return module;
}

LibraryHandle findLoadedLibrary(const std::string &pathOrName) {
    if (pathOrName.empty()) return nullptr;
    const std::string name = hasSeparator(pathOrName) ? windows::absolutePath(pathOrName) : pathOrName;
    HMODULE module = nullptr;
    return ::GetModuleHandleExA(0, name.c_str(), &module) != 0 ? module : nullptr;
}

bool isLibraryLoaded(const std::string &pathOrName) {
    LibraryHandle library = findLoadedLibrary(pathOrName);
    if (library == nullptr) return false;
    ::FreeLibrary(moduleHandle(library));
    return true;
}

bool freeLibrary(LibraryHandle library) { return library != nullptr && ::FreeLibrary(moduleHandle(library)) != 0; }

void *findSymbol(LibraryHandle library, const char *name) {
    if (library == nullptr || name == nullptr) return nullptr;
    return reinterpret_cast<void *>(::GetProcAddress(moduleHandle(library), name));
}

// The export table is the system's to search (GetProcAddress is quick already).
SymbolTable symbolTableOf(LibraryHandle library) {
    SymbolTable table;
    table.library = library;
    return table;
}

void *findSymbol(const SymbolTable &table, const char *name) { return findSymbol(table.library, name); }

bool pinLibraryContaining(const void *address) {
    if (address == nullptr) return false;
    HMODULE module = nullptr;
    return ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                                static_cast<const char *>(address), &module) != 0;
}

std::string modulePath(const void *address) {
    if (address == nullptr) return {};
    HMODULE module = nullptr;
    if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<const char *>(address), &module) == 0) {
        return {};
    }
    return moduleFileName(module);
}

} // namespace platform
