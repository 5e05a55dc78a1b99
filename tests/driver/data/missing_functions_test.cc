// Block reads and writes on libraries that lack one function each: the lookup line, the
// result 1, and no other call.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "tests/support/data_path_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;

// One library variant together with a block command that needs the function it lacks.
struct MissingCase {
    const char *variant;
    const char *address;
    std::uint32_t dataType;
    bool write;
    std::uint32_t count;
    const char *line; // after "KDXLMRnn: "
};

// The clock write uses a count of 8 because a shorter one would read the clock first and so bring
// a second function into play. The texts are compared exactly, brackets and trailing blanks
// included.
const MissingCase kCases[] = {
    {"missing-TmxRdRTC", "001R0100", KDX_TYPE_SIGNED32, false, 1, "ReadRTCData() Failed to get TmxRdRTC() address "},
    {"missing-TmxWrRTC", "001C0100", KDX_TYPE_UNSIGNED32, true, 1, "WriteRTCData() Failed to get TmxWrRTC() address "},
    {"missing-TmxRdIOF", "001I0000", KDX_TYPE_DIGITAL, false, 1, "ReadIOFData() Failed to get TmxRdIOF() address "},
    {"missing-TmxWrOF", "001O0000", KDX_TYPE_DIGITAL, true, 1, "WriteOFData() Failed to get TmxWrOF) address "},
    {"missing-TmxRdClock", "001K0001", KDX_TYPE_UNSIGNED16, false, 1,
     "ReadClock() Failed to get TmxRdClock() address "},
    {"missing-TmxWrClock", "001K0000", KDX_TYPE_UNSIGNED16, true, 8,
     "WriteClock() Failed to get TmxWrClock() address "},
    {"missing-TmxRdDispReg", "001D0000", KDX_TYPE_SIGNED32, false, 1,
     "ReadDisplayRegister() Failed to get TmxRdDispReg() address "},
    {"missing-TmxRdDBItem", "001B001000000", KDX_TYPE_UNSIGNED32, false, 1,
     "ReadDBItem() Failed to get TmxRdDBItem() address "},
    {"missing-TmxWrDBItem", "001B001000000", KDX_TYPE_UNSIGNED32, true, 1,
     "WriteDBItem() Failed to get TmxWrDBItem() address "},
    {"missing-TmxRdStatus", "001S0001", KDX_TYPE_UNSIGNED16, false, 1,
     "ReadStatusRegister() Failed to get TmxRdStatus() address "},
};

// Unlike the tests on channel one's prepared driver, these start a driver of their own for each
// library variant.
class DataPathMissingFunctions : public DataPathTest {
protected:
    // An instance whose library is the variant.
    HostDriver &startOn(std::uint32_t number, const std::string &variant) {
        // The configuration has to exist before the cold start, which takes the library's
        // directory from VEKT.
        workDir_.writeConfiguration(number, "[General]\nVEKT=" + variantDir(variant) + "\n" + kDataChannels);
        HostDriver &host = driver(number);
        EXPECT_EQ(host.coldStart(1), 0) << variant;
        EXPECT_TRUE(waitForShutdownThread(host));
        return host;
    }
};

TEST_F(DataPathMissingFunctions, EachOperationReportsItsMissingFunction) {
    // Each row gets a new driver number, so no instance is started twice and the log can be
    // filtered by number.
    std::uint32_t number = 20;
    for (const MissingCase &row : kCases) {
        SCOPED_TRACE(row.variant);
        HostDriver &host = startOn(number++, row.variant);
        // The tag is created for this host; the same host must also be passed to read() or
        // write().
        const HostTag tagOfVariant = tag(row.address, row.dataType, &host);
        Values values;
        if (row.write) {
            // Connect first, so that only the write's lines follow.
            Values ignored;
            // This read needs TmxRdRTC, which the variants in the write rows still have. It must
            // succeed, otherwise the write would fail at the connect instead of at the missing
            // function.
            ASSERT_EQ(read(tag("001R0000", KDX_TYPE_SIGNED32, &host), ignored, 1, &host), 0);
        }
        // Removes the lines of the start and of the connecting read.
        tvxsim::clearLog();
        const std::int32_t result =
            row.write ? write(tagOfVariant, values, row.count, &host) : read(tagOfVariant, values, row.count, &host);
        EXPECT_EQ(result, 1);
        const std::string prefix = host.prefix();
        const std::string resultLine = row.write ? prefix + "DoBlockWrite() failed Tag '" + row.address + "' rc 1"
                                                 : prefix + "DoBlockRead() failed Tag '" + row.address + "' rc: 1";
        if (row.write) {
            // The channel is already open, so the lookup line and the result line are the complete
            // log.
            EXPECT_THAT(logTextsOf(host.number()), ElementsAre(prefix + row.line, resultLine));
        } else {
            // Read rows begin on a closed channel, and a read announces its on-demand connect,
            // which adds the first line.
            EXPECT_THAT(logTextsOf(host.number()),
                        ElementsAre(prefix + "DoBlockRead() Connecting channel 1", prefix + row.line, resultLine));
        }
    }
}

// Missing conversions differ from missing transfer functions: the block command still returns 0
// and works with fallback values.
TEST_F(DataPathMissingFunctions, FloatsWithoutTheirConversions) {
    HostDriver &withoutIeee = startOn(40, "missing-TmxFFPToIEEE");
    Values values;
    EXPECT_EQ(read(tag("001E0000", KDX_TYPE_FLOAT, &withoutIeee), values, 2, &withoutIeee), 0);
    EXPECT_EQ(values.f32(0), -1.0e-27f);
    EXPECT_EQ(values.f32(4), -1.0e-27f);
    // The lookup is reported once per element, so two floats give two lines.
    EXPECT_EQ(logMatching(40, "Failed to get TmxFFPToIEEE").size(), 2u);

    HostDriver &withoutText = startOn(41, "missing-TmxAToFFP");
    Values given;
    given.setF32(0, 2.5f);
    // The fallback word 0 is sent and the write counts as done; the log line is the only hint that
    // 2.5 was not stored.
    EXPECT_EQ(write(tag("001E0000", KDX_TYPE_FLOAT, &withoutText), given, 1, &withoutText), 0);
    EXPECT_THAT(logMatching(41, "A_To_FFP"), ElementsAre("KDXLMR41: A_To_FFP() Failed to get TmxAToFFP() address "));
}

// Floats reach the library's conversion as text, and a NaN does not give a text it can read. The
// write goes on with 0.
TEST_F(DataPathMissingFunctions, FloatThatIsNoNumberIsWrittenAsZero) {
    connectChannelOne();
    // Starting from 7 makes the 0 visible as something that was written.
    ASSERT_EQ(controllers().writeValues("Press", 'R', 60, {7}), TMXSIM_OK);
    Values values;
    values.setU32(0, 0x7FC00000u); // a quiet NaN
    EXPECT_EQ(write(tag("001E0060", KDX_TYPE_FLOAT), values), 0);
    EXPECT_EQ(controllers().readValues("Press", 'R', 60, 1), (std::vector<std::int32_t>{0}));
    EXPECT_THAT(lines(), ElementsAre("KDXLMR01: A_To_FFP() Conversion fail. Invalid format"));
}

} // namespace
} // namespace kdxtest
