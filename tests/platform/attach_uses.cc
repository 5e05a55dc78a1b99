// Needs one of the attach libraries and has no attach entry of its own. On POSIX the
// dependency's entry is visible through this library's handle all the same.
#include "kdx_export.h"

#if defined(_WIN32)
extern "C" KDX_IMPORT int KdxTestAttachAnswer(void);
#define KDX_TEST_DEPENDENCY_ENTRY KdxTestAttachAnswer
#else
extern "C" int PlatformLibraryAttach(void);
#define KDX_TEST_DEPENDENCY_ENTRY PlatformLibraryAttach
#endif

extern "C" KDX_EXPORT void *KdxTestDependencyEntry(void) {
    return reinterpret_cast<void *>(&KDX_TEST_DEPENDENCY_ENTRY);
}
