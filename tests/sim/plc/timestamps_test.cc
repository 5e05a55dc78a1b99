// Time-stamp rings as controller programs keep them: appends, the wrap to item 8, and the
// refusal to overwrite unread records.
#include <ctime>
#include <vector>

#include "platform/clock.h"
#include "plc_fixture.h"

namespace plctest {
namespace {

constexpr std::int32_t kRing = 20; // Press: TimeStamps20=99
constexpr std::uint32_t kSize = 99;

class TimeStampTest : public PlcTest {
protected:
    void SetUp() override {
        PlcTest::SetUp();
        if (!HasFatalFailure()) handle_ = connectPress();
    }
    std::vector<std::uint32_t> items(std::uint32_t first, std::uint32_t count) {
        std::vector<std::uint32_t> out(count);
        std::uint32_t n = count;
        EXPECT_EQ(api_->rdDBItem(handle_, kRing, first, &n, out.data()), TMX_OK);
        return out;
    }
    std::int32_t append(std::uint32_t value, char type = 'R', std::uint16_t gate = 12) {
        const TmxSimTime time{2005, 6, 7, 12, 34, 56, 789};
        return sim_->appendTimeStamp("Press", kRing, type, gate, time, value);
    }
    // What a reader does after taking everything up to the write pointer.
    void takeAll() {
        const std::uint32_t write = items(3, 1)[0];
        ASSERT_EQ(api_->wrDBItem(handle_, kRing, 2, 1, &write), TMX_OK);
    }
    std::uint32_t readPointer() { return items(2, 1)[0]; }
    std::uint32_t writePointer() { return items(3, 1)[0]; }
    TmxHandle handle_ = 0;
};

TEST_F(TimeStampTest, AFreshRingHasItsHeaderAndEmptyPointers) {
    EXPECT_EQ(items(0, 8), (std::vector<std::uint32_t>{10u | 1u << 8, kSize, 7, 7, 0, 0, 0, 0}));
    const auto header = sim_->timeStampHeader("Press", kRing);
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(std::vector<std::uint32_t>(header->begin(), header->end()), items(0, 8));
    // The block holds exactly the items up to size.
    std::uint32_t count = 1, item = 0;
    EXPECT_EQ(api_->rdDBItem(handle_, kRing, kSize, &count, &item), TMX_OK);
    EXPECT_EQ(api_->rdDBItem(handle_, kRing, kSize + 1, &count, &item), TMX_BADPARM);
}

TEST_F(TimeStampTest, AnEventBecomesOneRecordAfterTheWritePointer) {
    ASSERT_EQ(append(42, 'P', 0xFFFF), TMXSIM_OK);
    EXPECT_EQ(items(8, 4), (std::vector<std::uint32_t>{'P' << 16 | 0xFFFFu, 123456789, 50607, 42}));
    EXPECT_EQ(writePointer(), 11u);
    EXPECT_EQ(readPointer(), 7u);
    const TmxSimTime endOfCentury{1999, 12, 31, 23, 59, 59, 999};
    ASSERT_EQ(sim_->appendTimeStamp("Press", kRing, 'I', 3, endOfCentury, 0xFFFFFFFF), TMXSIM_OK);
    EXPECT_EQ(items(12, 4), (std::vector<std::uint32_t>{'I' << 16 | 3u, 235959999, 991231, 0xFFFFFFFF}));
    EXPECT_EQ(writePointer(), 15u);
}

TEST_F(TimeStampTest, AFullRingRefusesAndKeepsEveryUnreadRecord) {
    // From the start (read pointer 7) the 23 records 8-11 ... 96-99 fit.
    for (std::uint32_t k = 0; k < 23; ++k) ASSERT_EQ(append(k), TMXSIM_OK) << k;
    EXPECT_EQ(writePointer(), 99u);
    const std::vector<std::uint32_t> before = items(0, kSize + 1);
    EXPECT_EQ(append(100), TMXSIM_RING_FULL);
    EXPECT_EQ(items(0, kSize + 1), before);

    // Once everything is taken the ring wraps to item 8; it fills up to just before the read
    // pointer, never onto it (equal pointers would read as empty).
    takeAll();
    for (std::uint32_t k = 0; k < 22; ++k) ASSERT_EQ(append(200 + k), TMXSIM_OK) << k;
    EXPECT_EQ(items(8, 4)[3], 200u);
    EXPECT_EQ(writePointer(), 95u);
    EXPECT_EQ(append(300), TMXSIM_RING_FULL);
    EXPECT_EQ(writePointer(), 95u);
    EXPECT_EQ(items(96, 4)[3], 22u); // the last record of the first round is still there
}

TEST_F(TimeStampTest, WrappedRingGrowsTowardsTheReadPointer) {
    for (std::uint32_t k = 0; k < 22; ++k) ASSERT_EQ(append(k), TMXSIM_OK);
    ASSERT_EQ(writePointer(), 95u);
    takeAll();                          // read pointer 95
    ASSERT_EQ(append(1000), TMXSIM_OK); // 96-99
    ASSERT_EQ(append(1001), TMXSIM_OK); // wraps: 8-11
    ASSERT_EQ(append(1002), TMXSIM_OK); // 12-15
    EXPECT_EQ(readPointer(), 95u);
    EXPECT_EQ(writePointer(), 15u);
    EXPECT_EQ(items(96, 4)[3], 1000u);
    EXPECT_EQ(items(8, 4)[3], 1001u);
    EXPECT_EQ(items(12, 4), (std::vector<std::uint32_t>{'R' << 16 | 12u, 123456789, 50607, 1002}));
    // Up to 88-91 fits; 92-95 would reach the read pointer.
    for (std::uint32_t k = 0; k < 19; ++k) ASSERT_EQ(append(k), TMXSIM_OK) << k;
    EXPECT_EQ(writePointer(), 91u);
    EXPECT_EQ(append(9), TMXSIM_RING_FULL);
}

TEST_F(TimeStampTest, ASizeThatLeavesAPartialRecordWrapsEarly) {
    // Size 13: one whole record (8-11); items 12-13 are never written.
    const std::string plant = "[Controller.Small]\nStation=3\nTimeStamps1=13\n";
    ASSERT_EQ(sim_->loadPlant(temp_.write("small.ini", plant)), TMXSIM_OK);
    const TmxSimTime time{2024, 1, 2, 3, 4, 5, 6};
    ASSERT_EQ(sim_->appendTimeStamp("Small", 1, 'C', 1, time, 1), TMXSIM_OK);
    EXPECT_EQ(sim_->readItems("Small", 1, 3, 1), std::vector<std::uint32_t>{11});
    EXPECT_EQ(sim_->appendTimeStamp("Small", 1, 'C', 1, time, 2), TMXSIM_RING_FULL);
    ASSERT_EQ(sim_->writeItems("Small", 1, 2, {11}), TMXSIM_OK);
    ASSERT_EQ(sim_->appendTimeStamp("Small", 1, 'C', 1, time, 3), TMXSIM_RING_FULL); // 8-11 reaches 11
    ASSERT_EQ(sim_->writeItems("Small", 1, 2, {7}), TMXSIM_OK);
    ASSERT_EQ(sim_->writeItems("Small", 1, 3, {7}), TMXSIM_OK);
    ASSERT_EQ(sim_->appendTimeStamp("Small", 1, 'C', 1, time, 4), TMXSIM_OK);
    EXPECT_EQ(sim_->readItems("Small", 1, 8, 6),
              (std::vector<std::uint32_t>{'C' << 16 | 1u, 30405006, 240102, 4, 0, 0}));
}

TEST_F(TimeStampTest, BadRingsAndEventsAreRefused) {
    const TmxSimTime time{2024, 1, 2, 3, 4, 5, 6};
    EXPECT_EQ(sim_->appendTimeStamp("Press", 5, 'R', 1, time, 1), TMXSIM_NO_BUFFER);  // a plain block
    EXPECT_EQ(sim_->appendTimeStamp("Press", 30, 'R', 1, time, 1), TMXSIM_NO_BUFFER); // no block yet
    EXPECT_EQ(sim_->appendTimeStamp("Nobody", kRing, 'R', 1, time, 1), TMXSIM_NO_CONTROLLER);
    EXPECT_FALSE(sim_->timeStampHeader("Press", 30).has_value());
    for (const TmxSimTime bad : {TmxSimTime{2024, 13, 2, 3, 4, 5, 6}, TmxSimTime{2024, 1, 32, 3, 4, 5, 6},
                                 TmxSimTime{2024, 1, 2, 24, 4, 5, 6}, TmxSimTime{2024, 1, 2, 3, 4, 5, 1000}}) {
        EXPECT_EQ(sim_->appendTimeStamp("Press", kRing, 'R', 1, bad, 1), TMXSIM_BAD_ARGUMENT);
    }
    // A header the controller cannot trust: wrong type, old version, pointers off a record end
    // or past the size.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>> corruptions = {
        {0, 10u | 2u << 8}, {0, 9u | 1u << 8}, {3, 13}, {2, 103}, {1, 200}};
    for (const auto &[item, value] : corruptions) {
        SCOPED_TRACE(testing::Message() << "item " << item << " = " << value);
        ASSERT_EQ(sim_->resetPlant(), TMXSIM_OK);
        ASSERT_EQ(sim_->writeItems("Press", kRing, item, {value}), TMXSIM_OK);
        EXPECT_EQ(sim_->appendTimeStamp("Press", kRing, 'R', 1, time, 1), TMXSIM_NO_BUFFER);
    }
    EXPECT_EQ(writePointer(), 7u) << "nothing appended";
}

TEST_F(TimeStampTest, AnEventWithoutATimeTakesTheControllersClock) {
    std::tm broken{};
    broken.tm_year = 130;
    broken.tm_mon = 0;
    broken.tm_mday = 2;
    broken.tm_hour = 12;
    broken.tm_isdst = -1;
    const std::int64_t noon = platform::makeTime(broken);
    ASSERT_EQ(sim_->setClockOffset("Press", noon - static_cast<std::int64_t>(std::time(nullptr))), TMXSIM_OK);
    ASSERT_EQ(sim_->appendTimeStampNow("Press", kRing, 'T', 9, 5), TMXSIM_OK);
    const std::vector<std::uint32_t> record = items(8, 4);
    EXPECT_EQ(record[0], 'T' << 16 | 9u);
    EXPECT_EQ(record[1] / 10000000u, 12u); // the hour, seconds may have passed
    EXPECT_EQ(record[2], 300102u);
    EXPECT_EQ(record[3], 5u);
}

} // namespace
} // namespace plctest
