/*
 * Runs a function on a new POSIX thread with a chosen stack size, and offers sleeping, yielding
 * and thread ids. Starting packs the body and module reference into a heap block, which passes to
 * the new thread once creation succeeds. From then on the joinable flag guards the handle: join
 * and detach both clear it, so the handle is given up only once.
 */
#include "platform/thread.h"

#include <cerrno>
#include <cstdint>
#include <utility>
#include <limits.h>
#include <pthread.h>
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include "platform/thread_start.h"

namespace platform {

struct Thread::State {
    pthread_t handle{};
    bool joinable = false;
    long id = 0;
};

namespace {

using thread_start::StartBlock;

std::size_t pageSize() {
    const long page = ::sysconf(_SC_PAGESIZE);
    return page > 0 ? static_cast<std::size_t>(page) : 4096u;
}

extern "C" void *kdxPlatformThreadMain(void *argument) {
    thread_start::run(argument);
    return nullptr;
}

} // namespace

std::size_t effectiveStackSize(std::size_t requested) {
    std::size_t size = requested;
    if (size < kMinimumThreadStack) size = kMinimumThreadStack;
#ifdef PTHREAD_STACK_MIN
    if (size < static_cast<std::size_t>(PTHREAD_STACK_MIN)) size = static_cast<std::size_t>(PTHREAD_STACK_MIN);
#endif
    return thread_start::roundedToUnit(size, pageSize());
}

std::unique_ptr<Thread> Thread::start(std::function<void()> body, std::size_t stackSize, int *error,
                                      ModuleReference module) {
    if (!thread_start::acceptBody(body, error)) return nullptr;
    pthread_attr_t attributes;
    int result = ::pthread_attr_init(&attributes);
    if (result != 0) {
        if (error != nullptr) *error = result;
        return nullptr;
    }
    // A failure here skips creation and shares its error path, after the attributes are destroyed.
    result = ::pthread_attr_setstacksize(&attributes, effectiveStackSize(stackSize));
    auto block = std::make_unique<StartBlock>(StartBlock{std::move(body), std::move(module)});
    auto state = std::make_unique<State>();
    if (result == 0) {
        result = ::pthread_create(&state->handle, &attributes, &kdxPlatformThreadMain, block.get());
    }
    ::pthread_attr_destroy(&attributes);
    if (result != 0) {
        if (error != nullptr) *error = result;
        // The block still belongs to its unique_ptr here, so a failed start frees the body and
        // module reference.
        return nullptr;
    }
    block.release(); // the thread owns it now
    state->joinable = true;
    state->id = thread_start::nextThreadId();
    return std::unique_ptr<Thread>(new Thread(std::move(state)));
}

Thread::Thread(std::unique_ptr<State> state) : state_(std::move(state)) {}

// A thread not yet joined runs on after its object is gone; after join this does nothing.
Thread::~Thread() { detach(); }

void Thread::join() {
    if (state_->joinable) {
        state_->joinable = false;
        ::pthread_join(state_->handle, nullptr);
    }
}

void Thread::detach() {
    if (state_->joinable) {
        state_->joinable = false;
        ::pthread_detach(state_->handle);
    }
}

bool Thread::joinable() const { return state_->joinable; }

long Thread::id() const { return state_->id; }

long currentThreadId() { return static_cast<long>(::gettid()); }

void sleepMs(unsigned milliseconds) {
    if (milliseconds == 0) {
        ::sched_yield();
        return;
    }
    // 1500 ms becomes 1 s and 500000000 ns, since nanosleep rejects a tv_nsec of a full second.
    timespec remaining{static_cast<time_t>(milliseconds / 1000), static_cast<long>(milliseconds % 1000) * 1000000L};
    // A signal cuts the sleep short and leaves the unslept time in remaining, so the loop waits
    // only for the rest.
    while (::nanosleep(&remaining, &remaining) != 0 && errno == EINTR) {
    }
}

void yieldThread() { ::sched_yield(); }

} // namespace platform
