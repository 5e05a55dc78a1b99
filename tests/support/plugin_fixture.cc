/*
 * Gives each test a loaded plug-in with journal, injections and kernel log emptied, and afterwards
 * ends what the test started. driver() stores each HostDriver in drivers_, and TearDown walks that
 * list, so a driver made in any other way is not ended here. A failing test prints the log before
 * the drivers are ended.
 */
#include "tests/support/plugin_fixture.h"

#include <cstdio>

namespace kdxtest {

void PluginTest::SetUp() {
    Plugin::instance().load();
    driverObjectSize();
    controllers().clearJournal();
    controllers().clearInjections();
    tvxsim::clearLog();
}

void PluginTest::TearDown() {
    if (HasFailure()) {
        // What the driver said, for the failure's diagnosis.
        for (const auto &line : tvxsim::logEntries()) {
            std::fprintf(stderr, "  [%d] %s\n", static_cast<int>(line.level), line.text.c_str());
        }
    }
    if (!Plugin::instance().loaded()) {
        return;
    }
    for (auto &driver : drivers_) {
        const std::uint8_t client = driver->object().clientId;
        if (driver->object().started == 1) {
            driver->end();
        }
        // The kernel client of a started instance outlives its end: its thread removes it.
        if (TvxSimClientExists(client) != 0 && tvxsim::clientName(client) == driver->clientName()) {
            EXPECT_TRUE(endShutdownThread(*driver)) << driver->clientName();
        }
    }
}

HostDriver &PluginTest::driver(std::uint32_t number) {
    // Held by pointer, so a returned reference stays valid when a later call makes the vector
    // grow.
    drivers_.push_back(std::make_unique<HostDriver>(number));
    return *drivers_.back();
}

void PluginTest::writeConfiguration(std::uint32_t number, const std::string &general,
                                    const std::string &channels) const {
    // `general` continues the [General] section, so it must end its last line before `channels`
    // opens a section.
    workDir_.writeConfiguration(number, "[General]\nVEKT=" + binDir() + "\n" + general + channels);
}

bool PluginTest::waitForShutdownThread(HostDriver &driver) const {
    const std::uint8_t client = driver.object().clientId;
    return tvxsim::waitUntil([&] { return TvxSimWaitingThreads(client) > 0; });
}

} // namespace kdxtest
