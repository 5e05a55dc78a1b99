// Reading a controller's time-stamp buffer (the XR tag): block read runs it, after its usual
// connection check, and returns the result; the tag's own value is not set.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// The error class: 0, 1 or 2. Host thread (a block read); a hang-up it needs runs on a modem
// thread.
std::uint16_t ReadTimeStamps(CTvxDrv &driver, KdxBlockRecord &record);

} // namespace kdx
