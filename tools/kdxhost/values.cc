/*
 * Converts between value texts, the packed words of a host request buffer and display text. The
 * tag's letter decides whether block elements take two or four bytes, while the host data type
 * decides how a text is parsed and where a single value sits. encodeValues writes the layout that
 * rawElements reads back, so a change to one must be matched in the other. formatValue stands
 * apart and works on a value that is already numeric.
 */
#include "tools/kdxhost/values.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "schema/address_vocabulary.h"
#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

char letterOf(const TagAddress &tag) { return kdx::address::letterOf(tag.kind); }

// Indexes the buffer in 16-bit steps, so half 1 is bytes 2-3 of the first word. There is no bounds
// check: halfIndex must stay below twice the word count. memcpy avoids reading or writing the
// words through a pointer of another type.
void putHalf(std::vector<std::uint32_t> &buffer, std::size_t halfIndex, std::uint16_t value) {
    auto *bytes = reinterpret_cast<unsigned char *>(buffer.data());
    std::memcpy(bytes + 2 * halfIndex, &value, sizeof value);
}

std::uint16_t getHalf(const std::vector<std::uint32_t> &buffer, std::size_t halfIndex) {
    std::uint16_t value = 0;
    std::memcpy(&value, reinterpret_cast<const unsigned char *>(buffer.data()) + 2 * halfIndex, sizeof value);
    return value;
}

// The 32-bit pattern of one text of a data type, or nothing.
std::optional<std::uint32_t> wordOf(std::uint8_t dataType, const std::string &text) {
    if (dataType == KDX_TYPE_FLOAT) {
        const auto number = parseNumber(text);
        if (!number) return std::nullopt;
        const float single = static_cast<float>(*number);
        // A finite double can still be too large for a float, as "1e39" is, so the narrowed value
        // is tested again.
        if (!std::isfinite(single)) return std::nullopt;
        std::uint32_t bits = 0;
        std::memcpy(&bits, &single, sizeof bits);
        return bits;
    }
    if (isSixteenBitType(dataType)) {
        // The range covers signed and unsigned spellings of the same bits: "-1" and "65535" both
        // give 0xFFFF. The uint16_t cast below keeps the sign from spreading into the upper half.
        const auto value = parseInteger(text, -32768, 65535);
        if (!value) return std::nullopt;
        return static_cast<std::uint32_t>(static_cast<std::uint16_t>(*value));
    }
    const auto value = parseInteger(text, INT32_MIN, UINT32_MAX);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

} // namespace

bool isSixteenBitType(std::uint8_t dataType) { return dataType <= 2 || dataType == KDX_TYPE_DIGITAL; }

bool hasSixteenBitElements(const TagAddress &tag) {
    const char letter = letterOf(tag);
    return letter == 'I' || letter == 'O' || letter == 'F' || letter == 'K';
}

std::vector<std::uint32_t> valueBuffer(std::uint32_t count) {
    // At least one word is allocated, so buffer[0] exists even for a count of 0. One word per
    // element is twice what a 16-bit block needs; its remaining words stay zero.
    return std::vector<std::uint32_t>(count == 0 ? 1 : count, 0);
}

std::vector<std::uint32_t> rawElements(const TagAddress &tag, std::uint32_t count,
                                       const std::vector<std::uint32_t> &buffer) {
    std::vector<std::uint32_t> raw;
    if (buffer.empty()) return raw;
    // A single value is passed on as the whole first word, because a 16-bit one is already in
    // bytes 2-3 and needs no shift.
    if (count <= 1) {
        raw.push_back(buffer[0]);
        return raw;
    }
    const bool halves = hasSixteenBitElements(tag);
    // Stops at the end of the buffer, so the result can be shorter than count. Two halves share a
    // word: with a buffer of 2 words, a 16-bit block yields at most 4 elements.
    for (std::uint32_t k = 0; k < count && (halves ? k / 2 : k) < buffer.size(); ++k) {
        raw.push_back(halves ? static_cast<std::uint32_t>(getHalf(buffer, k)) << 16 : buffer[k]);
    }
    return raw;
}

bool encodeValues(const TagAddress &tag, std::uint8_t dataType, std::uint32_t count,
                  const std::vector<std::string> &texts, std::vector<std::uint32_t> &buffer, std::string &error) {
    const std::uint32_t elements = count == 0 ? 1 : count;
    // A count mismatch leaves the caller's buffer untouched, whereas a bad text further down
    // returns with the buffer already replaced and partly filled.
    if (texts.size() != elements) {
        error = "expected " + std::to_string(elements) + (elements == 1 ? " value" : " values") + ", got " +
                std::to_string(texts.size());
        return false;
    }
    buffer = valueBuffer(elements);
    // The tag's letter matters for real blocks only; a single value is placed by its data type.
    const bool halves = elements > 1 && hasSixteenBitElements(tag);
    for (std::uint32_t k = 0; k < elements; ++k) {
        // Elements of a 16-bit block are 16-bit whatever the host type says.
        const std::uint8_t type = halves && !isSixteenBitType(dataType) ? std::uint8_t{0} : dataType;
        const auto word = wordOf(type, texts[k]);
        if (!word) {
            error = "'" + texts[k] + "' is not a value of type " +
                    (type == KDX_TYPE_FLOAT   ? std::string("float")
                     : isSixteenBitType(type) ? std::string("16-bit (-32768 to 65535)")
                                              : std::string("32-bit"));
            return false;
        }
        if (halves) {
            putHalf(buffer, k, static_cast<std::uint16_t>(*word));
        } else if (elements == 1 && isSixteenBitType(dataType)) {
            // A lone 16-bit value goes to half 1, and bytes 0-1 stay zero from valueBuffer.
            putHalf(buffer, 1, static_cast<std::uint16_t>(*word));
        } else {
            buffer[k] = *word;
        }
    }
    return true;
}

std::string formatValue(std::uint8_t dataType, double value, bool hex) {
    char text[64];
    // The range test makes the integer casts below well defined. NaN fails the floor comparison
    // and falls through to the %.7g branch.
    if (hex && dataType != KDX_TYPE_FLOAT && std::floor(value) == value && value >= INT32_MIN && value <= UINT32_MAX) {
        // Going through int64_t first matters for negatives, since converting a negative double
        // straight to an unsigned type is undefined. Here -1 becomes 0xFFFFFFFF, and the 16-bit
        // mask cuts it to 0xFFFF.
        const auto bits = static_cast<std::uint32_t>(static_cast<std::int64_t>(value));
        if (isSixteenBitType(dataType)) {
            std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(bits & 0xFFFFu));
        } else {
            std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(bits));
        }
        return text;
    }
    // The 1e18 limit keeps the long long cast in range and also catches infinity, which equals its
    // own floor.
    if (dataType == KDX_TYPE_FLOAT || std::floor(value) != value || std::fabs(value) >= 1e18) {
        std::snprintf(text, sizeof text, "%.7g", value);
    } else {
        std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
    }
    return text;
}

} // namespace kdxhost
