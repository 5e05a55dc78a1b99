// The host's block check (command 4): the size limit of every resource, the tags that form no
// block, and the parser's relaxed data type tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/data_path_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// One block check with its expected outcome. An empty list of lines means that the check must log
// nothing, which is how the accepted rows are written.
struct BlockCase {
    const char *address;
    std::uint32_t dataType;
    std::int32_t blockSize;
    std::int32_t result;
    std::vector<std::string> lines; // after "KDXLMR01: "
};

// These tests use the fixture's own host throughout, so the prefix can be a fixed text in the
// helper.
class DataPathBlockParse : public DataPathTest {
protected:
    // The check's result and exactly the lines it logs.
    void expectCase(const BlockCase &row) {
        tvxsim::clearLog();
        EXPECT_EQ(blockParse(*host_, row.address, row.dataType, row.blockSize), row.result);
        std::vector<std::string> expected;
        for (const std::string &line : row.lines) expected.push_back("KDXLMR01: " + line);
        EXPECT_THAT(logTexts(), ElementsAreArray(expected));
    }
};

// Most limits are shown from both sides, such as 32 and 33 for R or 8 and 9 for K. D is tested for
// equality with 1, so a size of 0 is refused there, while R has only an upper limit and lets 0 and
// -5 through. BlockParse() quotes the tag as the host wrote it: "001r0100" stays in lower case.
TEST_F(DataPathBlockParse, SizeLimitsByResource) {
    const std::vector<BlockCase> cases = {
        {"001R0100", KDX_TYPE_SIGNED32, 32, 0, {}},
        {"001R0100", KDX_TYPE_SIGNED32, 33, 1, {"BlockParse() failed Tag '001R0100'. block size must be <= 32"}},
        {"001r0100", KDX_TYPE_SIGNED32, 33, 1, {"BlockParse() failed Tag '001r0100'. block size must be <= 32"}},
        {"001C0000", KDX_TYPE_UNSIGNED32, 33, 1, {"BlockParse() failed Tag '001C0000'. block size must be <= 32"}},
        {"001T0000", KDX_TYPE_UNSIGNED32, 32, 0, {}},
        {"001Z0000", KDX_TYPE_SIGNED32, 33, 1, {"BlockParse() failed Tag '001Z0000'. block size must be <= 32"}},
        {"001E0000", KDX_TYPE_SIGNED32, 32, 0, {}}, // the data type of an E block is not tested
        {"001E0000", KDX_TYPE_FLOAT, 33, 1, {"BlockParse() failed Tag '001E0000'. block size must be <= 32"}},
        {"001I0000", KDX_TYPE_DIGITAL, 128, 0, {}},
        {"001O0000", KDX_TYPE_UNSIGNED16, 128, 0, {}},
        {"001F0000", KDX_TYPE_DIGITAL, 129, 1, {"BlockParse() failed Tag '001F0000'. block size must be <= 128"}},
        {"001K0000", KDX_TYPE_UNSIGNED16, 8, 0, {}},
        {"001K0000", KDX_TYPE_UNSIGNED16, 9, 1, {"BlockParse() failed Tag '001K0000'. block size must be <= 8"}},
        {"001D0000", KDX_TYPE_UNSIGNED32, 1, 0, {}},
        {"001D0000", KDX_TYPE_UNSIGNED32, 2, 1, {"BlockParse() failed Tag '001D0000'. block size must be 1"}},
        {"001D0000", KDX_TYPE_UNSIGNED32, 0, 1, {"BlockParse() failed Tag '001D0000'. block size must be 1"}},
        {"001B001000000", KDX_TYPE_UNSIGNED32, 16384, 0, {}},
        {"001B001000000",
         KDX_TYPE_UNSIGNED32,
         16385,
         1,
         {"BlockParse() failed Tag '001B001000000'. DB block size must be <= 16384"}},
        {"001R0100", KDX_TYPE_SIGNED32, 0, 0, {}}, // signed comparisons: zero and negative pass
        {"001R0100", KDX_TYPE_SIGNED32, -5, 0, {}},
    };
    for (const BlockCase &row : cases) {
        // The size is part of the trace because the same address appears in several rows with
        // different sizes.
        SCOPED_TRACE(std::string(row.address) + " x " + std::to_string(row.blockSize));
        expectCase(row);
    }
}

