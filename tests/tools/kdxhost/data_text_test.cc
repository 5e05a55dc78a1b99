#include "tools/kdxhost/data_text.h"

#include <gtest/gtest.h>

namespace kdxhost {
namespace {

// Whole milliseconds before 1970 belong to the second before, not after; leap days and the
// turn of a century come out of the calendar, not the clock.
TEST(DataText, IsoTimesInUtcWithMilliseconds) {
    const std::pair<std::int64_t, const char *> cases[] = {
        {0, "1970-01-01T00:00:00.000Z"},
        {-1, "1969-12-31T23:59:59.999Z"},
        {-1000, "1969-12-31T23:59:59.000Z"},
        {951782400000, "2000-02-29T00:00:00.000Z"},
        {1709251199999, "2024-02-29T23:59:59.999Z"},
        {1766089700123, "2025-12-18T20:28:20.123Z"},
        {4102444800000, "2100-01-01T00:00:00.000Z"},
    };
    for (const auto &[milliseconds, text] : cases) EXPECT_EQ(isoTime(milliseconds), text) << milliseconds;
}

TEST(DataText, CsvFieldsAreQuotedOnlyWhenTheyMustBe) {
    EXPECT_EQ(csvField("Level"), "Level");
    EXPECT_EQ(csvField(""), "");
    EXPECT_EQ(csvField("modem channel, sampling off"), "\"modem channel, sampling off\"");
    EXPECT_EQ(csvField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(csvField("two\nlines"), "\"two\nlines\"");
}

TEST(DataText, JsonStringsEscapeQuotesBackslashesAndControlCharacters) {
    EXPECT_EQ(jsonString("Level"), "\"Level\"");
    EXPECT_EQ(jsonString("a\"b\\c"), "\"a\\\"b\\\\c\"");
    EXPECT_EQ(jsonString("tab\there\n"), "\"tab\\there\\n\"");
    EXPECT_EQ(jsonString(std::string("\x01\x1f", 2)), "\"\\u0001\\u001f\"");
    EXPECT_EQ(jsonString("Grüße"), "\"Grüße\""); // UTF-8 passes as it is
}

} // namespace
} // namespace kdxhost
