// Refuses to be loaded.
#include "kdx_export.h"
#include "platform/library_entry.h"

namespace {
int attach() { return 0; }
} // namespace

PLATFORM_LIBRARY_ATTACH(attach)

extern "C" KDX_EXPORT int KdxTestRefusingLibrary(void) { return 1; }

// What the attach answers: an export of every attach library, for a dependent to link with.
extern "C" KDX_EXPORT int KdxTestAttachAnswer(void) { return 0; }
