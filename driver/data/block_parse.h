// The host's block check (command 4): a block's first tag is parsed as an address with the
// data type tests relaxed, then its element count is held to the resource's limit.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// The largest blocks by resource; blockSize compares signed, so zero and negative sizes pass.
inline constexpr std::int32_t kDataBlockLimit = 16384;  // B
inline constexpr std::int32_t kWordBlockLimit = 32;     // C, T, R, E, Z
inline constexpr std::int32_t kBitBlockLimit = 128;     // I, O, F
inline constexpr std::int32_t kClockBlockLimit = 8;     // K

// 0 when the block is accepted (record.tag filled as ParseAddress fills it), else 1 or the
// parser's failure result.
std::uint16_t BlockParse(CTvxDrv &driver, KdxAddressRecord &record);

} // namespace kdx
