// Refuses to be loaded.
extern "C" __attribute__((visibility("default"))) int PlatformLibraryAttach(void) { return 0; }

extern "C" __attribute__((visibility("default"))) int KdxTestRefusingLibrary(void) { return 1; }
