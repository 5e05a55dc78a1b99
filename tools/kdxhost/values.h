// The host's value buffer of a block request (KdxBlockRecord.values) as the driver fills and
// reads it: 32-bit elements at byte 4k; 16-bit elements of I, O, F and K blocks at byte 2k; the
// value of a single tag of a 16-bit host type or of a digital tag at bytes 2-3.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kdx.h"

namespace kdxhost {

// True for the host data types whose single value lives in bytes 2-3 (0, 1, 2 and digital 6).
bool isSixteenBitType(std::uint8_t dataType);
// True when the elements of a block of this tag are 16-bit (letters I, O, F and K).
bool hasSixteenBitElements(const TagAddress &tag);

// A zeroed buffer of 32-bit words that holds `count` elements of any layout.
std::vector<std::uint32_t> valueBuffer(std::uint32_t count);

// The raw 32-bit word of each element, as the kernel's TvxCook takes it: a 16-bit element v
// becomes v << 16, where a single 16-bit value already sits.
std::vector<std::uint32_t> rawElements(const TagAddress &tag, std::uint32_t count,
                                       const std::vector<std::uint32_t> &buffer);

// Puts the texts into the buffer the way a write request carries them, one text per element
// (count texts). False with a reason when a text is not a value of the data type.
bool encodeValues(const TagAddress &tag, std::uint8_t dataType, std::uint32_t count,
                  const std::vector<std::string> &texts, std::vector<std::uint32_t> &buffer, std::string &error);

// A gate value as the host shows it: integers without a fraction, floats with 7 digits. With
// hex, a whole value of an integer type is shown as 0x and the bit pattern of the type's width
// (16 bits for the 16-bit and digital types, else 32), so -1 of an int16 is 0xFFFF.
std::string formatValue(std::uint8_t dataType, double value, bool hex = false);

} // namespace kdxhost
