#include "driver/core/log_escape.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(DriverCoreLogEscape, ControlCharactersAreEscapedAndEverythingElseStays) {
    const struct {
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
        EXPECT_EQ(kdx::escapeControlCharacters(c.text), c.escaped);
        EXPECT_EQ(kdx::hasControlCharacters(c.text), c.text != c.escaped);
    }
}

} // namespace
