// Accepts every attach and counts them; the count lives in the mapping, so it starts at 0 for
// every new mapping.
#include "kdx_export.h"
#include "platform/library_entry.h"

namespace {
int g_attachCount = 0;

int attach() {
    ++g_attachCount;
    return 1;
}
} // namespace

PLATFORM_LIBRARY_ATTACH(attach)

extern "C" KDX_EXPORT int KdxTestAttachCount(void) { return g_attachCount; }

// What the attach answers: an export of every attach library, for a dependent to link with.
extern "C" KDX_EXPORT int KdxTestAttachAnswer(void) { return 1; }
