#include "configurator/connection_test_run.h"

namespace cfg {

ConnectionTestRun::ConnectionTestRun(const CommunicationLibrary &library, const TmxChannelSetup &setup)
    : m_library(library), m_setup(setup) {
    m_thread = platform::Thread::start([this]() { body(); }, 0);
    // Without a thread the test runs here: slower to answer, but it runs.
    if (m_thread == nullptr) body();
}

ConnectionTestRun::~ConnectionTestRun() {
    requestStop();
    if (m_thread != nullptr) m_thread->join();
}

void ConnectionTestRun::body() {
    // Finished however the test ends, so that no window waits for steps that never come.
    struct Finish {
        ConnectionTestRun &run;
        ~Finish() {
            const std::lock_guard<std::mutex> lock(run.m_mutex);
            run.m_finished = true;
        }
    } finish{*this};
    ConnectionTestProgress progress;
    progress.stepDone = [this](const ConnectionTestStep &step) {
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_arrived.push_back(step);
    };
    progress.stopRequested = [this]() { return stopRequested(); };
    runConnectionTest(m_library, m_setup, progress);
}

ConnectionTestRun::News ConnectionTestRun::take() {
    const std::lock_guard<std::mutex> lock(m_mutex);
    News news;
    news.steps.swap(m_arrived);
    news.finished = m_finished;
    return news;
}

} // namespace cfg
