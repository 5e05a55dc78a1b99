// Numbers in address texts, read the way a formatted-input conversion of a given field width
// reads them ("%04u", "%02d"): leading white space is skipped, then an optional sign and at
// least one digit, together at most `width` characters. Reading never passes the end of the
// text it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kdx {

// The number that starts at `position` of `text`, with its sign; nothing when no digit stands
// there (also when `position` is at or past the end).
std::optional<std::int32_t> readNumberField(std::string_view text, std::size_t position, int width);

// The same number as an unsigned conversion stores it: a negative number wraps around.
inline std::optional<std::uint32_t> readUnsignedField(std::string_view text, std::size_t position, int width) {
    const std::optional<std::int32_t> value = readNumberField(text, position, width);
    if (!value) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(*value);
}

} // namespace kdx
