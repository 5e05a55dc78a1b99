/*
 * Picks a host data type from the resource letter and, for letters with a bit form, from the
 * length of the address alone; the characters after the letter are not examined.
 */
#include "tools/kdxhost/address_type.h"

#include <cctype>

#include "kdx.h"

namespace kdxhost {

std::optional<std::uint8_t> requiredDataType(std::string_view address, bool referenceMode, bool longAddressing) {
    const std::size_t channelPart = referenceMode ? 1 : 3;
    // Length without a bit suffix: 3 + 1 + 4 = 8 for 001R0100, or 9 with long addressing. Two
    // characters more make the bit form.
    const std::size_t plain = channelPart + 1 + (longAddressing ? 5 : 4);
    if (address.size() <= channelPart) return std::nullopt;
    const bool bitForm = address.size() == plain + 2;
    switch (std::toupper(static_cast<unsigned char>(address[channelPart]))) {
    case 'R':
    case 'D': return static_cast<std::uint8_t>(bitForm ? KDX_TYPE_DIGITAL : KDX_TYPE_SIGNED32);
    case 'C':
    case 'T': return static_cast<std::uint8_t>(bitForm ? KDX_TYPE_DIGITAL : KDX_TYPE_UNSIGNED32);
    // The bit form of B is seven characters longer than the plain one, 15 instead of 8, so bitForm
    // does not apply.
    case 'B': return static_cast<std::uint8_t>(address.size() == plain + 7 ? KDX_TYPE_DIGITAL : KDX_TYPE_UNSIGNED32);
    case 'Z': return static_cast<std::uint8_t>(KDX_TYPE_SIGNED32);
    case 'E': return static_cast<std::uint8_t>(KDX_TYPE_FLOAT);
    case 'I':
    case 'O':
    case 'F': return static_cast<std::uint8_t>(KDX_TYPE_DIGITAL);
    case 'K':
    case 'S':
    case 'M':
    case 'X': return static_cast<std::uint8_t>(KDX_TYPE_UNSIGNED16);
    default: return std::nullopt;
    }
}

} // namespace kdxhost
