// Accepts only when its dependency, the accepting library, was attached before it.
#include "kdx_export.h"

extern "C" int KdxTestAttachCount(void);

extern "C" KDX_EXPORT int PlatformLibraryAttach(void) { return KdxTestAttachCount() == 1; }
