/*
 * Converts FFP words to single-precision values and to text, and decimal text to FFP words. Text
 * is parsed twice: as a double to sort out syntax, zero and gross range errors, then as a single
 * to get the rounded mantissa, whose bits are rearranged into the FFP word. The way back goes
 * through ffpToFloat, which is exact, so the shortest text of the single also identifies the FFP
 * word. Values out of range become the largest magnitude or 0, with the result code telling which.
 */
#include "sim/plc/ffp.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <system_error>

#include "platform/text.h"

namespace vektdll {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The power of ten of the leading significant digit of a decimal text, for numbers that a double
// cannot hold: its sign tells overflow from underflow. Saturates far beyond any double.
long decimalMagnitude(const char *p, const char *end) {
    constexpr long kLimit = 1000000000L;
    if (p < end && (*p == '-' || *p == '+')) ++p;
    long integerDigits = 0;
    bool significant = false;
    for (; p < end && *p >= '0' && *p <= '9'; ++p) {
        if (*p != '0') significant = true;
        // Leading zeros are not counted: "00123" has three integer digits and so magnitude 2.
        if (significant && integerDigits < kLimit) ++integerDigits;
    }
    long magnitude = integerDigits - 1;
    if (p < end && *p == '.') {
        ++p;
        long zeros = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (!significant) {
                if (*p == '0') {
                    if (zeros < kLimit) ++zeros;
                } else {
                    significant = true;
                    // In "0.001" two zeros precede the first significant digit, which gives -3.
                    magnitude = -(zeros + 1);
                }
            }
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negative = false;
        if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
        long exponent = 0;
        for (; p < end && *p >= '0' && *p <= '9'; ++p) {
            if (exponent < kLimit) exponent = exponent * 10 + (*p - '0');
        }
        // The written exponent shifts the magnitude: "0.001e400" gives -3 + 400 = 397, an
        // overflow.
        magnitude += negative ? -exponent : exponent;
    }
    return magnitude;
}

std::uint32_t overflowed(bool negative, FfpResult &result) {
    result = kFfpOverflow;
    // Setting bit 7 turns the largest value into its negative, 0xFFFFFFFF.
    return negative ? (kFfpLargest | 0x80u) : kFfpLargest;
}

std::uint32_t underflowed(FfpResult &result) {
    result = kFfpUnderflow;
    return 0;
}

} // namespace

bool ffpIsValid(std::uint32_t ffp) {
    if (ffp == 0) return true;
    if ((ffp & 0x80000000u) == 0) return false;
    return (ffp & 0xFFu) != 0;
}

float ffpToFloat(std::uint32_t ffp) {
    if (ffp == 0) return 0.0f;
    if (!ffpIsValid(ffp)) return std::numeric_limits<float>::quiet_NaN();
    const std::uint32_t sign = (ffp >> 7) & 1u;
    const std::uint32_t exponent = ffp & 0x7Fu;
    const std::uint32_t mantissa = ffp >> 8;
    // FFP reads its mantissa as a fraction from one half up to 1 with excess 64, IEEE as 1 up to 2
    // with excess 127, so the exponents differ by 127 - 64 - 1 = 62. For 1.0, the word 0x80000041
    // has exponent 65, which becomes 127, and the result is 0x3F800000. The leading mantissa bit
    // is masked off because IEEE implies it. Exponents 0 to 127 map to 62 to 189, all normal
    // numbers.
    return std::bit_cast<float>(sign << 31 | (exponent + 62u) << 23 | (mantissa & 0x7FFFFFu));
}

std::uint32_t textToFfp(const char *text, FfpResult &result) {
    // Invalid is the answer until a later step proves otherwise, so the early returns need not set
    // it.
    result = kFfpInvalid;
    if (text == nullptr) return 0;
    const char *begin = text;
    const char *end = text + std::strlen(text);
    while (begin < end && isBlank(*begin)) ++begin;
    while (end > begin && isBlank(end[-1])) --end;
    // from_chars takes no '+'; a sign after it ("+-1") stays invalid.
    if (begin < end && *begin == '+' && end - begin > 1 && begin[1] != '-') ++begin;
    if (begin == end) return 0;

    double wide = 0;
    const auto [wideEnd, wideError] = std::from_chars(begin, end, wide);
    if (wideError == std::errc::invalid_argument || wideEnd != end) return 0;
    const bool negative = *begin == '-';
    if (wideError == std::errc::result_out_of_range) {
        // The parse reports only that the number is out of range, not in which direction, so the
        // text itself is examined: "1e400" overflows and "1e-400" underflows.
        return decimalMagnitude(begin, end) > 0 ? overflowed(negative, result) : underflowed(result);
    }
    // from_chars also accepts "nan" and "inf". The first has no FFP value and stays invalid, the
    // second counts as an overflow.
    if (std::isnan(wide)) return 0;
    if (std::isinf(wide)) return overflowed(negative, result);
    if (wide == 0) {
        result = kFfpOk;
        return 0; // FFP has no -0
    }

    // A single has the same 24-bit mantissa, so its correctly rounded parse is the FFP rounding.
    float narrow = 0;
    // The text is parsed again instead of narrowing the double, because rounding twice can miss
    // the nearest value.
    const auto [narrowEnd, narrowError] = std::from_chars(begin, end, narrow);
    if (narrowError == std::errc::result_out_of_range || narrowEnd != end) {
        // The single's range is wider than FFP's at both ends, so a number outside it is outside
        // FFP too. The double, which did hold the number, tells the direction.
        return std::fabs(wide) > 1.0 ? overflowed(negative, result) : underflowed(result);
    }
    if (std::isinf(narrow)) return overflowed(negative, result);
    const std::uint32_t bits = std::bit_cast<std::uint32_t>(narrow);
    const std::int32_t biased = static_cast<std::int32_t>((bits >> 23) & 0xFFu);
    if (biased == 0) return underflowed(result); // zero or subnormal: far below 2^-65
    // The reverse of the shift in ffpToFloat: 1.0 has biased exponent 127 and gets 65. From 2^63
    // upwards the result is 128 or more, which seven bits cannot hold.
    const std::int32_t exponent = biased - 62;
    if (exponent > 127) return overflowed(negative, result);
    // Exponent 0 with a clear sign would make a zero low byte, which is not a valid word.
    if (exponent < (negative ? 0 : 1)) return underflowed(result);
    const std::uint32_t mantissa = (bits & 0x7FFFFFu) | 0x800000u;
    result = kFfpOk;
    // For -1 the parts are 0x80000000, 0x80 and 0x41, together 0x800000C1.
    return mantissa << 8 | (negative ? 0x80u : 0u) | static_cast<std::uint32_t>(exponent);
}

bool ffpToText(std::uint32_t ffp, char *text, std::size_t size) {
    if (text == nullptr || size == 0) return false;
    if (!ffpIsValid(ffp)) {
        platform::copyBounded(text, size, "?");
        return false;
    }
    char buffer[64];
    // to_chars without a format picks the shortest text that reads back as the same single. It
    // writes no terminator, so the length is passed on below.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer - 1, ffpToFloat(ffp));
    if (error != std::errc()) {
        platform::copyBounded(text, size, "?");
        return false;
    }
    platform::copyBounded(text, size, std::string_view(buffer, static_cast<std::size_t>(end - buffer)));
    return true;
}

} // namespace vektdll
