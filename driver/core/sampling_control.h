// Switching the host's sampling of one channel's gates: on when a modem channel has been dialled
// for sampling, off before it is hung up. Each walk asks the host kernel for every gate it
// knows, keeps those of this driver instance on the channel, and sets their sampling flag.
// Modem thread (a dial for sampling) or host thread (a SAMPLE or DISCONNECT write).
#pragma once

#include <cstdint>

#include "driver/core/driver_context.h"

namespace kdx {

// Sets the channel's modemSample flag (4 always, 8 in monitor) on the channel's gates. Modem,
// time-stamp and status gates ('M', 'X', 'S' after the channel part) are never switched. Every
// failure costs one line and that gate only.
void EnableSampling(DriverContext &context, int channel);
// The same walk setting the "do not sample" flag.
void DisableSampling(DriverContext &context, int channel);

} // namespace kdx
