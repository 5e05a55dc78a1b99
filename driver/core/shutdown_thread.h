// WaitTvxKrnShutdownThread: one per started driver instance; it waits for the host kernel's
// message and then removes the instance's kernel client. It touches neither the driver object
// nor the context, so it may outlive both, but not the plug-in's code: at unload every thread
// still running is told to stop and is joined (it still removes its client and logs its end).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kdx {

struct ShutdownWaitRecord {
    std::uint16_t driverNumber;
    std::uint8_t clientId;
};

// The stack the cold start asks for; the platform raises it to what its threads need.
inline constexpr std::size_t kDriverThreadStackSize = 4096;
// TvxWaitMsg's time-out and the pause after each wait that brought no message.
inline constexpr std::uint32_t kShutdownWaitMs = 1000;
inline constexpr unsigned kShutdownPauseMs = 1000;

struct ThreadStart {
    long result; // the thread's id (positive), or -1 when it could not be started
    int error;   // the system's error number of a failed start, else 0
};

// Starts WaitTvxKrnShutdownThread with `record`, which belongs to the thread from then on.
// `announce` runs with the outcome before the new thread does anything, so that the start's
// own line comes before the thread's. Threads that have ended since the last start are joined
// here.
ThreadStart StartWaitTvxKrnShutdownThread(const ShutdownWaitRecord &record,
                                          const std::function<void(const ThreadStart &)> &announce);

// Tells every running shutdown thread to stop and joins them all (plug-in unload). Any thread
// except a shutdown thread.
void StopShutdownThreads();

// The number of shutdown threads started and not yet joined. The first call creates the
// module's record of them.
std::size_t ShutdownThreadCount();

} // namespace kdx
