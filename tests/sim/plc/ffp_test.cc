// The controller's floating-point format: exact conversions, rounding, range codes, texts.
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>

#include "plc_fixture.h"

namespace plctest {
namespace {

// Turns texts into words and words into texts through the library, checking the code or status on
// the way, so tests can compare plain values.
class FfpTest : public PlcTest {
protected:
    std::uint32_t fromText(const char *text, std::int32_t expectedCode) {
        // Starts at -1, which none of the expected codes uses, so a call that forgets to set the
        // code is noticed.
        std::int32_t code = -1;
        const std::uint32_t ffp = api_->aToFfp(text, &code);
        EXPECT_EQ(code, expectedCode) << text;
        return ffp;
    }
    std::string toText(std::uint32_t ffp) {
        char text[32];
        // The x filling means the terminating zero has to come from the call and not from an
        // already empty buffer.
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(api_->ffpToA(ffp, text), TMX_OK) << std::hex << ffp;
        return text;
    }
};

// A valid word from 32 random bits: mantissa bit 31 set; a positive exponent of 0 would give a
// zero low byte.
std::uint32_t validWord(std::uint32_t bits) {
    // Bit 31 is the top of the mantissa, which has to be set in every word except plain zero.
    std::uint32_t word = bits | 0x80000000u;
    // A low byte of 0 is a positive sign with exponent 0, which is invalid: 0x92345600 becomes
    // 0x92345601. A low byte of 0x80 has the sign set and may stay.
    if ((word & 0xFFu) == 0) word |= 1u;
    return word;
}

// A word with its exact float and its text. The mantissa is a fraction in the top 24 bits, bit 7
// is the sign and the low 7 bits are the exponent plus 64. For 0xC8000047 that is 0.78125 * 2^7 =
// 100.
struct Known {
    std::uint32_t ffp;
    float value;
    const char *text;
};
// The last three rows are the limits: the largest value, 2^63 - 2^39, the smallest positive one,
// 2^-64, and the negative one nearest zero, -2^-65, which goes one exponent lower.
const Known kKnown[] = {
    {0x00000000, 0.0f, "0"},
    {0x80000041, 1.0f, "1"},
    {0xC0000041, 1.5f, "1.5"},
    {0xC00000C1, -1.5f, "-1.5"},
    {0x80000040, 0.5f, "0.5"},
    {0xC8000047, 100.0f, "100"},
    {0xCCCCCD3D, 0.1f, "0.1"},
    {0xC90FDB42, 3.14159265358979f, "3.1415927"},
    {0xFFFFFF7F, 9223371487098961920.0f, "9.2233715e+18"},
    {0x80000001, 5.42101086242752217e-20f, "5.421011e-20"},
    {0x80000080, -2.71050543121376108e-20f, "-2.7105054e-20"},
};

TEST_F(FfpTest, KnownPatternsConvertExactly) {
    for (const Known &k : kKnown) {
        SCOPED_TRACE(k.text);
        // Compares bit patterns, so a wrong last bit or a negative zero is not hidden by float
        // comparison.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(api_->ffpToIeee(k.ffp)), std::bit_cast<std::uint32_t>(k.value));
        EXPECT_EQ(fromText(k.text, 0), k.ffp);
        EXPECT_EQ(toText(k.ffp), k.text);
    }
    // Long decimal forms round to the same words.
    EXPECT_EQ(fromText("3.14159265358979", 0), 0xC90FDB42u);
    EXPECT_EQ(fromText("0.1000000000000000055511151231257827", 0), 0xCCCCCD3Du);
    EXPECT_EQ(fromText("9223371487098961920", 0), 0xFFFFFF7Fu);
    EXPECT_EQ(fromText("1.000000E+02", 0), 0xC8000047u); // as "%E" writes it
}

TEST_F(FfpTest, TextsRoundToTheNearestMantissa) {
    // Half-way between 1 and the next value (1 + 2^-23): ties go to the even mantissa.
    EXPECT_EQ(fromText("1.000000059604644775390625", 0), 0x80000041u);
    EXPECT_EQ(fromText("1.0000000596046448", 0), 0x80000141u);         // just above the tie
    EXPECT_EQ(fromText("1.000000178813934326171875", 0), 0x80000241u); // 1 + 3 * 2^-24: ties up to even
    // The format has no negative zero; the sign is dropped and the code is still 0.
    EXPECT_EQ(fromText("-0", 0), 0u);
    EXPECT_EQ(fromText("  +1.5  ", 0), 0xC0000041u);
}

TEST_F(FfpTest, RangeAndFormatCodes) {
    // Code 1 means too large and gives the largest value of the same sign, 2 means too small and
    // gives 0, 3 means the text is not a number.
    struct Case {
        const char *text;
        std::uint32_t ffp;
        std::int32_t code;
    };
    // 9.2233718e18 is under 2^63 but past the half-way point above the largest word, so it rounds
    // out of range. 5.4e-20 lies just below the smallest positive value, about 5.421e-20. Infinity
    // counts as too large, while nan is no number.
    const Case cases[] = {
        {"1e19", 0xFFFFFF7F, 1},
        {"-1e19", 0xFFFFFFFF, 1},
        {"9.2233718e18", 0xFFFFFF7F, 1},
        {"1e400", 0xFFFFFF7F, 1},
        {"-1e400", 0xFFFFFFFF, 1},
        {"inf", 0xFFFFFF7F, 1},
        {"1e-20", 0, 2},
        {"-1e-20", 0, 2},
        {"5.4e-20", 0, 2},
        {"1e-400", 0, 2},
        {"0.0000000000000000000000000000000000000000000001", 0, 2},
        {"abc", 0, 3},
        {"", 0, 3},
        {"1.5x", 0, 3},
        {"1,5", 0, 3},
        {"nan", 0, 3},
        {"+-1", 0, 3},
        {"0x10", 0, 3},
        {"  ", 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fromText(c.text, c.code), c.ffp);
    }
    std::int32_t code = -1;
    EXPECT_EQ(api_->aToFfp(nullptr, &code), 0u);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(api_->aToFfp("2.5", nullptr), 0xA0000042u); // the code is optional
}

TEST_F(FfpTest, InvalidWordsAreMarked) {
    // The first three lack the top mantissa bit, the last two have it but a low byte of 0. The
    // all-zero word is not in the list because it is a valid 0.
    for (const std::uint32_t word : {0x00000041u, 0x7FFFFF41u, 0x00000001u, 0x80000000u, 0xFFFFFF00u}) {
        SCOPED_TRACE(testing::Message() << std::hex << word);
        EXPECT_TRUE(std::isnan(api_->ffpToIeee(word)));
        char text[32];
        std::memset(text, 'x', sizeof text);
        EXPECT_EQ(api_->ffpToA(word, text), TMX_BADPARM);
        EXPECT_STREQ(text, "?");
    }
    EXPECT_EQ(api_->ffpToA(0x80000041u, nullptr), TMX_BADPARM);
}

TEST_F(FfpTest, RandomValidWordsRoundTrip) {
    // A fixed seed gives the same words in every run, so a failure can be repeated.
    std::mt19937 random(20240506);
    for (int k = 0; k < 20000; ++k) {
        const std::uint32_t word = validWord(static_cast<std::uint32_t>(random()));
        SCOPED_TRACE(testing::Message() << std::hex << word);
        const float value = api_->ffpToIeee(word);
        // The IEEE pattern is the documented rearrangement of the fields.
        const std::uint32_t expected = (word >> 7 & 1u) << 31 | ((word & 0x7Fu) + 62u) << 23 | (word >> 8 & 0x7FFFFFu);
        ASSERT_EQ(std::bit_cast<std::uint32_t>(value), expected);
        char text[32];
        ASSERT_EQ(api_->ffpToA(word, text), TMX_OK);
        std::int32_t code = -1;
        ASSERT_EQ(api_->aToFfp(text, &code), word) << text;
        ASSERT_EQ(code, 0);
        // A reader that scans the text as a float gets the same value.
        float scanned = 0;
        ASSERT_EQ(std::sscanf(text, "%f", &scanned), 1);
        ASSERT_EQ(scanned, value);
    }
}

TEST_F(FfpTest, RandomFloatsInRangeConvertWithoutLoss) {
    std::mt19937 random(7);
    // With a mantissa from 1 up to 2, exponents -64 to 62 cover 2^-64 up to just under 2^63, the
    // range both signs can hold.
    std::uniform_int_distribution<int> exponent(-64, 62);
    std::uniform_real_distribution<float> mantissa(1.0f, 2.0f);
    for (int k = 0; k < 20000; ++k) {
        const float value = std::ldexp(mantissa(random), exponent(random)) * (random() % 2 ? -1.0f : 1.0f);
        char text[64];
        // Nine significant digits are enough to identify any float, so an exact comparison is fair
        // after the trip through text.
        std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
        std::int32_t code = -1;
        const std::uint32_t word = api_->aToFfp(text, &code);
        ASSERT_EQ(code, 0) << text;
        ASSERT_EQ(api_->ffpToIeee(word), value) << text;
    }
}

} // namespace
} // namespace plctest
