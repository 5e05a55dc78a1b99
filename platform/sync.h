// A mutex and a condition variable that leave nothing behind in a module that is unloaded while
// the threads that used them live on (a host's threads) or leave by unmapping it (a thread that
// drops its module reference as it ends, module_reference.h). On Windows they are the system's
// own (SRW lock, condition variable), which keep no state per thread; the C++ library's there
// keeps some for every thread that waits, given back only when the thread ends while its module
// is still mapped. On POSIX they are the C++ library's.
#pragma once

#include <chrono>
#include <memory>
#include <mutex>

namespace platform {

// Not recursive. Meets the standard's Lockable requirements (std::lock_guard, std::unique_lock).
class Mutex {
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex &) = delete;
    Mutex &operator=(const Mutex &) = delete;

    void lock();
    void unlock();
    bool try_lock();

private:
    friend class ConditionVariable;
    struct Native;
    std::unique_ptr<Native> native_;
};

class ConditionVariable {
public:
    ConditionVariable();
    ~ConditionVariable();
    ConditionVariable(const ConditionVariable &) = delete;
    ConditionVariable &operator=(const ConditionVariable &) = delete;

    // Releases `lock`'s mutex (held by the caller) while it waits, and holds it again on return.
    // May return without a notification.
    void wait(std::unique_lock<Mutex> &lock);
    // As wait, for at most `milliseconds`.
    void waitFor(std::unique_lock<Mutex> &lock, unsigned milliseconds);
    void notifyAll();

    template <typename Predicate>
    void wait(std::unique_lock<Mutex> &lock, Predicate done) {
        while (!done()) wait(lock);
    }
    // Waits until `done` holds or `milliseconds` have passed; what `done` says at the end.
    template <typename Predicate>
    bool waitFor(std::unique_lock<Mutex> &lock, unsigned milliseconds, Predicate done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (!done()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return done();
            waitFor(lock, static_cast<unsigned>(left.count()));
        }
        return true;
    }

private:
    struct Native;
    std::unique_ptr<Native> native_;
};

} // namespace platform
