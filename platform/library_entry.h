// How a shared library hears that it is being loaded into a process, and accepts or refuses the
// load. A library that needs to decide names its attach function (int(void), non-zero accepts)
// once, in one of its sources, at namespace scope: PLATFORM_LIBRARY_ATTACH(function).
//
// POSIX: the macro defines the export PlatformLibraryAttach, which platform::loadLibrary calls
// once per new mapping (library.h); a library mapped by any other means is never asked.
//
// Windows: the macro defines the library's DllMain. At process attach it calls the function
// while the system's loader lock is held: the function must not wait for a thread of the
// process, nor load a library other than the system's. A refusal makes the load fail with the
// system's error; an accepted load turns the thread attach and detach notices off. The other
// notices do nothing (static objects are destroyed at process detach as usual).
//
// The POSIX form marks the export with KDX_EXPORT, which the using source brings in (its own
// export header includes include/kdx_export.h); this layer includes nothing of the contracts.
#pragma once

#if defined(_WIN32)

namespace platform {
// DllMain's work; `module` is the library's own module handle. Returns the DllMain result.
int libraryEntry(void *module, unsigned long reason, int (*attach)());
} // namespace platform

#define PLATFORM_LIBRARY_ATTACH(function)                                                                              \
    extern "C" int __stdcall DllMain(void *module, unsigned long reason, void *) {                                     \
        return ::platform::libraryEntry(module, reason, &(function));                                                  \
    }

#else

#define PLATFORM_LIBRARY_ATTACH(function)                                                                              \
    extern "C" KDX_EXPORT int PlatformLibraryAttach(void) { return (function)(); }

#endif
