#include "driver/core/driver_threads.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/module_reference.h"
#include "platform/sync.h"
#include "platform/thread.h"

namespace kdx {
namespace {

struct DriverThread final : ThreadStop {
    explicit DriverThread(const DriverContext *owner) : owner(owner) {}

    bool requested() override;
    bool pause(unsigned milliseconds) override;

    const DriverContext *owner;
    std::unique_ptr<platform::Thread> thread;
    bool released = false; // registered and announced: the body may begin
    bool ended = false;    // the body has returned; set as the thread's last use of the registry
    bool stop = false;
};

using Threads = std::vector<std::shared_ptr<DriverThread>>;

// One lock and one condition for the threads' starts, ends and stop requests and for the
// procedure counts of the contexts. The platform's, which leave nothing of the threads that
// waited on them behind when the plug-in goes before those threads do (host threads) or with
// them (the last driver thread).
struct Registry {
    platform::Mutex mutex;
    platform::ConditionVariable changed;
    Threads threads;
};

using Lock = std::unique_lock<platform::Mutex>;
using Guard = std::lock_guard<platform::Mutex>;

// Created at its first use; the plug-in's load-time object makes it first
// (PrepareDriverThreadRegistry), so that it outlives that object, whose destruction stops the
// threads.
Registry &registry() {
    static Registry instance;
    return instance;
}

bool DriverThread::requested() {
    Guard lock(registry().mutex);
    return stop;
}

bool DriverThread::pause(unsigned milliseconds) {
    Lock lock(registry().mutex);
    return registry().changed.waitFor(lock, milliseconds, [this] { return stop; });
}

// Moves the threads that `take` selects out of the registry; the caller holds the registry's lock.
template <typename Predicate>
Threads takeOut(Predicate take) {
    Threads &threads = registry().threads;
    auto first =
        std::stable_partition(threads.begin(), threads.end(), [&](const auto &entry) { return !take(*entry); });
    Threads taken(std::make_move_iterator(first), std::make_move_iterator(threads.end()));
    threads.erase(first, threads.end());
    return taken;
}

// Without the registry's lock: a thread that has not ended yet needs it to end.
void joinAll(Threads &threads) {
    for (const auto &entry : threads) {
        entry->thread->join();
    }
}

} // namespace

ThreadStart StartDriverThread(const DriverContext *owner, ThreadBody body, const ThreadAnnounce &announce) {
    ReapDriverThreads();
    auto entry = std::make_shared<DriverThread>(owner);
    ThreadStart start{-1, 0};
    // Held from before the thread runs until it has left: an unload meanwhile leaves the code
    // mapped. A thread that could not hold it is not started.
    platform::ModuleReference module = platform::ModuleReference::take(&registry());
    if (module.error() != 0) {
        start.error = module.error();
        if (announce) {
            announce(start);
        }
        return start;
    }
    // Started without the lock: a body that never runs is released here, and what it holds
    // (a modem record) may take the lock as it goes.
    std::unique_ptr<platform::Thread> thread = platform::Thread::start(
        // Not the shared entry, which owns the thread: the entry stays until the thread is joined.
        [self = entry.get(), body = std::move(body)] {
            {
                Lock lock(registry().mutex);
                registry().changed.wait(lock, [self] { return self->released || self->stop; });
            }
            body(*self);
            {
                Guard lock(registry().mutex);
                self->ended = true;
            }
            registry().changed.notifyAll();
        },
        kDriverThreadStackSize, &start.error, std::move(module));
    if (thread != nullptr) {
        start = ThreadStart{thread->id(), 0};
        Guard lock(registry().mutex);
        entry->thread = std::move(thread);
        registry().threads.push_back(entry);
    }
    if (announce) {
        announce(start);
    }
    if (start.result != -1) {
        {
            Guard lock(registry().mutex);
            entry->released = true;
        }
        registry().changed.notifyAll();
    }
    return start;
}

void ReapDriverThreads() {
    Threads ended;
    {
        Guard lock(registry().mutex);
        ended = takeOut([](const DriverThread &entry) { return entry.ended; });
    }
    joinAll(ended);
}

void JoinContextThreads(DriverContext &context) {
    Threads ours;
    {
        Lock lock(registry().mutex);
        registry().changed.wait(lock, [&] { return context.runningProcedures.load() == 0; });
        ours = takeOut([&](const DriverThread &entry) { return entry.owner == &context; });
    }
    joinAll(ours);
}

void StopDriverThreads() {
    Threads all;
    {
        Guard lock(registry().mutex);
        all.swap(registry().threads);
        // All are told first, so that their waits end together rather than one after the other.
        for (const auto &entry : all) {
            entry->stop = true;
        }
    }
    registry().changed.notifyAll();
    joinAll(all);
}

void ReleaseDriverThreadsAtUnload() {
    if (!platform::threadsHoldTheirModule()) {
        StopDriverThreads();
        return;
    }
    // Every thread has given its module reference up (or the process is ending and the system
    // has ended them): none runs this code. One may still be on its way out, for which it needs
    // the loader's lock that this unload holds, so nothing here waits, not even for the
    // registry's lock, which a thread the system ended may have held.
    Lock lock(registry().mutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        return;
    }
    for (const auto &entry : registry().threads) {
        entry->thread->detach();
    }
    registry().threads.clear();
}

void PrepareDriverThreadRegistry() { registry(); }

std::size_t DriverThreadCount() {
    Guard lock(registry().mutex);
    return registry().threads.size();
}

ContextProcedure::ContextProcedure(DriverContext &context) : context_(context) {
    Guard lock(registry().mutex);
    ++context_.runningProcedures;
}

ContextProcedure::~ContextProcedure() {
    {
        Guard lock(registry().mutex);
        --context_.runningProcedures;
    }
    // The context may be gone from here on: its end waits for the count under the lock.
    registry().changed.notifyAll();
}

} // namespace kdx
