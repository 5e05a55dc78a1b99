/*
 * Checks the function that writes text with its control characters escaped into a caller's buffer.
 * One test runs a table through a buffer sized for 16 input bytes and compares both the text and
 * the returned length; the other uses buffers too small for the whole result.
 */
#include "driver/core/log_escape.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(DriverCoreLogEscape, ControlCharactersAreEscapedAndEverythingElseStays) {
    const struct {
        // Held as std::string so the zero byte in "x\0y" counts as text.
        std::string text;
        const char *escaped;
    } kCases[] = {
        {"C:\\Vekt\\Dll 1.4", "C:\\Vekt\\Dll 1.4"}, // a Windows path keeps its backslashes
        {"a\nb\rc\td", "a\\nb\\rc\\td"},
        {std::string("x\0y", 3), "x\\x00y"},
        {"\x01\x1b[31m\x1f\x7f", "\\x01\\x1B[31m\\x1F\\x7F"},
        {" ~\x80\xff", " ~\x80\xff"}, // bytes above 127 (UTF-8) are not control characters
        {"", ""},
    };
    for (const auto &c : kCases) {
        char out[kdx::escapedSize(16)];
        ASSERT_LE(c.text.size(), 16u);
        EXPECT_EQ(kdx::escapeControlCharacters(c.text, out, sizeof out), std::strlen(c.escaped));
        EXPECT_STREQ(out, c.escaped);
    }
}

TEST(DriverCoreLogEscape, ATooSmallBufferCutsBetweenEscapes) {
    char out[6];
    // 'a', 'b', the two-character "\n" and 'c' take five places and the terminator the sixth, so
    // 'd' is dropped.
    EXPECT_EQ(kdx::escapeControlCharacters("ab\ncd", out, sizeof out), 5u);
    EXPECT_STREQ(out, "ab\\nc");
    EXPECT_EQ(kdx::escapeControlCharacters("abc\x01", out, sizeof out), 3u); // "\x01" would not fit
    EXPECT_STREQ(out, "abc");
    char one[1];
    EXPECT_EQ(kdx::escapeControlCharacters("abc", one, sizeof one), 0u);
    EXPECT_STREQ(one, "");
}

} // namespace
