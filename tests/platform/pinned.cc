// A library of its own for the pin test: once pinned it stays in the test process.
extern "C" __attribute__((visibility("default"))) int KdxTestPinned(void) { return 1; }
