// Block writes (commands 7 and 10): the host's values converted into the controller's form and
// written through the access operations. A bit or a single clock field is written by reading
// the whole element or clock first. Modem tags go to ModemCommand, the clock-sync tag to
// ClockSync; status, display and input tags are refused.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// Work space for the converted writes (E, Z; F, O): more than a block may have.
inline constexpr std::uint32_t kWriteWorkElements = 3000;

// 0 on success; else 1, the error class 2, the result of the on-demand connect, or the result
// of ModemCommand or ClockSync. Host thread.
std::uint16_t DoBlockWrite(CTvxDrv &driver, KdxBlockRecord &record);

} // namespace kdx