// These tags are refused even with a block size of 1, so it is their kind that counts and not the
// size. "001R010005" with a signed type also shows the relaxed type test: the single check refuses
// that pair because a bit must be digital, whereas here the parser lets it pass and BlockParse()
// refuses it as a bit tag.
TEST_F(DataPathBlockParse, BitSpecialStatusAndModemTagsFormNoBlock) {
    const std::vector<BlockCase> cases = {
        {"001R010005",
         KDX_TYPE_SIGNED32,
         2,
         1,
         {"BlockParse() failed Tag '001R010005'. Special digital tags not allowed as block"}},
        {"001B00100000105",
         KDX_TYPE_DIGITAL,
         1,
         1,
         {"BlockParse() failed Tag '001B00100000105'. Special digital tags not allowed as block"}},
        {"001S0001", KDX_TYPE_UNSIGNED16, 1, 1, {"BlockParse() failed Tag '001S0001'. No blocks allowed"}},
        {"002MCONNECT", KDX_TYPE_UNSIGNED16, 1, 1, {"BlockParse() failed Tag '002MCONNECT'. No blocks allowed"}},
        {"001XCLOCK", KDX_TYPE_UNSIGNED16, 1, 1, {"BlockParse() failed Tag '001XCLOCK'. No blocks allowed"}},
        {"001XR0001", KDX_TYPE_SIGNED32, 1, 1, {"BlockParse() failed Tag '001XR0001'. No blocks allowed"}},
    };
    for (const BlockCase &row : cases) {
        SCOPED_TRACE(row.address);
        expectCase(row);
    }
}

TEST_F(DataPathBlockParse, ParserRefusalsAreReportedWithTheHostsText) {
    // K, S and M keep their data type tests in a block.
    EXPECT_EQ(blockParse(*host_, "001k0000", KDX_TYPE_FLOAT, 2), 1);
    // Two lines are expected in this order: the parser's reason, quoting the tag in upper case,
    // and then the block check's own line with the host's spelling.
    EXPECT_THAT(logTexts(), ElementsAre("KDXLMR01: ParseAddress() failed Tag '001K0000' must be '16-bit unsigned'",
                                        "KDXLMR01: BlockParse() Block address '001k0000' failed"));
    // Without this the second comparison would also see the two lines of the first call.
    tvxsim::clearLog();
    EXPECT_EQ(blockParse(*host_, "002MSTATUS", KDX_TYPE_SIGNED32, 1), 1);
    EXPECT_THAT(logTexts(),
                ElementsAre("KDXLMR01: ParseAddress() failed tag '002MSTATUS' must be defined as 'Unsigned16'",
                            "KDXLMR01: BlockParse() Block address '002MSTATUS' failed"));
}

// A block check fills the record like a single check. The size of 100 is not part of it; the
// address is that of the first item.
TEST_F(DataPathBlockParse, AcceptedBlockFillsTheTagAddress) {
    TagAddress tag{};
    // The single check refuses a float type for a B tag; in a block the same pair is accepted.
    EXPECT_EQ(blockParse(*host_, "001B001000005", KDX_TYPE_FLOAT, 100, &tag), 0);
    EXPECT_EQ(tag.channel, 1);
    EXPECT_EQ(tag.kind, 'B');
    EXPECT_EQ(tag.address, 10 * 65536 + 5);
    EXPECT_EQ(tag.bitNumber, -1);
    EXPECT_EQ(tag.valueWidth, 32);
    EXPECT_THAT(logTexts(), IsEmpty());
}

} // namespace
} // namespace kdxtest
