#include "platform/stop_request.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <thread>

namespace platform {
namespace {

// Written by the signal handler: a lock-free atomic int is safe there.
std::atomic<int> g_reason{static_cast<int>(StopReason::None)};
static_assert(std::atomic<int>::is_always_lock_free);

void onSignal(int signal) {
    int none = static_cast<int>(StopReason::None);
    const int reason = static_cast<int>(signal == SIGINT ? StopReason::Interrupt : StopReason::Terminate);
    if (g_reason.compare_exchange_strong(none, reason)) return;
    // A second request while the first is being handled: the user will not wait any longer.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

constexpr unsigned kPollMs = 10;

} // namespace

void watchStopRequests() {
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    // Interrupted system calls resume; the program notices the request at its next poll.
    action.sa_flags = SA_RESTART;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

StopReason stopRequested() { return static_cast<StopReason>(g_reason.load()); }

bool sleepUnlessStopped(unsigned milliseconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    for (;;) {
        if (stopRequested() != StopReason::None) return true;
        const auto now = std::chrono::steady_clock::now();
        if (now >= until) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now);
        std::this_thread::sleep_for(std::min(left, std::chrono::milliseconds(kPollMs)));
    }
}

int stopExitStatus(StopReason reason) {
    switch (reason) {
    case StopReason::None: return 0;
    case StopReason::Interrupt: return 128 + SIGINT;
    case StopReason::Terminate: return 128 + SIGTERM;
    }
    return 0;
}

} // namespace platform
