// A library of its own for the pin test: once pinned it stays in the test process.
#include "kdx_export.h"

extern "C" KDX_EXPORT int KdxTestPinned(void) { return 1; }
