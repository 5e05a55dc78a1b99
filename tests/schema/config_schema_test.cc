// The configuration file's schema: the table every reader and writer shares, and the rules that
// turn a value into a field.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "schema/config_schema.h"

namespace {

using namespace kdx;
using namespace kdx::config;

// Throws on an unknown name, so a misspelt key ends the test with that name instead of a null
// dereference.
const ChannelKey &key(std::string_view name) {
    const ChannelKey *found = findChannelKey(name);
    if (found == nullptr) {
        throw std::invalid_argument(std::string(name));
    }
    return *found;
}

ChannelRecord zeroRecord() {
    ChannelRecord record;
    // Every byte is cleared, padding and text tails included, so two such records can be compared
    // with memcmp after the same writes.
    std::memset(&record, 0, sizeof record);
    return record;
}

// The printf conversions of a format, in order ("%02d", "%s", ...); "%%" is no conversion.
std::vector<std::string> conversions(const char *format) {
    std::vector<std::string> found;
    for (const char *p = format; *p != '\0'; ++p) {
        if (*p != '%') continue;
        if (p[1] == '%') {
            ++p;
            continue;
        }
        // Steps over flags, width and precision only. A length modifier is not skipped: "%ld"
        // would be reported as "%l" and match none of the expected lists.
        const char *start = p++;
        while (*p != '\0' && std::strchr("0123456789-+ #.", *p) != nullptr) ++p;
        // The end is one past the conversion letter: for "%02d" `p` stands on the d and the four
        // characters are kept.
        found.emplace_back(start, p + 1);
        // A format ending inside a conversion leaves `p` on the terminator; without the break the
        // loop's ++p would step past the end.
        if (*p == '\0') break;
    }
    return found;
}

// The table's lines are printf formats, so their conversions must agree with the arguments passed
// for them. The driver number comes first, and what may follow depends on the key's kind.
TEST(DriverCoreSchema, EveryLineTakesTheDriverNumberAndAtMostTheValue) {
    using List = std::vector<std::string>;
    for (const ChannelKey &k : kChannelKeys) {
        SCOPED_TRACE(std::string(k.name));
        if (k.line != nullptr) {
            EXPECT_EQ(std::string(k.line).rfind("KDXLMR%02d: ", 0), 0u);
            if (k.kind == KeyKind::Reference) {
                EXPECT_EQ(conversions(k.line), (List{"%02d", "%c", "%03d"}));
            } else if (k.lineWhen == LineWhen::NonZero) {
                EXPECT_EQ(conversions(k.line), (List{"%02d"}));
            } else {
                EXPECT_EQ(conversions(k.line), (List{"%02d", "%s"}));
            }
        }
        if (k.refusedLine != nullptr) {
            EXPECT_EQ(conversions(k.refusedLine), (List{"%02d", "%s"}));
        }
        // A value's own line already says which value was set, so it takes just the driver number.
        for (const ValueName &value : k.values) {
            EXPECT_EQ(conversions(value.line), (List{"%02d"})) << value.name;
        }
        // A key either logs its own line or one per value, never neither (the separator aside).
        if (k.kind != KeyKind::Separator) {
            EXPECT_TRUE(k.line != nullptr || !k.values.empty());
        }
    }
}

// The expected list is compared by content and position, so a key the configurator is to write
// must be added both to the table and here, at the same place.
TEST(DriverCoreSchema, ConfiguratorKeysComeInTheOrderItWritesThem) {
    const std::vector<std::string> expected = {"****************************************",
                                               "Comment",
                                               "Ref",
                                               "Port",
                                               "Device",
                                               "PguMode",
                                               "OlanMode",
                                               "Protocol",
                                               "BaudRate",
                                               "TsDelay",
                                               "TnDelay",
                                               "Timeout",
                                               "BreakLen",
                                               "UartFifoLen",
                                               "DontClose",
                                               "Channel",
                                               "Section",
                                               "ModeToTry",
                                               "Cpu",
                                               "OlanStation",
                                               "FdlStation",
                                               "AutoStation",
                                               "Retry",
                                               "DeviceName",
                                               "UseModem",
                                               "AutoAnswer",
                                               "PhoneNumber",
                                               "CountryCode",
                                               "AreaCode",
                                               "Location",
                                               "UseDialing",
                                               "DialRetry",
                                               "Dovo",
                                               "IpAddress",
                                               "TcpPort",
                                               "ModemSample",
                                               "ModemClockSync",
                                               "ModemIncomingCallSample",
                                               "SrcSap",
                                               "DstSap",
                                               "BDstSap"};
    std::vector<std::string> written;
    for (const ChannelKey &k : configuratorKeys()) {
        written.emplace_back(k.name);
        EXPECT_NE(k.writeForm, WriteForm::NotWritten) << k.name;
    }
    EXPECT_EQ(written, expected);
    // The rest are known to the readers only.
    for (std::size_t i = kConfiguratorKeyCount; i < kChannelKeys.size(); ++i) {
        // kConfiguratorKeyCount divides the table: written keys stand before it, keys only read
        // stand from that index on.
        EXPECT_EQ(kChannelKeys[i].writeForm, WriteForm::NotWritten) << kChannelKeys[i].name;
    }
}

TEST(DriverCoreSchema, KeyNamesAreUniqueAndCompareWithCase) {
    std::set<std::string_view> names;
    for (const ChannelKey &k : kChannelKeys) {
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
    }
    EXPECT_NE(findChannelKey("IpAddress"), findChannelKey("IPAddress"));
    EXPECT_EQ(findChannelKey("port"), nullptr);
    EXPECT_EQ(findChannelKey("Unknown"), nullptr);
    // Alternative names share a field.
    EXPECT_EQ(key("Station").offset, key("OlanStation").offset);
    // One offset for two names means that the value applied last stays in the record.
    EXPECT_EQ(key("IPAddress").offset, key("IpAddress").offset);
}

TEST(DriverCoreSchema, FileAndSectionNames) {
    EXPECT_EQ(fileName(1), ".\\KDXLMR01.INT");
    EXPECT_EQ(fileName(32), ".\\KDXLMR32.INT");
    EXPECT_EQ(fileName(0x10007), ".\\KDXLMR07.INT"); // the low 16 bits name the file
    EXPECT_EQ(channelSectionName(0), "Ch000");
    EXPECT_EQ(channelSectionName(255), "Ch255");
    // Formatting goes on beyond 255, while the reverse below answers -1 for Ch256.
    EXPECT_EQ(channelSectionName(256), "Ch256");
    // The reverse, as the profile reader compares section names.
    const struct {
        const char *name;
        // -1 marks a name that is no channel section: it takes Ch in either case, exactly three
        // digits and a number up to 255.
        int channel;
    } kSections[] = {{"Ch000", 0},   {"ch255", 255}, {"CH007", 7},  {"Ch256", -1}, {"Ch1", -1},
                     {"Ch0001", -1}, {"Cx001", -1},  {"Ch00a", -1}, {"", -1},      {"General", -1}};
    for (const auto &section : kSections) {
        EXPECT_EQ(channelOfSectionName(section.name), section.channel) << section.name;
    }
    EXPECT_EQ(kSeparatorKey, std::string(40, '*'));
    EXPECT_EQ(kReferenceCharacters.size(), 60u);
}

TEST(DriverCoreSchema, DefaultsFillTheSetupAndLeaveTheDriversOwnFields) {
    ChannelRecord record;
    // A filler unlike the defaults shows both sides: a field equal to its default was written, a
    // field still holding 0xEE was left alone.
    std::memset(&record, 0xEE, sizeof record);
    setChannelDefaults(record);
    const TmxChannelSetup &s = record.setup;
    EXPECT_EQ(s.port, 0);
    EXPECT_EQ(s.device, 1);
    EXPECT_EQ(s.pguMode, 0);
    EXPECT_EQ(s.olanMode, 2);
    EXPECT_EQ(s.protocol, 1);
    EXPECT_EQ(s.baudRate, 19200);
    EXPECT_EQ(s.tsDelay, 0);
    EXPECT_EQ(s.tnDelay, 1);
    EXPECT_EQ(s.timeout, 200);
    EXPECT_EQ(s.breakLen, 4);
    EXPECT_EQ(s.uartFifoLen, 0);
    EXPECT_EQ(s.dontClose, 0);
    EXPECT_EQ(s.openFlag, 0);
    EXPECT_EQ(s.connected, 0);
    EXPECT_EQ(s.channelType, 2);
    EXPECT_STREQ(s.channel, "Olan");
    EXPECT_STREQ(s.section, "");
    EXPECT_EQ(s.modeToTry, 1);
    EXPECT_EQ(s.cpu, 0);
    EXPECT_EQ(s.autoStation, 0);
    EXPECT_EQ(s.retry, 3);
    EXPECT_STREQ(s.deviceName, "");
    EXPECT_EQ(s.useModem, 0);
    EXPECT_EQ(s.autoAnswer, 0);
    EXPECT_STREQ(s.phoneNumber, "");
    EXPECT_EQ(s.countryCode, 0);
    EXPECT_EQ(s.areaCode, 0);
    EXPECT_STREQ(s.location, "");
    // Bytes 408 to 423.
    EXPECT_EQ(s.useDialing, 0);
    EXPECT_EQ(s.dialRetry, 0);
    EXPECT_EQ(s.dovo, 0);
    EXPECT_EQ(s.reserved420, 0);
    EXPECT_EQ(s.olanStation, 1);
    EXPECT_EQ(s.fdlStation, 1);
    EXPECT_EQ(s.tcpPort, 5050);
    EXPECT_EQ(s.ipAddress, 0u);
    EXPECT_EQ(s.srcSap, 12);
    EXPECT_EQ(s.dstSap, 10);
    EXPECT_EQ(s.bDstSap, 11);
    EXPECT_EQ(record.defined, 0);
    EXPECT_EQ(record.modemSample, 8);
    EXPECT_EQ(record.modemIncomingCallSample, 0);
    EXPECT_EQ(record.modemClockSync, 1);
    // Not the defaults' business.
    EXPECT_EQ(static_cast<unsigned char>(record.referenceChar), 0xEE);
    // Where plain char is signed, 0xEE reads as -18; the cast brings back 238 for the comparison.
    EXPECT_EQ(static_cast<unsigned char>(record.comment[0]), 0xEE);
    EXPECT_EQ(record.channelHandle, 0xEEEEEEEEu);
    EXPECT_EQ(record.modemState, 0xEEEE);
    for (unsigned char byte : s.libraryOwned) {
        ASSERT_EQ(byte, 0xEE);
    }
}

TEST(DriverCoreSchema, DecimalsReadLikeTheRuntimeAndKeepTheFieldsWidth) {
    // Leading blanks and a sign are accepted, reading stops at the first other character, and no
    // digits give 0. The result is then cut to the field: 4294967297 is 2^32 + 1 and leaves 1,
    // 70000 leaves 4464 in 16 bits, and 40000 becomes -25536 in the signed Device.
    struct Case {
        const char *key;
        const char *value;
        std::int64_t stored;
    } cases[] = {
        {"BaudRate", "9600", 9600},
        {"BaudRate", "  -42", -42},
        {"BaudRate", "+17x", 17},
        {"BaudRate", "abc", 0},
        {"BaudRate", "", 0},
        {"BaudRate", "12 34", 12},
        {"BaudRate", "4294967297", 1},
        {"TcpPort", "70000", 70000 - 65536},
        {"TcpPort", "-1", 65535},
        {"Device", "40000", 40000 - 65536},
        {"OlanStation", "65535", 65535},
        {"Station", "65537", 1},
    };
    for (const Case &c : cases) {
        ChannelRecord record = zeroRecord();
        applyChannelValue(record, key(c.key), c.value, Reader::Driver);
        EXPECT_EQ(fieldNumber(record, key(c.key)), c.stored) << c.key << "=" << c.value;
    }
}

TEST(DriverCoreSchema, IpAddressesNeedFourNumbersUpTo255) {
    struct Case {
        const char *value;
        std::optional<std::uint32_t> address;
    } cases[] = {
        {"10.0.0.1", 0x0A000001u},         {"192.168.1.254", 0xC0A801FEu}, {"0.0.0.0", 0u},
        {"1.2.3.4 trailing", 0x01020304u}, {" 1. 2. 3. 4", 0x01020304u},   {"65546.0.0.1", 0x0A000001u},
        {"10.0.0.300", std::nullopt},      {"1.2.3", std::nullopt},        {"1.2.3.", std::nullopt},
        {"-1.0.0.1", std::nullopt},        {"a.b.c.d", std::nullopt},      {"", std::nullopt},
        {"1..2.3", std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(parseIpAddress(c.value), c.address) << c.value;
    }
    // A refused address leaves the field as it was and names the value.
    ChannelRecord record = zeroRecord();
    // A nonzero address, so that a refusal which cleared the field would show.
    record.setup.ipAddress = 0x7F000001u;
    const Applied applied = applyChannelValue(record, key("IpAddress"), "10.0.0.300", Reader::Driver);
    EXPECT_EQ(applied.outcome, Applied::Outcome::Refused);
    // The line is still a format: the driver number and the refused value remain to be filled in.
    EXPECT_STREQ(applied.line, "KDXLMR%02d: Invalid IP address '%s' entered");
    EXPECT_EQ(record.setup.ipAddress, 0x7F000001u);
}

TEST(DriverCoreSchema, EnumerationsTakeExactNamesAndFallBackPerReader) {
    // Names are matched with case and in full: TMX_BREAK is known, BREAK is not. After a mismatch
    // a key either keeps the old number or takes a fixed fallback, and the two readers may differ:
    // Protocol=R410 leaves 1 for the driver but gives 0 for the configurator. For the three modem
    // keys a mismatch still counts as Set, so "always" stores 8 without a refusal.
    struct Case {
        const char *key;
        const char *value;
        // Differs from the expected result where the field should change, and equals it where the
        // old number should be kept.
        std::int64_t before;
        std::int64_t driver;
        // The configurator does not touch ChannelType: 2 stays 2 and 7 stays 7 in the two cases.
        std::int64_t configurator;
        Applied::Outcome outcome;
    } cases[] = {
        {"Port", "TMX_SOCKET", 0, 5, 5, Applied::Outcome::Set},
        {"Port", "tmx_socket", 3, 3, 3, Applied::Outcome::Refused},
        {"OlanMode", "TMX_BREAK", 0, 1, 1, Applied::Outcome::Set},
        {"OlanMode", "BREAK", 0, 2, 2, Applied::Outcome::Refused},
        {"Protocol", "TMX_R410", 1, 0, 0, Applied::Outcome::Set},
        {"Protocol", "R410", 1, 1, 0, Applied::Outcome::Refused},
        {"ModeToTry", "TMX_MODEPARITY", 1, 4, 4, Applied::Outcome::Set},
        {"ModeToTry", "3", 2, 1, 1, Applied::Outcome::Refused},
        {"ChannelType", "CHANNEL_SOCKET", 2, 6, 2, Applied::Outcome::Set},
        {"ChannelType", "SOCKET", 7, 2, 7, Applied::Outcome::Refused},
        {"ModemSample", "ALWAYS", 8, 4, 4, Applied::Outcome::Set},
        {"ModemSample", "always", 4, 8, 8, Applied::Outcome::Set},
        {"ModemClockSync", "TIMESTAMP", 1, 2, 2, Applied::Outcome::Set},
        {"ModemClockSync", "timestamp", 3, 1, 1, Applied::Outcome::Set},
        {"ModemIncomingCallSample", "YES", 0, 1, 1, Applied::Outcome::Set},
        {"ModemIncomingCallSample", "yes", 1, 0, 0, Applied::Outcome::Set},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const ChannelKey &k = key(c.key);
        ChannelRecord driver = zeroRecord();
        setFieldNumber(driver, k, static_cast<std::uint32_t>(c.before));
        ChannelRecord configurator = driver;
        const Applied applied = applyChannelValue(driver, k, c.value, Reader::Driver);
        applyChannelValue(configurator, k, c.value, Reader::Configurator);
        EXPECT_EQ(fieldNumber(driver, k), c.driver);
        EXPECT_EQ(fieldNumber(configurator, k), c.configurator);
        EXPECT_EQ(applied.outcome, c.outcome);
        ASSERT_NE(applied.line, nullptr);
        if (c.outcome == Applied::Outcome::Refused) {
            // Compares pointers, not text: the result has to hand out the table's own string.
            EXPECT_EQ(applied.line, k.refusedLine);
        } else {
            // The line belongs to the number finally stored, fallback included: ModemSample=always
            // logs the line of 8.
            EXPECT_EQ(applied.line, findValueCode(k, static_cast<std::int32_t>(c.driver))->line);
        }
    }
}

// TMX_PARITY stores 0 in olanMode. A refused OlanMode would fall back to 2, so 0 at the end shows
// that the ModeToTry refusal did not reach it.
TEST(DriverCoreSchema, ModeToTryRefusalLeavesOlanModeAlone) {
    ChannelRecord record = zeroRecord();
    applyChannelValue(record, key("OlanMode"), "TMX_PARITY", Reader::Driver);
    applyChannelValue(record, key("ModeToTry"), "TMX_MODEWHATEVER", Reader::Driver);
    EXPECT_EQ(record.setup.olanMode, 0);
    EXPECT_EQ(record.setup.modeToTry, 1);
}

TEST(DriverCoreSchema, DecimalLinesOfSwitchesOnlyWhenOn) {
    ChannelRecord record = zeroRecord();
    // A null line means there is nothing to log. A switch is silent at 0, whereas BaudRate has a
    // line even at 0.
    EXPECT_EQ(applyChannelValue(record, key("PguMode"), "0", Reader::Driver).line, nullptr);
    EXPECT_STREQ(applyChannelValue(record, key("PguMode"), "7", Reader::Driver).line,
                 "KDXLMR%02d: PGU Mode (OLAN/R410) will be used");
    EXPECT_STREQ(applyChannelValue(record, key("BaudRate"), "0", Reader::Driver).line,
                 "KDXLMR%02d: Baud rate is set to %s");
}

TEST(DriverCoreSchema, TextsAreCutToTheirFieldNeverBeyond) {
    ChannelRecord record = zeroRecord();
    // A marker in another field: an overrun of channel into section would damage it.
    std::strcpy(record.setup.section, "next field");
    applyChannelValue(record, key("Channel"), std::string(299, 'c'), Reader::Driver);
    EXPECT_EQ(std::string(record.setup.channel), std::string(63, 'c'));
    EXPECT_STREQ(record.setup.section, "next field");

    applyChannelValue(record, key("Comment"), std::string(299, 'm'), Reader::Driver);
    EXPECT_EQ(std::string(record.comment), std::string(255, 'm'));
    // The configurator keeps 80 characters where the driver keeps 255. The field still holds the
    // 255 m's, so the result is 80 k's only if a terminator was written after them.
    applyChannelValue(record, key("Comment"), std::string(299, 'k'), Reader::Configurator);
    EXPECT_EQ(std::string(record.comment), std::string(80, 'k'));
}

TEST(DriverCoreSchema, ReferenceIsTheFirstCharacter) {
    ChannelRecord record = zeroRecord();
    applyChannelValue(record, key("Ref"), "xyz", Reader::Driver);
    EXPECT_EQ(record.referenceChar, 'x');
    applyChannelValue(record, key("Ref"), "", Reader::Driver);
    EXPECT_EQ(record.referenceChar, '\0');
}

TEST(DriverCoreSchema, WhatTheConfiguratorWritesReadsBackTheSame) {
    ChannelRecord written = zeroRecord();
    // Gives the enumerations numbers that have names; one without a name has no written form and
    // would fail the round trip.
    setChannelDefaults(written);
    written.referenceChar = 'Q';
    std::strcpy(written.comment, "Pump house");
    written.setup.port = TMX_SOCKET;
    // Negative numbers in signed fields and numbers above 32767 in unsigned ones must survive the
    // way through text.
    written.setup.device = -3;
    written.setup.pguMode = 1;
    written.setup.olanStation = 65000;
    written.setup.ipAddress = 0xC0A80A14u;
    written.setup.tcpPort = 60000;
    written.setup.srcSap = -2;
    std::strcpy(written.setup.phoneNumber, "0041 55 123");
    written.modemSample = 4;
    written.modemClockSync = 2;
    written.modemIncomingCallSample = 1;

    // Starts from zeros, not defaults, so a key that was not carried over shows: baudRate would be
    // 0 and not 19200.
    ChannelRecord read = zeroRecord();
    for (const ChannelKey &k : configuratorKeys()) {
        const std::optional<std::string> value = formatChannelValue(written, k);
        ASSERT_TRUE(value.has_value()) << k.name;
        applyChannelValue(read, k, *value, Reader::Configurator);
    }
    EXPECT_EQ(read.setup.channelType, 0); // not the configurator's: a save drops it
    // Taken over by hand so that this one expected difference does not fail the memcmp.
    read.setup.channelType = written.setup.channelType;
    // Compares raw bytes up to libraryOwned, padding and text tails included, which works because
    // both records began as zeros. The fields outside `setup` are not covered and follow one by
    // one.
    EXPECT_EQ(std::memcmp(&read.setup, &written.setup, offsetof(TmxChannelSetup, libraryOwned)), 0);
    EXPECT_EQ(read.referenceChar, 'Q');
    EXPECT_STREQ(read.comment, "Pump house");
    EXPECT_EQ(read.modemSample, 4);
    EXPECT_EQ(read.modemClockSync, 2);
    EXPECT_EQ(read.modemIncomingCallSample, 1);
    // 0xC0 is 192, 0xA8 is 168, 0x0A is 10 and 0x14 is 20.
    EXPECT_EQ(formatChannelValue(written, key("IpAddress")), "192.168.10.20");
}

TEST(DriverCoreSchema, ConfiguratorWritingRules) {
    ChannelRecord record = zeroRecord();
    // The number itself is not kept: a switch holding 7 is written as 1.
    record.setup.pguMode = 7;
    EXPECT_EQ(formatChannelValue(record, key("PguMode")), "1");
    // No name belongs to 9, so there is no text to write, which nullopt tells apart from an empty
    // text.
    record.setup.port = 9;
    EXPECT_EQ(formatChannelValue(record, key("Port")), std::nullopt);
    record.setup.modeToTry = 3;
    EXPECT_EQ(formatChannelValue(record, key("ModeToTry")), std::nullopt);
    record.modemSample = 5;
    EXPECT_EQ(formatChannelValue(record, key("ModemSample")), "IN_MONITOR");
    record.modemClockSync = 0;
    EXPECT_EQ(formatChannelValue(record, key("ModemClockSync")), "NEVER");
    record.referenceChar = '\0';
    EXPECT_EQ(formatChannelValue(record, key("Ref")), "");
    EXPECT_EQ(formatChannelValue(record, key(kSeparatorKey)), "");
    record.setup.fdlStation = 65535;
    EXPECT_EQ(formatChannelValue(record, key("FdlStation")), "65535");
    record.setup.device = -1;
    EXPECT_EQ(formatChannelValue(record, key("Device")), "-1");
    // Station shares the field of OlanStation but is only read, so the number goes out under one
    // name.
    EXPECT_EQ(formatChannelValue(record, key("Station")), std::nullopt);
    EXPECT_EQ(formatChannelValue(record, key("ChannelType")), std::nullopt);
}

} // namespace
