// watch's cycles as data: CSV rows (one per tag and cycle, after one header) or one JSON object
// per cycle on a line of its own, for a spreadsheet or jq. Times are ISO 8601 in UTC with
// milliseconds ("2026-12-18T20:30:01.123Z").
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tools/kdxhost/host.h"
#include "tools/kdxhost/options.h"

namespace kdxhost {

class CycleWriter {
public:
    CycleWriter(std::FILE *out, OutputFormat format, bool hex) : out_(out), format_(format), hex_(hex) {}
    // One cycle: its number, when it began, and every tag's state after it.
    void write(const Host &host, std::int64_t cycle, std::int64_t startedMs, const Host::CycleSummary &summary);

private:
    void writeCsv(const Host &host, std::int64_t cycle, const std::string &time);
    void writeJson(const Host &host, std::int64_t cycle, const std::string &time, const Host::CycleSummary &summary);

    std::FILE *out_;
    OutputFormat format_;
    bool hex_;
    bool headerWritten_ = false;
};

} // namespace kdxhost
