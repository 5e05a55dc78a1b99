/*
 * Carries a run from the command line's options to a started host and supplies the stop reason and
 * read count for its closing summary. The host is started only after it has opened with the tags;
 * a failed open prints its error and leaves it unstarted.
 */
#include "tools/kdxhost/session.h"

#include <cstdio>

namespace kdxhost {

HostOptions hostOptionsFor(const Options &options, const std::string &plantDirectory) {
    HostOptions host = options.host;
    host.plantDirectory = plantDirectory;
    return host;
}

bool startHost(Host &host, const TagList &tags) {
    std::string error;
    if (!host.open(tags, error)) {
        std::fprintf(stderr, "kdxhost: %s\n", error.c_str());
        return false;
    }
    host.start();
    return true;
}

std::string stopReasonText(platform::StopReason reason) {
    switch (reason) {
    case platform::StopReason::Interrupt: return "Ctrl+C (SIGINT)";
    case platform::StopReason::Terminate: return "SIGTERM";
    case platform::StopReason::None: break;
    }
    return "nothing";
}

std::uint64_t totalReads(const Host &host) {
    std::uint64_t reads = 0;
    for (const TagState &tag : host.tags()) reads += tag.reads;
    return reads;
}

} // namespace kdxhost
