// Conversions of the controller's floating-point format (Motorola FFP): mantissa in bits 31-8
// (bit 31 set in every non-zero value), sign in bit 7, excess-64 exponent in bits 6-0.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vektdll {

inline constexpr std::uint32_t kFfpLargest = 0xFFFFFF7Fu;

enum FfpResult : std::int32_t {
    kFfpOk = 0,
    kFfpOverflow = 1,  // the largest value (with the text's sign) is answered
    kFfpUnderflow = 2, // 0 is answered
    kFfpInvalid = 3,   // 0 is answered
};

// Non-zero with bit 31 clear, or a non-zero mantissa with a zero low byte.
bool ffpIsValid(std::uint32_t ffp);

// The exact single-precision value; a quiet NaN for an invalid word.
float ffpToFloat(std::uint32_t ffp);

// A decimal text rounded to the nearest FFP value (ties to even). Leading and trailing blanks
// and a leading '+' are accepted; anything else around the number makes it invalid.
std::uint32_t textToFfp(const char *text, FfpResult &result);

// The shortest decimal text that reads back as the same FFP value; "?" for an invalid word.
// `text` receives at most size - 1 characters and a terminating zero. Returns false for an
// invalid word.
bool ffpToText(std::uint32_t ffp, char *text, std::size_t size);

} // namespace vektdll
