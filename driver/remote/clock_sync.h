// Setting a controller's clock from the PC (the XCLOCK tag): block write runs it, after its
// usual connection check, and returns the result.
#pragma once

#include <cstdint>
#include <ctime>

#include "driver/core/driver_object.h"
#include "kdx.h"
#include "tmx.h"

namespace kdx {

// The record ClockSync writes for a local time: week and day in week 0, the year of the
// century, the month from 1, the rest as they are.
ClockRecord clockRecordOf(const std::tm &local);

// The error class of the clock write: 0, 1 or 2. Host thread (a block write).
std::uint16_t ClockSync(CTvxDrv &driver, KdxBlockRecord &record);

} // namespace kdx
