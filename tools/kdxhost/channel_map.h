// What the host takes from a driver's configuration file: which channels exist, which of them
// are modem channels and, in single-reference-character mode, their reference characters. The
// host needs it for one rule: gates of a modem channel are sampled only while the driver has
// switched their sampling on.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "schema/channel_record.h"

namespace kdxhost {

struct ChannelMap {
    bool fileFound = false;
    bool referenceMode = false; // "General"/"ADDRESS" is "CHAR"
    std::array<bool, kdx::kChannelCount> defined{};
    std::array<bool, kdx::kChannelCount> modem{};
    std::array<char, kdx::kChannelCount> reference{};

    // The channel an address names, by the rules of the driver's address check (three digits,
    // or the defined channel with that reference character, the exact case first); nothing
    // when the address names none.
    std::optional<int> channelOf(std::string_view address) const;
    bool isModemChannel(int channel) const {
        return kdx::isChannelNumber(channel) && defined[static_cast<std::size_t>(channel)] &&
               modem[static_cast<std::size_t>(channel)];
    }
};

// Reads the file; a missing file gives an empty map (fileFound false).
ChannelMap readChannelMap(const std::string &intFile);

// "KDXLMRnn.INT"
std::string configurationFileName(unsigned driverNumber);

} // namespace kdxhost
