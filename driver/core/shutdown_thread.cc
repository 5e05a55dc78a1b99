#include "driver/core/shutdown_thread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "driver/core/kernel.h"
#include "platform/thread.h"

namespace kdx {
namespace {

using kernel::kLevelDetail;
using kernel::kLevelNormal;
using kernel::log;

// What a running thread and the module share: the request to stop and the thread's end.
struct StopSignal {
    std::mutex mutex;
    std::condition_variable changed;
    bool stop = false;
    bool released = false; // the starter has announced the start
    bool ended = false;

    bool stopRequested() {
        std::lock_guard<std::mutex> lock(mutex);
        return stop;
    }
    // Sleeps up to `milliseconds`; true when a stop was requested meanwhile.
    bool pause(unsigned milliseconds) {
        std::unique_lock<std::mutex> lock(mutex);
        return changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop; });
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            released = true;
        }
        changed.notify_all();
    }
    void awaitRelease() {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [this] { return released || stop; });
    }
    void requestStop() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            stop = true;
        }
        changed.notify_all();
    }
    void markEnded() {
        std::lock_guard<std::mutex> lock(mutex);
        ended = true;
    }
    bool hasEnded() {
        std::lock_guard<std::mutex> lock(mutex);
        return ended;
    }
};

struct RunningThread {
    std::shared_ptr<StopSignal> signal;
    std::unique_ptr<platform::Thread> thread;
};

std::mutex g_threadsMutex;
// Created at its first use; the plug-in's load-time object uses it first, so that it outlives
// that object, whose destruction stops the threads.
std::vector<RunningThread> &threads() {
    static std::vector<RunningThread> running;
    return running;
}

void WaitTvxKrnShutdownThread(ShutdownWaitRecord record, StopSignal &signal) {
    signal.awaitRelease();
    log(kLevelDetail, "KDXLMR%02d: Started WaitTvxKrnShutdownThread", record.driverNumber);
    unsigned char message[kernel::kMessageSize];
    // The message's content is not examined: any message means the kernel is going down.
    while (!signal.stopRequested()) {
        if (kernel::waitMsg(record.clientId, message, kShutdownWaitMs) == 0) {
            break;
        }
        if (signal.pause(kShutdownPauseMs)) {
            break;
        }
    }
    const std::uint16_t rc = kernel::rmClient(record.clientId);
    log(kLevelNormal, "KDXLMR%02d: TvxRmClient(), rc=%d", record.driverNumber, rc);
    log(kLevelDetail, "KDXLMR%02d: Ended WaitTvxKrnShutdownThread", record.driverNumber);
}

// Joins the threads that have ended; the caller holds g_threadsMutex.
void reapEnded(std::vector<RunningThread> &running) {
    auto ended = std::stable_partition(running.begin(), running.end(),
                                       [](const RunningThread &entry) { return !entry.signal->hasEnded(); });
    for (auto it = ended; it != running.end(); ++it) {
        it->thread->join();
    }
    running.erase(ended, running.end());
}

} // namespace

ThreadStart StartWaitTvxKrnShutdownThread(const ShutdownWaitRecord &record,
                                          const std::function<void(const ThreadStart &)> &announce) {
    auto signal = std::make_shared<StopSignal>();
    ThreadStart start{-1, 0};
    {
        std::lock_guard<std::mutex> lock(g_threadsMutex);
        auto &running = threads();
        reapEnded(running);
        auto thread = platform::Thread::start(
            [record, signal] {
                WaitTvxKrnShutdownThread(record, *signal);
                signal->markEnded();
            },
            kDriverThreadStackSize, &start.error);
        if (thread) {
            start = ThreadStart{thread->id(), 0};
            running.push_back(RunningThread{signal, std::move(thread)});
        }
    }
    if (announce) {
        announce(start);
    }
    signal->release();
    return start;
}

void StopShutdownThreads() {
    std::vector<RunningThread> stopping;
    {
        std::lock_guard<std::mutex> lock(g_threadsMutex);
        stopping.swap(threads());
    }
    // All are told first, so that their waits end together rather than one after the other.
    for (RunningThread &entry : stopping) {
        entry.signal->requestStop();
    }
    for (RunningThread &entry : stopping) {
        entry.thread->join();
    }
}

std::size_t ShutdownThreadCount() {
    std::lock_guard<std::mutex> lock(g_threadsMutex);
    return threads().size();
}

} // namespace kdx
