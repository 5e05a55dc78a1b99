#include "platform/library_entry.h"

#include <windows.h>

namespace platform {

int libraryEntry(void *module, unsigned long reason, int (*attach)()) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    if (attach() == 0) return FALSE;
    // The library keeps no per-thread state.
    DisableThreadLibraryCalls(static_cast<HMODULE>(module));
    return TRUE;
}

} // namespace platform
