/*
 * Feeds short texts to parseTagList and checks both halves of its result, the tags it keeps and
 * the errors it collects, then tests the type-name and number parsers on their own. The central
 * rule is that a bad line costs only itself: it yields one error with file and line, and the lines
 * around it still become tags.
 */
#include "tools/kdxhost/tag_list.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

using testing::ElementsAre;

TEST(TagList, ReadsNamesDriversAddressesTypesAndOptions) {
    // The text mixes CRLF and LF line ends, tabs, leading blanks and a last line without a line
    // end, all of which must parse alike.
    const TagList list = parseTagList("# a comment\r\n"
                                      "\n"
                                      "Level  1  001R0100  int32\r\n"
                                      "  Temps\t2 001R0200 INT32 count=4\n"
                                      "Clock 1 001XCLOCK 0 nosample\n"
                                      "Bits 12 001F0000 digital nosample count=8 interval=250",
                                      "tags.txt");
    // These two checks stop the test on failure, because the code below indexes list.tags up to 3.
    ASSERT_THAT(list.errors, testing::IsEmpty());
    ASSERT_EQ(list.tags.size(), 4u);
    const TagSpec &level = list.tags[0];
    EXPECT_EQ(level.name, "Level");
    EXPECT_EQ(level.driverNumber, 1u);
    EXPECT_EQ(level.address, "001R0100");
    EXPECT_EQ(level.dataType, 4);
    // Level gives no options, so it shows the defaults: one element, sampled, and an interval of
    // 0.
    EXPECT_EQ(level.count, 1);
    EXPECT_TRUE(level.sampled);
    EXPECT_EQ(level.line, 3);
    EXPECT_EQ(list.tags[1].count, 4);
    EXPECT_EQ(list.tags[1].driverNumber, 2u);
    EXPECT_FALSE(list.tags[2].sampled);
    EXPECT_EQ(list.tags[2].dataType, 0);
    EXPECT_EQ(list.tags[3].count, 8);
    EXPECT_FALSE(list.tags[3].sampled);
    EXPECT_EQ(list.tags[3].intervalMs, 250);
    EXPECT_EQ(level.intervalMs, 0);
    // Driver 1 has two tags, Level and Clock, but is listed once.
    EXPECT_THAT(list.driverNumbers(), ElementsAre(1u, 2u, 12u));
    // find returns a pointer into list.tags, not a copy, so it holds only while that vector is
    // unchanged. Names are compared with case, unlike the type names above, where INT32 and int32
    // are the same.
    EXPECT_EQ(list.find("Temps"), &list.tags[1]);
    EXPECT_EQ(list.find("temps"), nullptr);
}

TEST(TagList, DataTypesByNameOrCode) {
    // A code of -1 marks a text that must be refused. Codes end at 6, so "7" fails, and "0x3"
    // fails because a code is accepted in decimal only.
    const std::pair<const char *, int> cases[] = {
        {"uint16", 0}, {"INT16", 1}, {"word", 2}, {"Float", 3}, {"int32", 4}, {"uint32", 5},  {"digital", 6},
        {"0", 0},      {"6", 6},     {"7", -1},   {"-1", -1},   {"0x3", -1},  {"double", -1}, {"", -1},
    };
    for (const auto &[name, code] : cases) {
        const auto type = dataTypeFromName(name);
        if (code < 0) {
            EXPECT_FALSE(type.has_value()) << name;
        } else {
            EXPECT_EQ(type, std::optional<std::uint8_t>(static_cast<std::uint8_t>(code))) << name;
        }
    }
    EXPECT_EQ(dataTypeName(3), "float");
    // A code without a name still gives a printable text, built from the number.
    EXPECT_EQ(dataTypeName(9), "type9");
}

