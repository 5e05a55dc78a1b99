// watch: the plant's tags sampled in cycles, shown as a table or written as CSV or JSON lines.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/stop_request.h"
#include "platform/terminal.h"
#include "tools/kdxhost/commands.h"
#include "tools/kdxhost/cycle_output.h"
#include "tools/kdxhost/dialer.h"
#include "tools/kdxhost/plant_files.h"
#include "tools/kdxhost/session.h"
#include "tools/kdxhost/table.h"

namespace kdxhost {
namespace {

// The table, and under it what the host found wrong at its start (a redrawn screen would wipe
// lines printed before it).
std::vector<std::string> withWarnings(std::vector<std::string> lines, const std::vector<std::string> &warnings,
                                      int columns) {
    for (const std::string &warning : warnings) lines.push_back(fitText("warning: " + warning, columns));
    return lines;
}

// Closes the output file when the command returns, on the early returns too. unique_ptr does not
// call it for a null pointer, and standard output is never put into one.
struct FileCloser {
    void operator()(std::FILE *file) const { std::fclose(file); }
};

// The line above a cycle's table.
std::string cycleHeadline(std::int64_t cycle, const Host::CycleSummary &summary) {
    return "cycle " + std::to_string(cycle) + ": " + std::to_string(summary.read) + " reads, " +
           std::to_string(summary.failed) + " with a non-zero result, " + std::to_string(summary.skipped) +
           " tags not sampled" +
           (summary.notDue > 0 ? ", " + std::to_string(summary.notDue) + " not due" : std::string());
}

// Cycles come as often as the shortest poll interval asks; each reads the tags that are due.
std::int64_t shortestPause(const Host &host, std::int64_t intervalMs) {
    // With an interval of 1000 ms and tags of 250, 5000 and 0 ms the pause is 250 ms: a longer
    // interval does not stretch it, and 0 means the tag has none of its own.
    std::int64_t pauseMs = intervalMs;
    for (const TagState &tag : host.tags()) {
        if (tag.definition.intervalMs > 0) pauseMs = std::min(pauseMs, tag.definition.intervalMs);
    }
    return pauseMs;
}

} // namespace

int watchCommand(const Options &options) {
    const std::string &plant = options.positional[0];
    const PlantFiles files = readPlantFiles(plant, "");
    if (!reportMistakes(files)) return kExitUsage;
    // Opened before the host starts, so that a path that cannot be written ends the command
    // without starting a driver.
    std::unique_ptr<std::FILE, FileCloser> file;
    if (!options.outputFile.empty()) {
        file.reset(std::fopen(options.outputFile.c_str(), "w"));
        if (!file) {
            std::fprintf(stderr, "kdxhost: cannot write the output file '%s'\n", options.outputFile.c_str());
            return kExitUsage;
        }
    }
    std::FILE *out = file ? file.get() : stdout;
    // With data on standard output, everything else goes to standard error.
    const bool data = options.format != OutputFormat::Table;
    // Messages leave standard output only when the data is written there; with a table, or with
    // data going to a file, they stay on it.
    std::FILE *messages = data && !file ? stderr : stdout;

    Host host(hostOptionsFor(options, plant));
    if (!startHost(host, files.tags)) return kExitUsage;
    if (options.dial) {
        std::vector<const TagState *> tags;
        for (const TagState &tag : host.tags()) tags.push_back(&tag);
        // The outcome is not kept: unlike in read and write, a failed dial does not change the
        // exit status, and sampling starts regardless.
        dialChannels(host, modemChannelsOf(host, tags), true, messages);
    }
    // For a table the warnings are left to withWarnings, which puts them under it in each cycle.
    if (data) {
        for (const std::string &warning : host.warnings()) std::fprintf(messages, "warning: %s\n", warning.c_str());
    }
    CycleWriter writer(out, options.format, options.hex);
    Screen screen(out, !file && platform::isTerminal(out));
    TableStyle style;
    style.hex = options.hex;
    const std::int64_t pauseMs = shortestPause(host, options.intervalMs);
    std::int64_t cycles = 0;
    std::uint64_t reads = 0;
    std::uint64_t failed = 0;
    while (platform::stopRequested() == platform::StopReason::None &&
           (options.cycles == 0 || cycles < options.cycles)) {
        // The pause comes before each cycle but the first, so sampling begins at once and nothing
        // is waited for after the last. It adds to the time the cycle itself takes: a pause of
        // 1000 ms and a cycle of 200 ms make starts 1200 ms apart. A stop request cuts it short
        // and ends the loop.
        if (cycles > 0 && platform::sleepUnlessStopped(static_cast<unsigned>(pauseMs))) break;
        const std::int64_t started = platform::wallClockMilliseconds();
        // Is given the general interval, not pauseMs, which only sets how often cycles come;
        // otherwise tags without an interval of their own would follow the fastest tag.
        const Host::CycleSummary summary = host.sampleCycle(started, options.intervalMs);
        ++cycles;
        reads += static_cast<std::uint64_t>(summary.read);
        failed += static_cast<std::uint64_t>(summary.failed);
        if (data) {
            writer.write(host, cycles, started, summary);
            continue;
        }
        // Asked again in each cycle, so that the table follows a terminal that is resized.
        style.columns = screen.interactive() ? platform::terminalColumns(out) : 0;
        screen.show(fitText(cycleHeadline(cycles, summary), style.columns),
                    withWarnings(tableLines(host, style), host.warnings(), style.columns));
        // Changes are highlighted on a terminal only; plain output stays free of escapes.
        if (screen.interactive()) style.previous = tableValues(host, options.hex);
    }
    host.end();
    const platform::StopReason reason = platform::stopRequested();
    const std::string counts = std::to_string(cycles) + (cycles == 1 ? " cycle, " : " cycles, ") +
                               std::to_string(reads) + " reads, " + std::to_string(failed) + " with a non-zero result";
    if (reason != platform::StopReason::None) {
        std::fprintf(messages, "watch: stopped by %s after %s\n", stopReasonText(reason).c_str(), counts.c_str());
        return platform::stopExitStatus(reason);
    }
    std::fprintf(messages, "watch: %s\n", counts.c_str());
    // Reads with a non-zero result are counted in the summary but do not change the exit status.
    return kExitOk;
}

} // namespace kdxhost
