// Refuses to be loaded.
#include "kdx_export.h"

extern "C" KDX_EXPORT int PlatformLibraryAttach(void) { return 0; }

extern "C" KDX_EXPORT int KdxTestRefusingLibrary(void) { return 1; }
