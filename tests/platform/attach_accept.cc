// Accepts every attach and counts them; the count lives in the mapping, so it starts at 0 for
// every new mapping.
#include "kdx_export.h"

namespace {
int g_attachCount = 0;
}

extern "C" KDX_EXPORT int PlatformLibraryAttach(void) {
    ++g_attachCount;
    return 1;
}

extern "C" KDX_EXPORT int KdxTestAttachCount(void) { return g_attachCount; }
