// Until the remote stations are built, their tags answer 1; block read and write log the rest.
#include "driver/remote/clock_sync.h"
#include "driver/remote/modem_command.h"
#include "driver/remote/time_stamp_reader.h"

namespace kdx {

std::uint16_t ModemCommand(CTvxDrv &, KdxBlockRecord &) { return 1; }
std::uint16_t ReadTimeStamps(CTvxDrv &, KdxBlockRecord &) { return 1; }
std::uint16_t ClockSync(CTvxDrv &, KdxBlockRecord &) { return 1; }

} // namespace kdx
