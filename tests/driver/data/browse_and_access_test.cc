// The address browser's check, the access operations that the block commands do not reach
// (the raw data block pair, the FFP helpers, the status register's own channel lines), and the
// classification of codes the host's reads rarely meet.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "driver/core/channel_connection.h"
#include "driver/core/driver_object.h"
#include "driver/data/address_parser.h"
#include "driver/data/controller_access.h"
#include "driver/data/handle_tmx_status.h"
#include "schema/status_table.h"
#include "unit_fixture.h"

namespace kdxtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fixture for the browser's address check, which works on a CTvxDrv instead of a channel record.
// The browser object points to the unit context, where the check looks up which stations are
// defined.
class DataBrowseParser : public DataUnitTest {
protected:
    // The base set-up has to run first because context_ is taken from it. Clearing the object also
    // leaves singleReferenceChar at 0, so addresses begin with a station number unless a test
    // changes that.
    void SetUp() override {
        DataUnitTest::SetUp();
        std::memset(&browser_, 0, sizeof browser_);
        browser_.driverNumber = kUnitDriver;
        browser_.context = context_.get();
    }
    CTvxDrv browser_;
};

// One address with the verdict expected for it. For accepted addresses line stays null and must
// not be used, which is why the loop branches on accepted first.
struct BrowseCase {
    const char *address;
    bool accepted;
    const char *line; // after "KDXLMR07: ", when refused
};

TEST_F(DataBrowseParser, SameGrammarWithoutLengthTypeOrModemTests) {
    // The refusals sit on the limits: bit 32 where 31 is the last, clock field 8 after 7, status
    // address 7 after 6, and station 300 above 255. Station 9 is within the range but not
    // configured, which gives a different line.
    const BrowseCase cases[] = {
        {"001R0100", true, nullptr},
        {"001R010000000", true, nullptr}, // no length test
        {"001MCONNECT", true, nullptr},   // no modem test
        {"001B0010", true, nullptr},      // a data block of another length is not read on
        {"001XCLOCK", true, nullptr},
        {" 01R0100", true, nullptr}, // the channel is a number, not three digits
        {"001RABCD", false, "ParseAddressForBrowseAddr() failed Tag '001RABCD' illegal gate address (zzzz)"},
        {"ABC", false, "ParseAddressForBrowseAddr() failed Tag 'ABC' invalid station address"},
        {"300R0001", false, "ParseAddressForBrowseAddr() failed Tag '300R0001' station address exceeds '255'"},
        {"009R0001", false, "ParseAddressForBrowseAddr() failed Tag '009R0001' station '9' not defined via init file"},
        {"001Q0001", false, "ParseAddressForBrowseAddr() failed Tag '001Q0001' invaild memory. type"},
        {"001R010032", false, "ParseBitNoFieldForBrowseAddr() failed Tag '001R010032' Invalid bit number (32)"},
        {"001K0008", false, "ParseAddressForBrowseAddr() failed Tag '001K0008' index of time gate must be <= 7"},
        {"001S0007", false,
         "ParseAddressForBrowseAddr() failed Tag '001S0007' CPU no. status tag address must be <= 6"},
        {"001B399900384", false, "ParseAddressForBrowseAddr() failed Tag '001B399900384' DB dword offset out of range"},
        {"001XCLOCKX", false, "ParseAddressForBrowseAddr() failed illegal clock sync Tag '001XCLOCKX'"},
        {"001MTIMESTAMP9000", false,
         "ParseAddressForBrowseAddr() failed tag '001MTIMESTAMP9000' TIMESTAMP buffer number out of range"},
        {"001MHANGUP", false, "ParseAddressForBrowseAddr() failed illegal modem command tag '001MHANGUP' d "},
    };
    for (const BrowseCase &row : cases) {
        SCOPED_TRACE(row.address);
        // Each row compares the complete log, so lines of the row before must be gone.
        tvxsim::clearLog();
        EXPECT_EQ(kdx::ParseAddressForBrowseAddr(browser_, row.address), row.accepted);
        if (row.accepted) {
            // An accepted address must leave no trace in the log.
            EXPECT_THAT(lines(), IsEmpty());
        } else {
            EXPECT_THAT(lines(), ElementsAre(std::string("KDXLMR07: ") + row.line));
        }
    }
}

