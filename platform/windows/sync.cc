/*
 * Implements the mutex on a slim reader/writer lock, used only in exclusive mode, and the
 * condition variable on the system's own. A wait releases the caller's lock while asleep and holds
 * it again on return.
 */
#include "platform/sync.h"

#include <windows.h>

namespace platform {

struct Mutex::Native {
    SRWLOCK lock = SRWLOCK_INIT;
};

struct ConditionVariable::Native {
    CONDITION_VARIABLE condition = CONDITION_VARIABLE_INIT;
};

Mutex::Mutex() : native_(std::make_unique<Native>()) {}
Mutex::~Mutex() = default;
// Not recursive: a thread that locks twice deadlocks.
void Mutex::lock() { ::AcquireSRWLockExclusive(&native_->lock); }
void Mutex::unlock() { ::ReleaseSRWLockExclusive(&native_->lock); }
bool Mutex::try_lock() { return ::TryAcquireSRWLockExclusive(&native_->lock) != 0; }

ConditionVariable::ConditionVariable() : native_(std::make_unique<Native>()) {}
ConditionVariable::~ConditionVariable() = default;

// Wake-ups can be spurious, so callers recheck their condition in a loop.
void ConditionVariable::wait(std::unique_lock<Mutex> &lock) {
    ::SleepConditionVariableSRW(&native_->condition, &lock.mutex()->native_->lock, INFINITE, 0);
}

// Doesn't tell a timeout from a wake-up.
void ConditionVariable::waitFor(std::unique_lock<Mutex> &lock, unsigned milliseconds) {
    ::SleepConditionVariableSRW(&native_->condition, &lock.mutex()->native_->lock, milliseconds, 0);
}

void ConditionVariable::notifyAll() { ::WakeAllConditionVariable(&native_->condition); }

} // namespace platform
