// Setting a controller's clock from the PC (the XCLOCK tag): ClockSync (core/remote_handlers.h),
// which block write runs, and the record it writes.
#pragma once

#include <ctime>

#include "tmx.h"

namespace kdx {

// The record ClockSync writes for a local time: week and day in week 0, the year of the
// century, the month from 1, the rest as they are.
ClockRecord clockRecordOf(const std::tm &local);

} // namespace kdx
