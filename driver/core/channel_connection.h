// Connecting and disconnecting single channels through the loaded communication library, and
// the library's text of a status code. Each call looks its function up now; every failure line
// carries the library's text. Any thread (host or modem).
#pragma once

#include <cstdint>

#include "driver/core/driver_context.h"

namespace kdx {

// Results of ConnectChannel and DisconnectChannel.
enum : std::uint16_t { kChannelOk = 0, kChannelFunctionMissing = 1, kChannelLibraryFailed = 2 };
// Connects channel 0 to 255 in `mode` (0 on demand, 2 modem dial); status 0 and 6 count as
// connected. A channel outside the table answers kChannelFunctionMissing without a line.
std::uint16_t ConnectChannel(DriverContext &context, int channel, std::int32_t mode);
std::uint16_t DisconnectChannel(DriverContext &context, int channel);

// The library's text of a controller status code; never null.
const char *statusText(const DriverContext &context, std::int32_t status);

} // namespace kdx
