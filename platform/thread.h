// Threads started with a requested stack size, sleep and yield.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

#include "platform/module_reference.h"

namespace platform {

// Stack sizes below this are raised to it: a few KiB that suffice for a 32-bit Windows
// thread do not hold this platform's frames of formatted output and library calls.
inline constexpr std::size_t kMinimumThreadStack = 256 * 1024;

// The stack a thread really gets when `requested` bytes are asked for: the largest of
// `requested`, kMinimumThreadStack and the system's minimum, rounded up to whole pages (on
// Windows to whole allocation units of 64 KiB, in which it reserves stacks).
std::size_t effectiveStackSize(std::size_t requested);

// A started thread. Destroying a Thread that was neither joined nor detached detaches it.
class Thread {
public:
    // Starts `body` on a new thread with effectiveStackSize(stackSize) bytes of stack. Returns
    // null on failure, with the system's error number in *error when given (0 on success).
    // An exception escaping `body` is swallowed: the thread ends, the process does not.
    // The thread owns `module` (module_reference.h) and leaves through it once `body` and
    // everything else of the thread's own are gone; a failed start releases it.
    static std::unique_ptr<Thread> start(std::function<void()> body, std::size_t stackSize, int *error = nullptr,
                                         ModuleReference module = {});
    ~Thread();
    Thread(const Thread &) = delete;
    Thread &operator=(const Thread &) = delete;

    void join();   // waits for the end of the body; no-op when already joined or detached
    void detach(); // lets the thread run on unowned
    bool joinable() const;
    // A number that identifies the thread for log lines (positive).
    long id() const;

private:
    struct State;
    explicit Thread(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

// The system's number for the calling thread (positive; unique among the live threads of the
// process, possibly reused after one ends). Any thread.
long currentThreadId();

void sleepMs(unsigned milliseconds); // 0 yields the rest of the time slice
void yieldThread();

} // namespace platform
