// Every resource read back after writes, through the contract and the control interface, and
// the bounds of each.
#include <cstring>
#include <numeric>
#include <vector>

#include "plc_fixture.h"

namespace plctest {
namespace {

// Opens a channel to Press for each test, so the same memory can be reached both through handle_
// and by name through the control interface.
class MemoryTest : public PlcTest {
protected:
    void SetUp() override {
        PlcTest::SetUp();
        // Skips the connect when the base SetUp has failed, as its ASSERT does not leave this
        // function.
        if (!HasFatalFailure()) handle_ = connectPress();
    }
    TmxHandle handle_ = 0;
};

TEST_F(MemoryTest, WordsReadBackWhatWasWritten) {
    for (const char letter : {'R', 'C', 'T'}) {
        SCOPED_TRACE(letter);
        // Both ends of the signed range and the values around zero, so a lost sign or a cut to 16
        // bits shows up.
        const std::int32_t written[] = {INT32_MIN, -1, 0, 1, INT32_MAX};
        ASSERT_EQ(api_->wrRTC(handle_, letter, 200, 5, written), TMX_OK);
        std::int32_t read[7] = {};
        // Reads one element more on each side, 199 to 205, so a write that spilled over its five
        // elements would show in read[0] or read[6].
        ASSERT_EQ(api_->rdRTC(handle_, letter, 199, 7, read), TMX_OK);
        EXPECT_EQ(read[0], 0);
        EXPECT_EQ(std::memcmp(read + 1, written, sizeof written), 0);
        EXPECT_EQ(read[6], 0);
        // The control interface sees the same memory, both ways.
        EXPECT_EQ(sim_->readValues("Press", letter, 200, 5), std::vector<std::int32_t>(written, written + 5));
        ASSERT_EQ(sim_->writeValues("Press", letter, 300, {42, 43}), TMXSIM_OK);
        ASSERT_EQ(api_->rdRTC(handle_, letter, 300, 2, read), TMX_OK);
        EXPECT_EQ(read[0], 42);
        EXPECT_EQ(read[1], 43);
    }
    // The plant's initial values, hexadecimal patterns included; each controller its own.
    EXPECT_EQ(sim_->readValues("Press", 'R', 100, 3), (std::vector<std::int32_t>{11, -22, 0x7FFFFFFF}));
    EXPECT_EQ(sim_->readValues("Press", 'C', 999, 1), std::vector<std::int32_t>{5});
    // Press had INT32_MIN written to R200 above; Usb still has 0 there, so the controllers do not
    // share memory.
    EXPECT_EQ(sim_->readValues("Usb", 'R', 200, 1), std::vector<std::int32_t>{0});
}

TEST_F(MemoryTest, WordRangesEndAtTheResource) {
    // One range and the status that both the read and the write should give for it.
    struct Case {
        char letter;
        std::uint16_t first;
        std::uint16_t count;
        std::int32_t status;
    };
    // Registers and timers have 65536 elements; Press declares 1000 counters.
    const Case cases[] = {
        {'R', 65535, 1, TMX_OK},     {'R', 0, 65535, TMX_OK},      {'R', 65535, 2, TMX_BADPARM},
        {'R', 1, 65535, TMX_OK},     {'R', 2, 65535, TMX_BADPARM}, {'R', 0, 0, TMX_BADPARM},
        {'T', 65535, 1, TMX_OK},     {'C', 999, 1, TMX_OK},        {'C', 999, 2, TMX_BADPARM},
        {'C', 1000, 1, TMX_BADPARM}, {'r', 0, 1, TMX_BADPARM},     {'I', 0, 1, TMX_BADPARM},
        {'X', 0, 1, TMX_BADPARM},
    };
    // Large enough for the longest accepted count, 65535.
    std::vector<std::int32_t> buffer(65536, 7);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.letter << " " << c.first << " " << c.count);
        // The read comes first, so an accepted write puts back the words just read. That is why
        // C999 still has its plant value of 5 after the loop.
        EXPECT_EQ(api_->rdRTC(handle_, c.letter, c.first, c.count, buffer.data()), c.status);
        EXPECT_EQ(api_->wrRTC(handle_, c.letter, c.first, c.count, buffer.data()), c.status);
    }
    // A refused write changes nothing, not even the part that would have fitted.
    EXPECT_EQ(sim_->readValues("Press", 'C', 999, 1), std::vector<std::int32_t>{5});
}

TEST_F(MemoryTest, BitsAreTextsOfZerosAndOnes) {
    char text[8];
    std::memset(text, 'x', sizeof text);
    ASSERT_EQ(api_->rdIOF(handle_, 'I', 0, 4, text), TMX_OK);
    EXPECT_STREQ(text, "1011");
    EXPECT_EQ(text[5], 'x'); // count characters and the zero, nothing more

    for (const char letter : {'O', 'F'}) {
        SCOPED_TRACE(letter);
        // Only '1' switches on.
        ASSERT_EQ(api_->wrOF(handle_, letter, 65530, 6, "1x0 21"), TMX_OK);
        ASSERT_EQ(api_->rdIOF(handle_, letter, 65530, 6, text), TMX_OK);
        EXPECT_STREQ(text, "100001");
        EXPECT_EQ(sim_->readBits("Press", letter, 65530, 6), "100001");
        EXPECT_EQ(api_->rdIOF(handle_, letter, 65535, 2, text), TMX_BADPARM);
        EXPECT_EQ(api_->wrOF(handle_, letter, 65535, 2, "11"), TMX_BADPARM);
        // A count of 0 is refused rather than answered with an empty text.
        EXPECT_EQ(api_->rdIOF(handle_, letter, 0, 0, text), TMX_BADPARM);
    }
    // Inputs are the process's: the PC cannot write them, the plant (control interface) can.
    EXPECT_EQ(api_->wrOF(handle_, 'I', 0, 1, "0"), TMX_BADPARM);
    ASSERT_EQ(sim_->writeBits("Press", 'I', 10, "0110"), TMXSIM_OK);
    ASSERT_EQ(api_->rdIOF(handle_, 'I', 10, 4, text), TMX_OK);
    EXPECT_STREQ(text, "0110");
    EXPECT_EQ(api_->rdIOF(handle_, 'R', 0, 1, text), TMX_BADPARM);
    // The control interface checks the same bounds but answers with its own code, not a TMX
    // status.
    EXPECT_EQ(sim_->writeBits("Press", 'I', 65535, "11"), TMXSIM_BAD_ARGUMENT);
}

