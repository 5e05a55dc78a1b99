// The host's value buffer of a block read or write: 32-bit elements at byte 4k, 16-bit block
// elements of I, O, F and K tags at byte 2k, the one 16-bit value of a single tag (I, O, F, K,
// digital, status and the modem STATUS tag) at bytes 2-3. Accessed bytewise: the host's buffer
// need not be aligned for the element type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kdx.h"

namespace kdx {

inline constexpr std::size_t kSingleValueOffset = 2;

inline unsigned char *valueBytes(const KdxBlockRecord &record) { return static_cast<unsigned char *>(record.values); }

inline void put16(const KdxBlockRecord &record, std::size_t offset, std::uint16_t value) {
    std::memcpy(valueBytes(record) + offset, &value, sizeof value);
}
inline void put32(const KdxBlockRecord &record, std::size_t offset, std::uint32_t value) {
    std::memcpy(valueBytes(record) + offset, &value, sizeof value);
}
inline std::uint16_t get16(const KdxBlockRecord &record, std::size_t offset) {
    std::uint16_t value = 0;
    std::memcpy(&value, valueBytes(record) + offset, sizeof value);
    return value;
}
inline std::uint32_t get32(const KdxBlockRecord &record, std::size_t offset) {
    std::uint32_t value = 0;
    std::memcpy(&value, valueBytes(record) + offset, sizeof value);
    return value;
}

// Whether the tag is a digital one addressing a single bit of a 32-bit element: host data type
// 6 with a bit number 0 to 31 (low 16 bits).
inline bool isBitTag(const KdxBlockRecord &record) {
    const auto bit = static_cast<std::uint16_t>(record.tag.bitNumber & 0xFFFF);
    return (record.dataType & 0xFFFFu) == KDX_TYPE_DIGITAL && bit <= 31;
}
inline unsigned bitOf(const KdxBlockRecord &record) { return static_cast<unsigned>(record.tag.bitNumber & 0x1F); }

} // namespace kdx
