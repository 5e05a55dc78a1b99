// Needs one of the attach libraries and exports no attach entry of its own; the dependency's
// entry is visible through this library's handle all the same.
#include "kdx_export.h"

extern "C" int PlatformLibraryAttach(void);

extern "C" KDX_EXPORT void *KdxTestDependencyEntry(void) {
    return reinterpret_cast<void *>(&PlatformLibraryAttach);
}
