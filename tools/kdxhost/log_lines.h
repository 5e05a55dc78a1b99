// How log lines are shown: the kernel's own log (info, browse) and the host's lines under the
// step or request that caused them.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/kdxhost/host.h"

namespace kdxhost {

// The kernel stand-in's log so far, as "host log:" and one "  [level] text" line each.
void printKernelLog(std::FILE *out);

// Prints lines indented under a step: "         | 32 text", with the local time of the line
// before the level when withTime.
void printLogLines(std::FILE *out, const std::vector<LogEntry> &lines, bool withTime);

// "HH:MM:SS.mmm" of a wall-clock time in milliseconds, local time.
std::string clockText(std::int64_t unixMilliseconds);

} // namespace kdxhost
