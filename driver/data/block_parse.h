// The host's block check (command 4): a block's first tag is parsed as an address with the
// data type tests relaxed, then its element count is held to the resource's limit.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// 0 when the block is accepted (record.tag filled as ParseAddress fills it), else 1 or the
// parser's failure result.
std::uint16_t BlockParse(CTvxDrv &driver, KdxAddressRecord &record);

} // namespace kdx
