/*
 * Builds the mutex and condition variable on the standard library's, where a wait borrows the
 * std::mutex the caller already holds and hands it back locked.
 */
#include "platform/sync.h"

#include <condition_variable>

namespace platform {

struct Mutex::Native {
    std::mutex mutex;
};

struct ConditionVariable::Native {
    std::condition_variable condition;
};

Mutex::Mutex() : native_(std::make_unique<Native>()) {}
Mutex::~Mutex() = default;
void Mutex::lock() { native_->mutex.lock(); }
void Mutex::unlock() { native_->mutex.unlock(); }
bool Mutex::try_lock() { return native_->mutex.try_lock(); }

ConditionVariable::ConditionVariable() : native_(std::make_unique<Native>()) {}
ConditionVariable::~ConditionVariable() = default;

// The standard condition waits on the standard mutex inside ours, which the caller's lock holds
// before and after.
void ConditionVariable::wait(std::unique_lock<Mutex> &lock) {
    std::unique_lock<std::mutex> inner(lock.mutex()->native_->mutex, std::adopt_lock);
    native_->condition.wait(inner);
    // Without this, the destructor of inner would unlock a mutex the caller's lock still counts as
    // held.
    inner.release();
}

// Returns nothing, so a timeout, a notification and a spurious wakeup look alike and callers must
// recheck their condition.
void ConditionVariable::waitFor(std::unique_lock<Mutex> &lock, unsigned milliseconds) {
    std::unique_lock<std::mutex> inner(lock.mutex()->native_->mutex, std::adopt_lock);
    native_->condition.wait_for(inner, std::chrono::milliseconds(milliseconds));
    inner.release();
}

void ConditionVariable::notifyAll() { native_->condition.notify_all(); }

} // namespace platform
