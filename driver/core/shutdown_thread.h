// WaitTvxKrnShutdownThread: one per started driver instance; it waits for the host kernel's
// message and then removes the instance's kernel client. It touches neither the driver object
// nor the context, so it may outlive both, but not the plug-in's code: it is a driver thread
// (driver_threads.h), which holds the plug-in until it has left; where threads hold no module,
// the unload tells it to stop and joins it when it is still running (it still removes its
// client and logs its end).
#pragma once

#include <cstdint>

#include "driver/core/driver_threads.h"

namespace kdx {

struct ShutdownWaitRecord {
    std::uint16_t driverNumber;
    std::uint8_t clientId;
};

// TvxWaitMsg's time-out and the pause after each wait that brought no message.
inline constexpr std::uint32_t kShutdownWaitMs = 1000;
inline constexpr unsigned kShutdownPauseMs = 1000;

// Starts WaitTvxKrnShutdownThread with `record`, which belongs to the thread from then on.
// `announce` runs with the outcome before the new thread does anything, so that the start's
// own line comes before the thread's. Host thread.
ThreadStart StartWaitTvxKrnShutdownThread(const ShutdownWaitRecord &record, const ThreadAnnounce &announce);

} // namespace kdx
