// The seam between the data path and the remote stations, declared below both: block read and
// write hand the tags that are not controller data to these (time-stamp reads, clock sync, the
// modem command tags), and a recovery error on a modem channel hangs the modem up through
// them. The remote stations implement them; the data path knows them only from here.
#pragma once

#include <cstdint>

#include "driver/core/driver_context.h"
#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// An XR tag read, after block read's usual connection check: empties the controller's
// time-stamp ring into the record gates; the tag's own value is not set. The error class: 0, 1
// or 2. Host thread (a block read); a hang-up it needs runs on a modem thread.
std::uint16_t ReadTimeStamps(CTvxDrv &driver, KdxBlockRecord &record);

// An XCLOCK tag write, after block write's usual connection check: sets the controller's clock
// from the PC. The error class of the clock write: 0, 1 or 2. Host thread (a block write).
std::uint16_t ClockSync(CTvxDrv &driver, KdxBlockRecord &record);

// A write to a modem command tag (M), handed over before any connection check: CONNECT dials,
// SAMPLE dials and switches sampling on, DISCONNECT hangs up. 0 done, 1 refused or failed.
// Host thread (a block write); dials run on modem threads.
std::uint16_t ModemCommand(CTvxDrv &driver, KdxBlockRecord &record);

// A recovery error met on modem channel `channel`: hangs the modem up on the calling thread
// (sampling off first), ending idle and not connected whatever the hang-up answered. Any
// thread.
void HangUpAfterRecoveryError(DriverContext &context, int channel);

} // namespace kdx
