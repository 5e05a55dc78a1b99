// Needs one of the attach libraries and exports no attach entry of its own; the dependency's
// entry is visible through this library's handle all the same.
extern "C" int PlatformLibraryAttach(void);

extern "C" __attribute__((visibility("default"))) void *KdxTestDependencyEntry(void) {
    return reinterpret_cast<void *>(&PlatformLibraryAttach);
}
