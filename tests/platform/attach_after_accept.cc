// Accepts only when its dependency, the accepting library, was attached before it.
extern "C" int KdxTestAttachCount(void);

extern "C" __attribute__((visibility("default"))) int PlatformLibraryAttach(void) { return KdxTestAttachCount() == 1; }