TEST(TagList, RefusedLinesAreNamedWithFileAndLineAndTheRestIsKept) {
    // Limits are tested one step outside: 0 and 100 for the driver number, 16385 for count, 164
    // characters for a name and 156 for an address. With a repeated option the second one is
    // named. The literal with \x01 is split in two because a hex escape takes every hex digit that
    // follows, and would swallow the 0100 of the address.
    const std::pair<std::string, std::string> cases[] = {
        {"Level 1 001R0100", "expected: NAME DRIVER ADDRESS TYPE [count=N] [interval=MS] [nosample]"},
        {"Level 0 001R0100 int32", "driver number '0' is not a number from 1 to 99"},
        {"Level 100 001R0100 int32", "driver number '100' is not a number from 1 to 99"},
        {"Level +1 001R0100 int32", "driver number '+1' is not a number from 1 to 99"},
        {"Level 1 001R0100 double",
         "unknown data type 'double' (uint16, int16, word, float, int32, uint32, digital or 0-6)"},
        {"Level 1 001R0100 int32 count=0", "count must be a number from 1 to 16384: 'count=0'"},
        {"Level 1 001R0100 int32 count=16385", "count must be a number from 1 to 16384: 'count=16385'"},
        {"Level 1 001R0100 int32 count=2 count=3",
         "unknown or repeated option 'count=3' (count=N, interval=MS, nosample)"},
        {"Level 1 001R0100 int32 fast", "unknown or repeated option 'fast' (count=N, interval=MS, nosample)"},
        {"Level 1 001R0100 int32 interval=0",
         "interval must be a number of milliseconds from 1 to 86400000: 'interval=0'"},
        {"Level 1 001R0100 int32 interval=1s",
         "interval must be a number of milliseconds from 1 to 86400000: 'interval=1s'"},
        {"Level 1 001R0100 int32 interval=5 interval=6",
         "unknown or repeated option 'interval=6' (count=N, interval=MS, nosample)"},
        {"Level 1 001R\x01"
         "0100 int32",
         "control character SOH (0x01) in a tag line"},
        {std::string(164, 'N') + " 1 001R0100 int32", "tag name longer than 163 characters"},
        {"Level 1 " + std::string(156, '0') + " int32", "address longer than 155 characters"},
    };
    for (const auto &[line, message] : cases) {
        const TagList list = parseTagList("Good 1 001R0001 int32\n" + line + "\nAlsoGood 1 001R0002 int32\n", "t.txt");
        EXPECT_THAT(list.errors, ElementsAre("t.txt:2: " + message)) << line;
        ASSERT_EQ(list.tags.size(), 2u) << line;
        EXPECT_EQ(list.tags[1].name, "AlsoGood");
    }
}

TEST(TagList, SecondTagOfTheSameNameIsRefused) {
    const TagList list = parseTagList("A 1 001R0001 int32\nA 1 001R0002 int32\n", "t.txt");
    EXPECT_THAT(list.errors, ElementsAre("t.txt:2: tag 'A' is already defined on line 1"));
    ASSERT_EQ(list.tags.size(), 1u);
    EXPECT_EQ(list.tags[0].address, "001R0001");
}

TEST(Text, IntegersInDecimalAndHexWithinLimits) {
    EXPECT_EQ(parseInteger("42", 0, 100), 42);
    EXPECT_EQ(parseInteger("-42", -100, 100), -42);
    EXPECT_EQ(parseInteger("+7", 0, 10), 7);
    EXPECT_EQ(parseInteger("0xFFFFFFFF", 0, UINT32_MAX), 0xFFFFFFFFLL);
    // The digits alone are one more than INT64_MAX, so a parser that reads them as a positive
    // number and negates afterwards would overflow.
    EXPECT_EQ(parseInteger("-9223372036854775808", INT64_MIN, 0), INT64_MIN);
    // "101" is well formed but above the limit of 100, and the twenty nines do not fit in 64 bits.
    // Blanks on either side are refused, not skipped.
    for (const char *bad : {"", "-", "0x", "12a", " 1", "1 ", "101", "99999999999999999999", "1.5"}) {
        EXPECT_FALSE(parseInteger(bad, -100, 100).has_value()) << bad;
    }
    EXPECT_EQ(parseNumber("2.5e1"), 25.0);
    // The C library's strtod would take nan, inf, 0x10 and the leading blank, and turn 1e999 into
    // infinity, so parseNumber has to be stricter than that.
    for (const char *bad : {"", "nan", "inf", "0x10", "1e999", "1,5", " 1"}) {
        EXPECT_FALSE(parseNumber(bad).has_value()) << bad;
    }
}

} // namespace
} // namespace kdxhost
