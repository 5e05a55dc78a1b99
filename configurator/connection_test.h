// The connection test: connect a channel through the communication library, read its CPU status
// and clock, disconnect, and keep every call with its status and the library's text. Without
// windows, so that it can be run against the simulated controllers directly.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "configurator/communication_library.h"
#include "tmx.h"

namespace cfg {

struct ConnectionTestStep {
    std::string function; // "TmxConnectChannel()", ...
    std::string value;    // what a successful read gave, shown after the name; else empty
    bool found = true;    // false: the library lacks the function (status and text are unset)
    std::int32_t status = 0;
    std::string text; // TmxMessage of the status

    // The list's two columns: "TmxRdStatus() CPU 0: 0x0001" and "0 Everything is OK.";
    // "not in the library" for a missing function.
    std::string functionColumn() const;
    std::string returnColumn() const;
};

// A controller clock as "YYYY-MM-DD hh:mm:ss"; its year of the century 00 to 49 is read as in
// the 2000s, 50 to 99 as in the 1900s.
std::string clockText(const ClockRecord &clock);

// Watches a test on the thread that runs it: each step as its call returns, and whether the
// test is to end before its next call.
struct ConnectionTestProgress {
    std::function<void(const ConnectionTestStep &)> stepDone;
    std::function<bool()> stopRequested;
};

// Connects a copy of `setup` (dialling when it uses a modem), so the caller's block stays as it
// is. A connect that neither succeeds nor reports "no response" (which still opens the channel)
// ends the test; otherwise the CPU status of the setup's CPU and the clock are read and the
// channel is disconnected. A function the library lacks gives its row and ends the test,
// except that a channel that was opened is still disconnected when it can be. A stop asked for
// skips the reads still to come, not the disconnect of an opened channel.
std::vector<ConnectionTestStep> runConnectionTest(const CommunicationLibrary &library, const TmxChannelSetup &setup,
                                                  const ConnectionTestProgress &progress = {});

} // namespace cfg
