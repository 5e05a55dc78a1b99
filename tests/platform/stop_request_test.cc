#include "platform/stop_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>

namespace platform {
namespace {

TEST(StopRequest, ExitStatusesAreTheShells) {
    EXPECT_EQ(stopExitStatus(StopReason::Terminate), 143);
    EXPECT_EQ(stopExitStatus(StopReason::Interrupt), 130);
    EXPECT_EQ(stopExitStatus(StopReason::None), 0);
}

// A termination request on Windows is the console's closing, which no program can raise for
// itself.
#if !defined(_WIN32)
// One process, one request: the handler stays installed for good, and a second signal would end
// the test program as it ends any program.
TEST(StopRequest, ATerminationRequestIsKeptAndEndsWaits) {
    EXPECT_EQ(stopRequested(), StopReason::None);
    EXPECT_FALSE(sleepUnlessStopped(1));
    watchStopRequests();
    ASSERT_EQ(std::raise(SIGTERM), 0);
    EXPECT_EQ(stopRequested(), StopReason::Terminate);
    const auto begin = std::chrono::steady_clock::now();
    EXPECT_TRUE(sleepUnlessStopped(60000));
    EXPECT_LT(std::chrono::steady_clock::now() - begin, std::chrono::seconds(30));
}
#endif

} // namespace
} // namespace platform
