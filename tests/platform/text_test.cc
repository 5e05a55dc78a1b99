/*
 * Checks bounded string copying at and around the exact fit, and case-insensitive comparison
 * limited to ASCII letters.
 */
#include "platform/text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(PlatformCopyBounded, CutsAndTerminates) {
    // TMX_COM has 7 characters: size 8 just holds it with its terminator, 7 cuts it to 6, and 1
    // leaves only the terminator.
    struct Case {
        std::size_t size;
        std::string expected;
    } cases[] = {{16, "TMX_COM"}, {8, "TMX_COM"}, {7, "TMX_CO"}, {1, ""}};
    for (const Case &c : cases) {
        char buffer[20];
        std::memset(buffer, 'X', sizeof buffer);
        EXPECT_EQ(platform::copyBounded(buffer, c.size, "TMX_COM"), c.expected.size());
        EXPECT_EQ(std::string(buffer), c.expected);
        // The byte just past the given size must keep its filler.
        EXPECT_EQ(buffer[c.size], 'X');
    }
    char untouched = 'X';
    EXPECT_EQ(platform::copyBounded(&untouched, 0, "abc"), 0u);
    EXPECT_EQ(untouched, 'X');
    EXPECT_EQ(platform::copyBounded(nullptr, 10, "abc"), 0u);
}

TEST(PlatformEqualsIgnoreCase, AsciiOnly) {
    EXPECT_TRUE(platform::equalsIgnoreCase("Ch001", "CH001"));
    EXPECT_TRUE(platform::equalsIgnoreCase("", ""));
    EXPECT_FALSE(platform::equalsIgnoreCase("Ch001", "Ch0010"));
    EXPECT_FALSE(platform::equalsIgnoreCase("[", "{")); // differ by the case bit, not letters
    EXPECT_FALSE(platform::equalsIgnoreCase("\xC4", "\xE4"));
}

} // namespace