// With singleReferenceChar set, one character takes the place of the three station digits, so
// mR0001 is a complete address.
TEST_F(DataBrowseParser, ReferenceModeAndTheBitStepOnItsOwn) {
    browser_.singleReferenceChar = 1;
    EXPECT_TRUE(kdx::ParseAddressForBrowseAddr(browser_, "mR0001"));
    EXPECT_FALSE(kdx::ParseAddressForBrowseAddr(browser_, "QR0001"));
    // The bit step can be called without the address step before it. In AR000131 it finds element
    // 0001 and bit 31, the highest one allowed.
    EXPECT_TRUE(kdx::ParseBitNoFieldForBrowseAddr(browser_, "AR000131"));
    // The text -1 ends up as an unsigned 16-bit number, 65536 - 1, so it is refused by the upper
    // limit and reported as 65535.
    EXPECT_FALSE(kdx::ParseBitNoFieldForBrowseAddr(browser_, "AR0001-1"));
    EXPECT_THAT(
        lines(),
        ElementsAre("KDXLMR07: ParseAddressForBrowseAddr() failed Tag 'QR0001', Reference char 'Q' not found",
                    "KDXLMR07: ParseBitNoFieldForBrowseAddr() failed Tag 'AR0001-1' Invalid bit number (65535)"));
    // Without a context no channel is defined.
    browser_.context = nullptr;
    browser_.singleReferenceChar = 0;
    // Station 1 is accepted in the table above; the lack of a context is what makes the same
    // station unknown here.
    EXPECT_FALSE(kdx::ParseAddressForBrowseAddr(browser_, "001R0001"));
}

// Calls the access operations directly with hand-made records, without the block commands that
// normally prepare them.
class DataAccess : public DataUnitTest {
protected:
    // Text and channel number are separate parameters on purpose: a test can let them contradict
    // each other and see which one the operation follows.
    KdxBlockRecord record(const char *address, std::int32_t channel, std::int32_t element, std::uint32_t count = 1) {
        KdxBlockRecord block{};
        block.addressText = address;
        block.tag = TagAddress{channel, 'S', element, -1, 16};
        block.count = count;
        return block;
    }
};

// ReadStatusRegister() takes the station from the address text, not from the channel number of the
// record, and so has refusal lines of its own.
TEST_F(DataAccess, StatusRegisterFindsItsChannelInTheText) {
    ASSERT_EQ(kdx::ConnectChannel(*context_, 1, TMX_CONNECT_ON_DEMAND), kdx::kChannelOk);
    ASSERT_EQ(controllers().setCpuStatus("Press", 4, 0x1234), TMXSIM_OK);
    std::uint32_t status = 0;
    // The record says channel 257, yet the read succeeds because the text begins with 001.
    // Following the record's number would not lead to the connected channel.
    EXPECT_EQ(kdx::ReadStatusRegister(*context_, record("001S0004", 257, 4), &status), 0);
    // Just the low 16 bits are compared; nothing is claimed about the upper half.
    EXPECT_EQ(status & 0xFFFFu, 0x1234u);

    struct Refusal {
        const char *address;
        const char *line;
    };
    // The three ways a station number can be wrong: in range but not configured, not a number at
    // all, and above 255.
    const Refusal refusals[] = {
        {"005S0001", "ReadStatusRegister() failed Tag '005S0001' station '5' not defined via init file"},
        {"S0001", "ReadStatusRegister() failed Tag 'S0001' invalid station address"},
        {"999S0001", "ReadStatusRegister() failed Tag '999S0001' station address exceeds '255'"},
    };
    for (const Refusal &row : refusals) {
        SCOPED_TRACE(row.address);
        tvxsim::clearLog();
        EXPECT_EQ(kdx::ReadStatusRegister(*context_, record(row.address, 257, 1), &status), 1);
        EXPECT_THAT(lines(), ElementsAre(std::string("KDXLMR07: ") + row.line));
    }
    // Switches the shared context to one-character references. It has to be set back to 0 before
    // the last part, which again uses an address with three digits.
    context_->singleReferenceChar = 1;
    tvxsim::clearLog();
    EXPECT_EQ(kdx::ReadStatusRegister(*context_, record("QS0001", 257, 1), &status), 1);
    EXPECT_THAT(lines(),
                ElementsAre("KDXLMR07: ReadStatusRegister() failed Tag 'QS0001' Reference char 'Q' not found"));

    // A failed read gives its class and no "Failed." line.
    context_->singleReferenceChar = 0;
    tvxsim::clearLog();
    ASSERT_EQ(controllers().injectStatus("TmxRdStatus", TMX_NAK), TMXSIM_OK);
    // The caller learns of the failure from the class alone. Other reads would write a line with
    // the tag and the library's error text.
    EXPECT_EQ(kdx::ReadStatusRegister(*context_, record("001S0004", 257, 4), &status), 1);
    EXPECT_THAT(lines(), IsEmpty());
}

