// Writes to the modem command tags (M): CONNECT dials, SAMPLE dials and switches sampling on,
// DISCONNECT hangs up. Block write hands every write to an M tag here first, without
// connecting the channel, and returns the result unchanged.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// 0 done, 1 refused or failed. Host thread (a block write); dials run on modem threads.
std::uint16_t ModemCommand(CTvxDrv &driver, KdxBlockRecord &record);

} // namespace kdx
