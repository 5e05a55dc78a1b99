// kdxhost check: everything a run would read, read and checked, nothing run. The tag list and
// the scenario by kdxhost's own parsers; every tag address by the plug-in's own checks (a cold
// start of each driver, then command 3 or 4 through KdxMain); the drivers' configuration files
// against the schema the driver reads them with; the plant file by the library that loads it;
// and how they fit together (channels and controllers that do not reach each other, steps
// naming controllers the plant does not have).
#pragma once

#include <cstdio>
#include <string>

#include "tools/kdxhost/check_report.h"
#include "tools/kdxhost/host.h"

namespace kdxhost {

struct CheckSummary {
    CheckReport report;
    std::size_t tags = 0;
    std::size_t steps = 0;
    double seconds = 0; // reading and checking, all of it
};

// `options.plantDirectory` is the plant; `scenarioName` may be empty.
CheckSummary checkPlant(const HostOptions &options, const std::string &scenarioName);

// Prints the findings and the summary; the exit status: 0 without findings, else 2.
int printCheck(const CheckSummary &summary, std::FILE *out);

} // namespace kdxhost