// The raw pair passes the library's answer through. A caller has to interpret the status itself
// and cannot rely on the log for a failure.
TEST_F(DataAccess, RawDataBlockPairNeitherLogsNorClassifies) {
    ASSERT_EQ(kdx::ConnectChannel(*context_, 1, TMX_CONNECT_ON_DEMAND), kdx::kChannelOk);
    // The raw functions take the library handle, not a channel number, so the channel must be
    // connected before the handle is fetched.
    const TmxHandle handle = channel(1).channelHandle;
    const std::uint32_t written[] = {11, 22, 33};
    // Block 40, from item 2, three items.
    EXPECT_EQ(kdx::WriteDBItemRaw(*context_, handle, 40, 2, 3, written), 0);
    std::uint32_t items[3] = {};
    // The count goes in as the number wanted and comes back as the number read, hence the pointer.
    std::uint32_t count = 3;
    EXPECT_EQ(kdx::ReadDBItemRaw(*context_, handle, 40, 2, &count, items), 0);
    EXPECT_EQ(count, 3u);
    EXPECT_THAT(items, ElementsAre(11u, 22u, 33u));
    // The low 16 bits of the library's status, untouched by the classification.
    ASSERT_EQ(controllers().injectStatus("TmxRdDBItem", 0x10006), TMXSIM_OK);
    // 0x10006 cut to its low 16 bits is 6. A classified result would have been 1 or 2.
    EXPECT_EQ(kdx::ReadDBItemRaw(*context_, handle, 40, 2, &count, items), 6);
    // A block the controller does not have gives the library's own code 29, again without a line.
    EXPECT_EQ(kdx::ReadDBItemRaw(*context_, handle, 9000, 0, &count, items), 29);
    EXPECT_THAT(lines(), IsEmpty());
}

// The first half shows conversions that succeed silently, the second those that fail. A_To_FFP()
// returns the word itself, so its failures can be told only from the log.
TEST_F(DataAccess, FfpHelpers) {
    EXPECT_EQ(kdx::FFPToIEEE(*context_, 0xC0000041u), 1.5f);
    EXPECT_EQ(kdx::A_To_FFP(*context_, "1.5"), 0xC0000041u);
    EXPECT_EQ(kdx::A_To_FFP(*context_, "-1.5"), 0xC00000C1u);
    // The caller provides the buffer, which must have kFfpTextSize characters.
    char text[kdx::kFfpTextSize];
    EXPECT_EQ(kdx::FFP_To_A(*context_, 0xC8000047u, text), 0);
    EXPECT_STREQ(text, "100");
    EXPECT_THAT(lines(), IsEmpty());

    // Text that is not a number gives 0, the same word as an underflow; the two differ in their
    // log lines.
    EXPECT_EQ(kdx::A_To_FFP(*context_, "twelve"), 0u);
    // Too large a number gives the largest word rather than an error, the same one that the block
    // write stores.
    EXPECT_EQ(kdx::A_To_FFP(*context_, "1e30"), 0xFFFFFF7Fu);
    EXPECT_EQ(kdx::A_To_FFP(*context_, "1e-30"), 0u);
    // The mantissa is zero while the exponent byte is not, so the library rejects the word.
    // FFP_To_A() hands on its code 10 and logs nothing, which is why three lines are expected for
    // four failures.
    EXPECT_EQ(kdx::FFP_To_A(*context_, 0x00000041u, text), 10); // not a valid FFP word
    EXPECT_EQ(text[0], '?');
    EXPECT_THAT(lines(), ElementsAre("KDXLMR07: A_To_FFP() Conversion fail. Invalid format",
                                     "KDXLMR07: A_To_FFP() overflow. Returning max. value",
                                     "KDXLMR07: A_To_FFP() underflow. Returning 0"));
}