TEST_F(MemoryTest, DisplayAndCpuStatus) {
    std::int32_t display = 0;
    ASSERT_EQ(api_->rdDispReg(handle_, &display), TMX_OK);
    EXPECT_EQ(display, 1234);
    ASSERT_EQ(sim_->setDisplay("Press", -5), TMXSIM_OK);
    ASSERT_EQ(api_->rdDispReg(handle_, &display), TMX_OK);
    EXPECT_EQ(display, -5);

    // Preset to all ones, so upper bits the call failed to clear would be seen.
    std::uint32_t status = 0xFFFFFFFF;
    ASSERT_EQ(api_->rdStatus(handle_, 0, &status), TMX_OK);
    EXPECT_EQ(status, 0x8001u); // the status in the low 16 bits, the rest clear
    ASSERT_EQ(api_->rdStatus(handle_, 6, &status), TMX_OK);
    EXPECT_EQ(status, 7u);
    ASSERT_EQ(sim_->setCpuStatus("Press", 3, 0xBEEF), TMXSIM_OK);
    ASSERT_EQ(api_->rdStatus(handle_, 3, &status), TMX_OK);
    EXPECT_EQ(status, 0xBEEFu);
    EXPECT_EQ(sim_->cpuStatus("Press", 3), std::optional<std::uint16_t>(0xBEEF));
    // CPUs run from 0 to 6: 7 is the first past the end, and -1 must not slip through as an index.
    // Reading and setting refuse the same numbers.
    for (const std::int32_t cpu : {7, -1, 100}) {
        EXPECT_EQ(api_->rdStatus(handle_, cpu, &status), TMX_BADPARM) << cpu;
        EXPECT_EQ(sim_->setCpuStatus("Press", cpu, 1), TMXSIM_BAD_ARGUMENT) << cpu;
    }
}

TEST_F(MemoryTest, DataBlockItemsWithTheirCount) {
    std::uint32_t items[4] = {};
    // The count goes in as the number of items wanted and comes back as the number delivered.
    std::uint32_t count = 4;
    ASSERT_EQ(api_->rdDBItem(handle_, 5, 9, &count, items), TMX_OK);
    EXPECT_EQ(count, 4u);
    EXPECT_EQ(items[0], 0u);
    EXPECT_EQ(items[1], 1u);
    EXPECT_EQ(items[2], 2u);
    EXPECT_EQ(items[3], 0xFFFFFFFFu);

    const std::uint32_t written[] = {7, 8};
    // Items 98 and 99 are the last of the 100 declared, so this write ends exactly at the limit.
    ASSERT_EQ(api_->wrDBItem(handle_, 5, 98, 2, written), TMX_OK);
    EXPECT_EQ(sim_->readItems("Press", 5, 98, 2), (std::vector<std::uint32_t>{7, 8}));
    ASSERT_EQ(sim_->writeItems("Press", 5, 0, {9}), TMXSIM_OK);
    count = 1;
    ASSERT_EQ(api_->rdDBItem(handle_, 5, 0, &count, items), TMX_OK);
    EXPECT_EQ(items[0], 9u);
}

TEST_F(MemoryTest, DataBlockBounds) {
    // The text in what names the case in a failure message, since the bare numbers say little.
    struct Case {
        const char *what;
        std::int32_t block;
        std::uint32_t first;
        std::uint32_t count;
        std::int32_t status;
    };
    // Block 5 is declared with 100 items; others come with 16385 on first use.
    const Case cases[] = {
        {"last declared item", 5, 99, 1, TMX_OK},
        {"past the declared items", 5, 99, 2, TMX_BADPARM},
        {"first past the end", 5, 100, 1, TMX_BADPARM},
        {"count 0", 5, 0, 0, TMX_BADPARM},
        {"huge count wraps nothing", 5, 1, 0xFFFFFFFF, TMX_BADPARM},
        {"last item of a new block", 7, 16384, 1, TMX_OK},
        {"past a new block", 7, 16384, 2, TMX_BADPARM},
        {"last block", 8191, 0, 1, TMX_OK},
        {"block 8192", 8192, 0, 1, TMX_NOTDEF},
        {"negative block", -1, 0, 1, TMX_NOTDEF},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint32_t> buffer(4, 0); // every accepted case reads fewer items
        std::uint32_t count = c.count;
        EXPECT_EQ(api_->rdDBItem(handle_, c.block, c.first, &count, buffer.data()), c.status);
        EXPECT_EQ(count, c.count); // all delivered, or left as it was by a refusal
        // Writes keep to the same bounds as reads. In the accepted cases this puts back the item
        // just read.
        EXPECT_EQ(api_->wrDBItem(handle_, c.block, c.first, c.count, buffer.data()), c.status);
    }
}

} // namespace
} // namespace plctest
