// Clock synchronisation through KdxMain: the controller's clock is set from the PC's local time,
// whatever value the host writes, and a modem channel is not dialled for it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "remote_fixture.h"

namespace kdxtest {
namespace {

using ::testing::Contains;
using ::testing::IsEmpty;
using ::testing::StartsWith;

class RemoteClockSync : public RemoteTest {};

TEST_F(RemoteClockSync, SetsTheControllersClockFromThePcWhateverTheValueWritten) {
    const HostTag clock = tag("001XCLOCK", 0);
    for (std::uint32_t written : {0u, 1u, 12345u}) {
        SCOPED_TRACE(written);
        ASSERT_EQ(controllers().setClockOffset("Press", -3600), TMXSIM_OK);
        controllers().clearJournal();
        Values values;
        values.setU32(0, written);
        EXPECT_EQ(write(clock, values), 0);
        const auto writes = controllers().journal("TmxWrClock");
        ASSERT_EQ(writes.size(), 1u);
        // Week number and day in week are not the PC's to give.
        EXPECT_NE(writes[0].arguments.find("clock=0,0,"), std::string::npos) << writes[0].arguments;
        const auto offset = controllers().clockOffset("Press");
        ASSERT_TRUE(offset.has_value());
        EXPECT_LE(*offset, 1);
        EXPECT_GE(*offset, -1);
    }
}

TEST_F(RemoteClockSync, AModemChannelIsNotDialledAndTheLibrarysClassIsTheResult) {
    Values values;
    EXPECT_EQ(write(tag("002XCLOCK", 0), values), 2); // never connected: the library knows no handle
    EXPECT_THAT(controllers().journal("TmxConnectChannel"), IsEmpty());
    EXPECT_THAT(lines(), Contains("KDXLMR01: WriteClock() Failed. Tag '002XCLOCK' Retry 1 TMX Error: Port not open."));
}

} // namespace
} // namespace kdxtest
