// run: a scenario against the plant's drivers, from the cold start to the end.
#include <cstdio>

#include "platform/stop_request.h"
#include "tools/kdxhost/commands.h"
#include "tools/kdxhost/log_lines.h"
#include "tools/kdxhost/plant_files.h"
#include "tools/kdxhost/runner.h"
#include "tools/kdxhost/session.h"

namespace kdxhost {

int runCommand(const Options &options) {
    const std::string &plant = options.positional[0];
    const std::string &scenarioName = options.positional[1];
    const PlantFiles files = readPlantFiles(plant, scenarioName);
    if (!reportMistakes(files)) return kExitUsage;
    Host host(hostOptionsFor(options, plant));
    if (!startHost(host, files.tags)) return kExitUsage;
    Runner runner(host, stdout, RunOptions{options.verbosity, options.timestamps, options.hex});
    runner.reportStart();
    const RunSummary summary = runner.run(files.scenario);
    // The drivers are ended on a stop request too: the log is complete and the controllers'
    // connections are closed as at a normal end.
    host.end();
    if (options.verbosity == Verbosity::Verbose) printLogLines(stdout, host.takeNewLogLines(), options.timestamps);
    const std::size_t steps = files.scenario.steps.size();
    const std::size_t passed = summary.stepsRun - static_cast<std::size_t>(summary.failed);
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
    return summary.failed == 0 ? kExitOk : kExitFailed;
}

} // namespace kdxhost
