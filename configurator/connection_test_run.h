// A connection test on a thread of its own, so that the window that started it stays usable
// while a call waits for a controller that does not answer. The window collects the steps as
// they come in, may ask for a stop, and never waits for a call.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

#include "configurator/communication_library.h"
#include "configurator/connection_test.h"
#include "platform/thread.h"
#include "tmx.h"

namespace cfg {

class ConnectionTestRun {
public:
    // Starts the test on a copy of `setup`; `library` must stay loaded until this is destroyed.
    ConnectionTestRun(const CommunicationLibrary &library, const TmxChannelSetup &setup);
    // Asks for a stop and waits for the call in progress.
    ~ConnectionTestRun();
    ConnectionTestRun(const ConnectionTestRun &) = delete;
    ConnectionTestRun &operator=(const ConnectionTestRun &) = delete;

    // The test ends after the call in progress (an opened channel is still disconnected).
    void requestStop() { m_stop = true; }
    bool stopRequested() const { return m_stop; }

    struct News {
        std::vector<ConnectionTestStep> steps; // arrived since the last call
        bool finished = false;                 // no step is to follow
    };
    News take();

private:
    void body();

    const CommunicationLibrary &m_library;
    const TmxChannelSetup m_setup;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<ConnectionTestStep> m_arrived;
    bool m_finished = false;
    std::unique_ptr<platform::Thread> m_thread;
};

} // namespace cfg
