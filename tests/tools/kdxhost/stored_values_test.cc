/*
 * Runs storedDifferently over a table of writes and compares the reason it returns with the
 * expected wording. Each row gets its address from tagOf and its float conversion from the stub
 * ffp, and a missing reason is read as an empty text, so one comparison covers both outcomes.
 */
#include "tools/kdxhost/stored_values.h"

#include <gtest/gtest.h>

namespace kdxhost {
namespace {

// Value-initialises the address, so the fields not set here are zero and the rows differ only in
// letter, host type and values.
TagAddress tagOf(char letter) {
    TagAddress tag{};
    tag.channel = 1;
    tag.kind = letter;
    return tag;
}

// A stand-in for the library's conversion: the format's range, |v| below 2^63.
std::optional<std::uint32_t> ffp(const std::string &text) {
    // std::stod throws on text that is no number, so a row that reaches this conversion needs
    // numeric text.
    const double value = std::stod(text);
    // 2^63 is about 9.22e18, so the bound lies just inside it: 1e19 gives nothing, while -2.5e18
    // passes.
    if (value > 9.2e18 || value < -9.2e18) return std::nullopt;
    return 1u;
}

TEST(StoredValues, WritesTheDriverWouldStoreDifferentlyAreNamed) {
    struct Case {
        char letter;
        std::uint8_t type;
        std::vector<std::string> values;
        const char *reason; // empty: stored as written
    };
    // Where a row has several values the offending one stands last: in "1", "0", "5" the two good
    // values must not end the check before '5' is seen. The digital type decides the wording even
    // for letters B and O; an F tag of another type gets the text for flags and outputs.
    const Case cases[] = {
        {'R', KDX_TYPE_DIGITAL, {"1"}, ""},
        {'R', KDX_TYPE_DIGITAL, {"0"}, ""},
        {'R', KDX_TYPE_DIGITAL, {"2"}, "'2' is not stored as written: the driver writes only 0 and 1 to a digital tag"},
        {'B',
         KDX_TYPE_DIGITAL,
         {"-1"},
         "'-1' is not stored as written: the driver writes only 0 and 1 to a digital tag"},
        {'F',
         KDX_TYPE_UNSIGNED16,
         {"2"},
         "'2' is not stored as written: the driver writes only 0 and 1 to flags and outputs"},
        {'O',
         KDX_TYPE_DIGITAL,
         {"1", "0", "5"},
         "'5' is not stored as written: the driver writes only 0 and 1 to a digital tag"},
        {'R', KDX_TYPE_SIGNED32, {"2"}, ""},
        {'Z', KDX_TYPE_SIGNED32, {"9999"}, ""},
        {'Z',
         KDX_TYPE_SIGNED32,
         {"0", "10000"},
         "'10000' is too big for BCD: the driver encodes 0 to 9999 and leaves a larger value unwritten"},
        {'Z',
         KDX_TYPE_SIGNED32,
         {"-1"},
         "'-1' is too big for BCD: the driver encodes 0 to 9999 and leaves a larger value unwritten"},
        {'E', KDX_TYPE_FLOAT, {"-2.5e18"}, ""},
        {'E',
         KDX_TYPE_FLOAT,
         {"1e19"},
         "'1e19' lies outside the controller's floating-point range: the driver would store a limit or 0 in its place"},
    };
    for (const Case &c : cases) {
        const auto reason = storedDifferently(tagOf(c.letter), c.type, c.values, ffp);
        EXPECT_EQ(reason.value_or(""), c.reason) << c.letter << " " << c.values.back();
    }
}

} // namespace
} // namespace kdxhost
