// Unloading the plug-in while shutdown threads still wait: the code goes only after them, and
// they still remove their kernel clients. Where threads hold their module (Windows) they keep
// the plug-in mapped until the kernel's message ends them; elsewhere the unload stops and joins
// them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>

#include "platform/module_reference.h"
#include "tests/support/plugin_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;

using DriverCoreUnload = PluginTest;

TEST_F(DriverCoreUnload, TheCodeGoesOnlyAfterTheShutdownThreads) {
    HostDriver &first = driver(70);
    HostDriver &second = driver(71);
    ASSERT_EQ(first.coldStart(2), 0);
    ASSERT_EQ(second.coldStart(2), 0);
    ASSERT_TRUE(waitForShutdownThread(first));
    ASSERT_TRUE(waitForShutdownThread(second));
    const std::uint8_t firstClient = first.object().clientId;
    const std::uint8_t secondClient = second.object().clientId;
    ASSERT_EQ(first.end(), 0);
    ASSERT_EQ(second.end(), 0);
    tvxsim::clearLog();

    const bool gone = Plugin::instance().unload();
    if (platform::threadsHoldTheirModule()) {
        ASSERT_FALSE(gone) << "the waiting threads hold the plug-in";
        ASSERT_EQ(TvxSimPostShutdown(firstClient), TVX_OK);
        ASSERT_EQ(TvxSimPostShutdown(secondClient), TVX_OK);
        ASSERT_TRUE(Plugin::instance().unload(std::chrono::seconds(20))); // gone with the last thread
    } else {
        ASSERT_TRUE(gone); // the code is gone from the process
    }

    // Nothing of the plug-in runs any more, and both clients are gone.
    EXPECT_EQ(TvxSimClientExists(firstClient), 0);
    EXPECT_EQ(TvxSimClientExists(secondClient), 0);
    EXPECT_EQ(TvxSimWaitingThreads(firstClient), -1);
    const auto lines = logTexts();
    ASSERT_EQ(lines.size(), 5u) << ::testing::PrintToString(lines);
    EXPECT_THAT(
        std::vector<std::string>(lines.begin(), lines.begin() + 4),
        ::testing::UnorderedElementsAre("KDXLMR70: TvxRmClient(), rc=0", "KDXLMR70: Ended WaitTvxKrnShutdownThread",
                                        "KDXLMR71: TvxRmClient(), rc=0", "KDXLMR71: Ended WaitTvxKrnShutdownThread"));
    EXPECT_EQ(lines.back(), "KDXLMR: CTvxDrv::~CTvxDrv()");

    // Loaded again, the plug-in's own driver object is constructed again.
    tvxsim::clearLog();
    Plugin::instance().load();
    EXPECT_THAT(tvxsim::logEntries(), ElementsAre(tvxsim::LogLine{32, "KDXLMR: CTvxDrv::CTvxDrv()"}));
    KdxInfo info{};
    EXPECT_EQ(kdxMain(KDX_GET_INFO, nullptr, 0, &info), 0);
    EXPECT_EQ(info.id, 82u);
}

TEST_F(DriverCoreUnload, ThreadsThatEndedOnTheirOwnLeaveNothingBehind) {
    HostDriver &host = driver(72);
    ASSERT_EQ(host.coldStart(2), 0);
    ASSERT_TRUE(waitForShutdownThread(host));
    ASSERT_EQ(host.end(), 0);
    ASSERT_TRUE(endShutdownThread(host));
    tvxsim::clearLog();
    ASSERT_TRUE(Plugin::instance().unload());
    EXPECT_THAT(logTexts(), ElementsAre("KDXLMR: CTvxDrv::~CTvxDrv()"));
    Plugin::instance().load();
}

} // namespace
} // namespace kdxtest