// HandleTmxStatus() reduces the library's codes to the classes 0, 1 and 2. Codes without a rule of
// their own fall back to class 1 with a line.
TEST_F(DataAccess, ClassesOfCodesByTheTable) {
    struct ClassCase {
        std::int32_t status;
        std::uint16_t errorClass;
        bool defaultLine;
    };
    // Class 1 alone does not show which path was taken: 3 and 19 are classified quietly, whereas
    // 32, 1000 or the negative -35 take the default path. The last column tells them apart.
    const ClassCase cases[] = {
        {0, 0, false},  {3, 1, false},  {5, 2, false}, {19, 1, false},  {37, 2, false},
        {44, 2, false}, {64, 2, false}, {69, 1, true}, {70, 1, true},   {32, 1, true},
        {33, 1, true},  {53, 1, true},  {66, 1, true}, {1000, 1, true}, {-35, 1, true},
    };
    for (const ClassCase &row : cases) {
        SCOPED_TRACE(row.status);
        tvxsim::clearLog();
        EXPECT_EQ(kdx::HandleTmxStatus(*context_, row.status, 1), row.errorClass);
        if (row.defaultLine) {
            EXPECT_THAT(lines(), ElementsAre("KDXLMR07: HandleTmxStatus(): iStatus==default, OlanStation=1, "
                                             "return=TEMP_ERROR"));
        } else {
            EXPECT_THAT(lines(), IsEmpty());
        }
    }
    // The configurator's defaults come from the same rows.
    EXPECT_EQ(kdx::status::findStatus(6)->configuratorDefault, kdx::status::RECOVERY_ERROR);
    // The configurator's default need not equal the class at run time: code 5 has class 2 in the
    // table above, yet its default is TEMP_ERROR.
    EXPECT_EQ(kdx::status::findStatus(5)->configuratorDefault, kdx::status::TEMP_ERROR);
    EXPECT_EQ(kdx::status::findStatus(0)->name, "TMX_OK");
    // A code without a row gives an empty optional, so a caller must test the result before using
    // -> on it, unless the row is known to exist.
    EXPECT_FALSE(kdx::status::findStatus(2).has_value());
}

using DataAccessWithoutFfp = DataUnitTest;

// A missing conversion does not stop the context from loading; the loss shows up when the
// conversion is first needed.
TEST_F(DataAccessWithoutFfp, MissingConversionsAnswerTheirFallbacks) {
    // Each variant lacks one conversion; the context loads each in turn.
    struct Missing {
        const char *variant;
        const char *line;
    };
    const Missing cases[] = {
        {"missing-TmxFFPToIEEE", "ReadRTCData() Failed to get TmxFFPToIEEE() address "},
        {"missing-TmxAToFFP", "A_To_FFP() Failed to get TmxAToFFP() address "},
        {"missing-TmxFFPToA", "FFP_To_A() Failed to get TmxFFPToA() address "},
    };
    for (const Missing &row : cases) {
        SCOPED_TRACE(row.variant);
        // The library loaded before must be given up first, so that Initialize() takes the
        // functions from the variant's directory.
        kdx::Shutdown(*context_);
        ASSERT_TRUE(kdx::Initialize(*context_, variantDir(row.variant).c_str()));
        tvxsim::clearLog();
        const std::string variant = row.variant;
        if (variant == "missing-TmxFFPToIEEE") {
            // The fallback -1.0e-27 stands in for the value. The line names ReadRTCData(),
            // although FFPToIEEE() is called directly here.
            EXPECT_EQ(kdx::FFPToIEEE(*context_, 0xC0000041u), -1.0e-27f);
        } else if (variant == "missing-TmxAToFFP") {
            EXPECT_EQ(kdx::A_To_FFP(*context_, "1.5"), 0u);
        } else {
            char text[kdx::kFfpTextSize];
            // FFP_To_A() returns 0 in this case as well, so the filled buffer is what shows that
            // no text was written.
            std::memset(text, 'x', sizeof text);
            EXPECT_EQ(kdx::FFP_To_A(*context_, 0xC0000041u, text), 0);
            EXPECT_EQ(text[0], 'x'); // untouched
        }
        EXPECT_THAT(lines(), ElementsAre(std::string("KDXLMR07: ") + row.line));
    }
}

} // namespace
} // namespace kdxtest
