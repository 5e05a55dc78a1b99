// Accepts only when its dependency, the accepting library, was attached before it.
#include "kdx_export.h"
#include "platform/library_entry.h"

extern "C" KDX_IMPORT int KdxTestAttachCount(void);

namespace {
int attach() { return KdxTestAttachCount() == 1; }
} // namespace

PLATFORM_LIBRARY_ATTACH(attach)
