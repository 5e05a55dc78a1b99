// run: a scenario against the plant's drivers, from the cold start to the end.
#include <chrono>
#include <cstdio>

#include "platform/stop_request.h"
#include "tools/kdxhost/commands.h"
#include "tools/kdxhost/log_lines.h"
#include "tools/kdxhost/plant_files.h"
#include "tools/kdxhost/refusals.h"
#include "tools/kdxhost/runner.h"
#include "tools/kdxhost/session.h"

namespace kdxhost {
namespace {

using Clock = std::chrono::steady_clock;

// For big files: how long reading the files, preparing the tags and the steps took.
void reportDurations(Clock::time_point started, Clock::time_point read, Clock::time_point prepared, std::size_t tags) {
    using Seconds = std::chrono::duration<double>;
    // Taken once, so that the total and the last part agree. The last part is all the time since
    // the tags were prepared, including the end of the drivers. A run of less than a second in
    // total prints nothing.
    const Clock::time_point now = Clock::now();
    if (Seconds(now - started).count() < 1.0) return;
    std::printf("%zu tags: files read in %.2f s, drivers started and addresses checked in %.2f s, steps run in "
                "%.2f s\n",
                tags, Seconds(read - started).count(), Seconds(prepared - read).count(),
                Seconds(now - prepared).count());
}

} // namespace

// Reads and checks the files first, then starts the drivers, runs the steps and ends the drivers.
// A mistake in the files or a failed start returns kExitUsage before any step is run.
int runCommand(const Options &options) {
    const std::string &plant = options.positional[0];
    const std::string &scenarioName = options.positional[1];
    const Clock::time_point started = Clock::now();
    const PlantFiles files = readPlantFiles(plant, scenarioName);
    if (!reportMistakes(files)) return kExitUsage;
    const Clock::time_point read = Clock::now();
    Host host(hostOptionsFor(options, plant));
    if (!startHost(host, files.tags)) return kExitUsage;
    const Clock::time_point prepared = Clock::now();
    Runner runner(host, stdout, RunOptions{options.verbosity, options.timestamps, options.hex});
    runner.reportStart();
    // Refusals that the scenario does not expect are reported ahead of the steps but do not
    // prevent the run; they make the exit status kExitFailed at the end, even if every step
    // passed.
    const std::vector<std::string> refused =
        unexpectedRefusals(host.tags(), files.scenario, plant + "/" + kTagFileName);
    for (const std::string &line : refused) std::printf("FAILED: %s\n", line.c_str());
    const RunSummary summary = runner.run(files.scenario);
    // The drivers are ended on a stop request too: the log is complete and the controllers'
    // connections are closed as at a normal end.
    host.end();
    // Taken after host.end(), so that lines logged while the drivers were ended are printed too.
    if (options.verbosity == Verbosity::Verbose) printLogLines(stdout, host.takeNewLogLines(), options.timestamps);
    const std::size_t steps = files.scenario.steps.size();
    // Counted from the steps that ran, not from the whole scenario: stopped after 7 of 12 steps
    // with 2 failed, it is 5 passed, and the other 5 count as neither.
    const std::size_t passed = summary.stepsRun - static_cast<std::size_t>(summary.failed);
    // A stopped run returns from here with the status of the stop, whatever failed before it, and
    // without the slow steps, the count of refusals and the durations.
    if (summary.stopped) {
        const platform::StopReason reason = platform::stopRequested();
        std::printf("%s: stopped by %s after %zu of %zu steps, %zu passed, %d failed, %llu reads\n",
                    scenarioName.c_str(), stopReasonText(reason).c_str(), summary.stepsRun, steps, passed,
                    summary.failed, static_cast<unsigned long long>(totalReads(host)));
        return platform::stopExitStatus(reason);
    }
    for (const RunSummary::Slow &slow : summary.slowSteps)
        std::printf("slow step [%4d] %s: %.3f s\n", slow.step->line, slow.step->source.c_str(),
                    static_cast<double>(slow.milliseconds) / 1000.0);
    std::printf("%s: %zu steps, %zu passed, %d failed\n", scenarioName.c_str(), steps, passed, summary.failed);
    if (!refused.empty())
        std::printf("%zu %s refused by the address check without an expect-result step for the refusal\n",
                    refused.size(), refused.size() == 1 ? "tag" : "tags");
    reportDurations(started, read, prepared, files.tags.tags.size());
    return summary.failed == 0 && refused.empty() ? kExitOk : kExitFailed;
}

} // namespace kdxhost
