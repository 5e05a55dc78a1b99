// Dials modem channels the way a host user does: a write to the channel's CONNECT command tag
// (or SAMPLE, which also has the driver switch the sampling of the channel's gates on), then
// reads of its STATUS tag until the modem is connected, the dial gave up or the time is over.
#pragma once

#include <cstdint>
#include <cstdio>
#include <vector>

#include "tools/kdxhost/host.h"

namespace kdxhost {

struct ModemChannel {
    std::uint32_t driverNumber = 0;
    int channel = 0;
    bool operator==(const ModemChannel &) const = default;
};

// The modem channels the tags lie on, each once, in tag order.
std::vector<ModemChannel> modemChannelsOf(const Host &host, const std::vector<const TagState *> &tags);

// How long a dial may take before the host gives up waiting.
inline constexpr unsigned kDialLimitMs = 60000;

// Dials every channel, reporting each outcome on `out` (failures with the driver's lines that
// explain them). True when every channel got connected; false at once on a stop request.
bool dialChannels(Host &host, const std::vector<ModemChannel> &channels, bool withSampling, std::FILE *out);

} // namespace kdxhost
