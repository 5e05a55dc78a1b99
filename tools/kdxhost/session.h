// What run, watch, read and write share around the host: its start with the plant's files,
// and the summary line of a run cut short by Ctrl+C or SIGTERM.
#pragma once

#include <cstdint>
#include <string>

#include "platform/stop_request.h"
#include "tools/kdxhost/host.h"
#include "tools/kdxhost/options.h"

namespace kdxhost {

// The host options of the command line for a plant directory.
HostOptions hostOptionsFor(const Options &options, const std::string &plantDirectory);

// Opens the host with the tags and cold-starts its drivers; false after saying why.
bool startHost(Host &host, const TagList &tags);

// "Ctrl+C (SIGINT)" or "SIGTERM".
std::string stopReasonText(platform::StopReason reason);

// The read requests the host has sent for all tags.
std::uint64_t totalReads(const Host &host);

} // namespace kdxhost
