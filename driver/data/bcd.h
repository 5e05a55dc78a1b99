// Packed BCD values of Z registers. A 32-bit element's bytes in memory are b0 (first) to b3;
// its decimal digits are their 4-bit halves, low half first, and bit 7 of b3 is the sign.
#pragma once

#include <cstdint>
#include <cstring>

namespace kdx {

// Encoding takes values below this; larger ones have no four-digit form.
inline constexpr std::uint32_t kBcdEncodeLimit = 10000;

// b0 low + 10 b0 high + ... + 100000 b2 high, negated when bit 7 of b3 is set. Halves above 9
// count with their value; the rest of b3 is ignored.
inline std::int32_t decodeBcd(std::uint32_t element) {
    unsigned char bytes[4];
    std::memcpy(bytes, &element, sizeof bytes);
    std::int32_t value = 0;
    std::int32_t weight = 1;
    for (int i = 0; i < 3; ++i) {
        value += (bytes[i] & 0x0F) * weight;
        value += (bytes[i] >> 4) * weight * 10;
        weight *= 100;
    }
    return (bytes[3] & 0x80) != 0 ? -value : value;
}

// The element whose decode is `value` (below kBcdEncodeLimit): d1 d0 in b0, d3 d2 in b1, b2 and
// b3 zero.
inline std::uint32_t encodeBcd(std::uint32_t value) {
    const unsigned char bytes[4] = {
        static_cast<unsigned char>((value / 10 % 10) << 4 | value % 10),
        static_cast<unsigned char>((value / 1000 % 10) << 4 | value / 100 % 10),
        0,
        0,
    };
    std::uint32_t element = 0;
    std::memcpy(&element, bytes, sizeof element);
    return element;
}

} // namespace kdx
