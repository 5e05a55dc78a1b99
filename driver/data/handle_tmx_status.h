// Turning a controller status code into the error class an operation reports, by the one status
// table; a recovery error on a modem channel hangs the modem up before the class is returned.
#pragma once

#include <cstdint>

#include "driver/core/driver_context.h"
#include "schema/status_table.h"

namespace kdx {

// The class of `status` on `channel` (its record gives the modem setting and the station for
// the lines). Runs the hang-up on the calling thread when it is due. Any thread.
std::uint16_t HandleTmxStatus(DriverContext &context, std::int32_t status, int channel);

} // namespace kdx
