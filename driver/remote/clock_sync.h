// Setting a controller's clock from the PC (the XCLOCK tag): block write runs it, after its
// usual connection check, and returns the result.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// The error class of the clock write: 0, 1 or 2.
std::uint16_t ClockSync(CTvxDrv &driver, KdxBlockRecord &record);

} // namespace kdx
