// A request to stop from outside the program: Ctrl+C or a termination request. On POSIX these
// are SIGINT and SIGTERM; on Windows the console control handler sets the same request.
// Programs poll it between steps of their work and end cleanly.
#pragma once

namespace platform {

enum class StopReason {
    None,
    Interrupt, // Ctrl+C (SIGINT)
    Terminate, // termination request (SIGTERM, the console closing)
};

// Installs the handlers; until then the system's defaults hold. Call once, from the main
// thread, before starting other threads. A second request after the first ends the program at
// once, as the system would have (for a user who does not want to wait for a clean end).
void watchStopRequests();
// The first request since watchStopRequests (None when there was none). Any thread.
StopReason stopRequested();
// Sleeps up to `milliseconds`, returning early (true) when a stop is requested.
bool sleepUnlessStopped(unsigned milliseconds);
// The exit status a shell reports for a program ended by the request: 130 for an interrupt,
// 143 for a termination request, 0 for none.
int stopExitStatus(StopReason reason);

} // namespace platform
