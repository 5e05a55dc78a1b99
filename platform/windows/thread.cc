/*
 * Runs a function on a new Windows thread and manages the thread's handle. Thread::start packs the
 * body and the module reference into a heap block, which the new thread's entry point hands to
 * thread_start::run. The joinable flag guards the handle: join and detach both clear it and close
 * the handle, so a later call of either, or the destructor, does nothing.
 */
#include "platform/thread.h"

#include <cerrno>
#include <cstdint>
#include <process.h>
#include <windows.h>

#include "platform/thread_start.h"

namespace platform {

struct Thread::State {
    HANDLE handle = nullptr;
    bool joinable = false;
    long id = 0;
};

namespace {

using thread_start::StartBlock;

// Windows reserves thread stacks in whole allocation units (64 KiB).
std::size_t allocationGranularity() {
    SYSTEM_INFO info{};
    ::GetSystemInfo(&info);
    return info.dwAllocationGranularity > 0 ? info.dwAllocationGranularity : 65536u;
}

unsigned __stdcall kdxPlatformThreadMain(void *argument) {
    thread_start::run(argument);
    return 0;
}

} // namespace

std::size_t effectiveStackSize(std::size_t requested) {
    std::size_t size = requested;
    // The minimum is applied before rounding, so small requests are rounded up from it.
    if (size < kMinimumThreadStack) size = kMinimumThreadStack;
    return thread_start::roundedToUnit(size, allocationGranularity());
}

std::unique_ptr<Thread> Thread::start(std::function<void()> body, std::size_t stackSize, int *error,
                                      ModuleReference module) {
    if (!thread_start::acceptBody(body, error)) return nullptr;
    // On the heap because the new thread may read it after this call has returned.
    auto block = std::make_unique<StartBlock>(StartBlock{std::move(body), std::move(module)});
    // Allocated before the thread exists: if this throws, nothing is running yet and the block is
    // freed.
    auto state = std::make_unique<State>();
    const std::size_t stack = effectiveStackSize(stackSize);
    // The size is the reservation, not the first commit: a thread gets the stack asked for.
    const std::uintptr_t handle = ::_beginthreadex(nullptr, static_cast<unsigned>(stack), &kdxPlatformThreadMain,
                                                   block.get(), STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (handle == 0) {
        // EAGAIN stands in when errno is unset, so a failure never reports 0. The block is still
        // owned here and is freed on return.
        if (error != nullptr) *error = errno != 0 ? errno : EAGAIN;
        return nullptr;
    }
    block.release(); // the thread owns it now
    state->handle = reinterpret_cast<HANDLE>(handle);
    state->joinable = true;
    state->id = thread_start::nextThreadId();
    return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}

// A thread not yet joined runs on; destruction doesn't wait for it.
Thread::~Thread() { detach(); }

// A thread must not join itself: the wait would never end.
void Thread::join() {
    if (state_->joinable) {
        state_->joinable = false;
        ::WaitForSingleObject(state_->handle, INFINITE);
        ::CloseHandle(state_->handle);
        state_->handle = nullptr;
    }
}

void Thread::detach() {
    if (state_->joinable) {
        state_->joinable = false;
        ::CloseHandle(state_->handle);
        state_->handle = nullptr;
    }
}

bool Thread::joinable() const { return state_->joinable; }

long Thread::id() const { return state_->id; }

long currentThreadId() { return static_cast<long>(::GetCurrentThreadId()); }

void sleepMs(unsigned milliseconds) { ::Sleep(milliseconds); }

void yieldThread() {
    // SwitchToThread yields only to a thread ready on the current processor and returns 0 when
    // there is none; Sleep(0) then gives up the rest of the time slice.
    if (::SwitchToThread() == 0) ::Sleep(0);
}

} // namespace platform
