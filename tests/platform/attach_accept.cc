// Accepts every attach and counts them; the count lives in the mapping, so it starts at 0 for
// every new mapping.
namespace {
int g_attachCount = 0;
}

extern "C" __attribute__((visibility("default"))) int PlatformLibraryAttach(void) {
    ++g_attachCount;
    return 1;
}

extern "C" __attribute__((visibility("default"))) int KdxTestAttachCount(void) { return g_attachCount; }
