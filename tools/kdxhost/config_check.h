// A driver's configuration file checked against the schema the driver reads it with: what the
// driver would ignore (unknown sections and keys, misspelt names, lines it cannot read), refuse
// (with its own refusal line) or replace (numbers that do not parse or fit, texts that are cut,
// names it swaps for its fallback). The channels come back as the driver would set them up.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schema/channel_record.h"
#include "tools/kdxhost/check_report.h"

namespace kdxhost {

struct CheckedChannel {
    int number = 0;
    int line = 0;                // of its section header
    kdx::ChannelRecord record{}; // defaults, then every key the driver applies, in file order
};

struct CheckedConfiguration {
    bool found = false;
    bool referenceMode = false;
    std::vector<CheckedChannel> channels;
};

// `path` is read; `shownName` names the file in the findings.
CheckedConfiguration checkConfigurationFile(const std::string &path, const std::string &shownName,
                                            std::uint32_t driverNumber, CheckReport &report);

// How a channel's setup reads for a user: "TMX_COM device 1, Olan station 1" or
// "TMX_SOCKET 192.168.10.20:5050".
std::string describeSetup(const kdx::ChannelRecord &record);

} // namespace kdxhost
