// A thread's hold on the module (executable or shared library) whose code it runs, so that an
// unload of the module cannot unmap code that one of its threads still runs.
//
// On Windows a DLL's unload (its process detach, static destructors included) runs under the
// system loader's lock, which every thread needs in order to end: an unload that waited for a
// thread of its module could wait for ever. There a thread holds a reference on its module from
// its start and gives it up only as it leaves, in one step (FreeLibraryAndExitThread): the
// module goes with its last thread, and its unload never waits for one. POSIX has neither the
// lock nor the step: the reference holds nothing, and a module's unload stops and joins its
// threads itself.
#pragma once

namespace platform {

// True where threads hold their module (Windows): a module's unload then finds none of its
// threads running its code, and must not wait for one that is still on its way out. False where
// the unload has to stop and join them. Any thread.
bool threadsHoldTheirModule();

class ModuleReference {
public:
    ModuleReference() = default; // holds nothing

    // A reference on the loaded module that contains `address`, for a thread about to run its
    // code; take it before the thread starts, so that no moment of the thread goes unheld. Where
    // threads hold no module it holds nothing. On failure it holds nothing and error() has the
    // system's error number. Any thread.
    static ModuleReference take(const void *address);

    // Releases a reference that no thread left with (a start that failed). Any thread but one
    // of the module's own unload.
    ~ModuleReference();
    ModuleReference(ModuleReference &&other) noexcept;
    ModuleReference &operator=(ModuleReference &&other) noexcept;
    ModuleReference(const ModuleReference &) = delete;
    ModuleReference &operator=(const ModuleReference &) = delete;

    bool held() const { return module_ != nullptr; }
    // The system's error number of a take that failed, else 0.
    int error() const { return error_; }

    // Ends the calling thread and releases the reference in one step, so that the module may be
    // unmapped only once the thread runs none of its code. Returns at once when nothing is held
    // (the thread then ends by returning). The thread's last act: nothing of its own may be left
    // to destroy, since no destructor runs after it.
    void leaveThread() &&;

private:
    void release();

    void *module_ = nullptr;
    int error_ = 0;
};

} // namespace platform
