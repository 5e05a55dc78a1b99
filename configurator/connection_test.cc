/*
 * Runs a fixed sequence of library calls on one channel and gathers a row for each outcome.
 * runConnectionTest connects, lets readController read the status and clock of an opened channel,
 * then disconnects. Runner looks the functions up by name, turns status codes into rows and
 * reports each row as it is added. The handle filled by the connect call is what ties the later
 * calls to the channel.
 */
#include "configurator/connection_test.h"

#include <cstdio>

namespace cfg {
namespace {

class Runner {
public:
    // Library and progress are held by reference and must outlive the runner. The message function
    // is looked up once and may be null; rows then carry the status without a text.
    Runner(const CommunicationLibrary &library, const ConnectionTestProgress &progress)
        : m_library(library), m_progress(progress), m_message(library.dllFunction<TmxMessageFunction>("TmxMessage")) {}

    // The function, or null after adding the row that says it is missing.
    template <typename Function>
    Function find(const char *name, std::string shownName) {
        const auto function = m_library.dllFunction<Function>(name);
        if (function == nullptr) {
            ConnectionTestStep step;
            step.function = std::move(shownName);
            step.found = false;
            add(std::move(step));
        }
        return function;
    }
    // Takes the status of a call already made and does not add the row, so the caller can still
    // fill in the value.
    ConnectionTestStep called(std::string function, std::int32_t status) const {
        ConnectionTestStep step;
        step.function = std::move(function);
        step.status = status;
        const char *text = m_message != nullptr ? m_message(status) : nullptr;
        // A std::string must not be built from a null pointer, so a missing text becomes an empty
        // one.
        step.text = text != nullptr ? text : "";
        return step;
    }
    void add(ConnectionTestStep step) {
        steps.push_back(std::move(step));
        // The callback sees the stored row; a reference it keeps may dangle after the next add,
        // when the vector can grow.
        if (m_progress.stepDone) m_progress.stepDone(steps.back());
    }
    bool stopped() const { return m_progress.stopRequested && m_progress.stopRequested(); }

    std::vector<ConnectionTestStep> steps;

private:
    const CommunicationLibrary &m_library;
    const ConnectionTestProgress &m_progress;
    TmxMessageFunction m_message;
};

// The CPU status of the setup's CPU, then (unless stopped) the clock.
void readController(Runner &run, TmxHandle handle, const TmxChannelSetup &setup) {
    const std::string cpuName = "TmxRdStatus() CPU " + std::to_string(setup.cpu);
    const auto readStatus = run.find<TmxRdStatusFunction>("TmxRdStatus", cpuName);
    if (readStatus == nullptr) return;
    std::uint32_t status = 0;
    ConnectionTestStep step = run.called(cpuName, readStatus(handle, setup.cpu, &status));
    if (step.status == TMX_OK) {
        char text[16];
        // Only the low 16 bits are shown: 0x00010008 gives "0x0008".
        std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(status & 0xFFFFu));
        step.value = text;
    }
    run.add(std::move(step));
    // Returning here still leads to the disconnect, which the caller makes.
    if (run.stopped()) return;

    const auto readClock = run.find<TmxRdClockFunction>("TmxRdClock", "TmxRdClock()");
    if (readClock == nullptr) return;
    ClockRecord clock{};
    ConnectionTestStep clockStep = run.called("TmxRdClock()", readClock(handle, &clock));
    if (clockStep.status == TMX_OK) clockStep.value = clockText(clock);
    run.add(std::move(clockStep));
}

} // namespace

// A year of 100 or more is printed as it stands, padded to four digits: 7 gives 2007, 87 gives
// 1987, 120 gives 0120.
std::string clockText(const ClockRecord &clock) {
    // The clock keeps the year of the century: 00 to 49 lie in the 2000s, 50 to 99 in the 1900s.
    const unsigned year = clock.year < 50 ? 2000u + clock.year : clock.year < 100 ? 1900u + clock.year : clock.year;
    char text[48];
    std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", year, unsigned{clock.month}, unsigned{clock.day},
                  unsigned{clock.hour}, unsigned{clock.minute}, unsigned{clock.second});
    return text;
}

std::string ConnectionTestStep::functionColumn() const { return value.empty() ? function : function + ": " + value; }

std::string ConnectionTestStep::returnColumn() const {
    // Tested first, because the untouched status of 0 would otherwise read like a call's result.
    if (!found) return "not in the library";
    std::string column = std::to_string(status);
    if (!text.empty()) column += " " + text;
    return column;
}

std::vector<ConnectionTestStep> runConnectionTest(const CommunicationLibrary &library, const TmxChannelSetup &setup,
                                                  const ConnectionTestProgress &progress) {
    Runner run(library, progress);
    const auto connect = run.find<TmxConnectChannelFunction>("TmxConnectChannel", "TmxConnectChannel()");
    if (connect == nullptr) return run.steps;

    // The library may write into the block it is given.
    TmxChannelSetup copy = setup;
    TmxHandle handle = 0;
    const std::int32_t mode = setup.useModem != 0 ? TMX_CONNECT_MODEM_DIAL : TMX_CONNECT_ON_DEMAND;
    const std::int32_t connected = connect(&handle, &copy, mode, 0);
    run.add(run.called("TmxConnectChannel()", connected));
    // "No response" still opens the channel, as the driver counts it.
    if (connected != TMX_OK && connected != TMX_NORESP) return run.steps;

    if (!run.stopped()) readController(run, handle, setup);
    // An opened channel is closed again, stopped or not.
    if (const auto disconnect =
            run.find<TmxDisconnectChannelFunction>("TmxDisconnectChannel", "TmxDisconnectChannel()")) {
        // A failed disconnect only shows in its row; nothing is retried.
        run.add(run.called("TmxDisconnectChannel()", disconnect(handle, 0, 0)));
    }
    return run.steps;
}

} // namespace cfg
