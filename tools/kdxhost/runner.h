// Runs a scenario against a started host: prints every step with its outcome and the log lines
// it produced (all of them when verbose; by default those of a failed or refused request;
// quiet: failed steps only), and counts the steps that failed. A stop request (Ctrl+C) ends the
// run between steps, or a waiting step early.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "tools/kdxhost/host.h"
#include "tools/kdxhost/options.h"
#include "tools/kdxhost/scenario.h"
#include "tools/kdxhost/tag_list.h"

namespace kdxhost {

// Steps naming tags the tag list lacks, as "file:line: message".
std::vector<std::string> checkScenarioTags(const Scenario &scenario, const TagList &tags, const std::string &fileName);

struct RunOptions {
    Verbosity verbosity = Verbosity::Normal;
    bool timestamps = false; // log lines carry their time
    bool hex = false;
};

struct RunSummary {
    std::size_t stepsRun = 0; // say lines included
    int failed = 0;
    bool stopped = false; // a stop request ended the run early
    struct Slow {
        const Step *step;
        std::int64_t milliseconds;
    };
    std::vector<Slow> slowSteps; // the slowest steps that took long, slowest first
};

class Runner {
public:
    Runner(Host &host, std::FILE *out, RunOptions options) : host_(host), out_(out), options_(options) {}

    // Prints the start-up: cold starts and address checks. Returns how many drivers failed to
    // start (an expect-start step may want exactly that).
    int reportStart();
    // Runs the steps until the last or a stop request.
    RunSummary run(const Scenario &scenario);

private:
    struct Outcome {
        bool ok = true;
        std::string text;
        bool refused = false; // a request answered with a non-zero result
    };
    Outcome execute(const Step &step);
    Outcome readStep(TagState &tag);
    Outcome sampleStep(const Step &step);
    Outcome waitForStep(const Step &step, TagState &tag);
    Outcome waitLogStep(const Step &step);
    Outcome expectValue(const Step &step, const TagState &tag);
    Outcome expectOfTag(const Step &step, const TagState &tag);
    Outcome expectOfRun(const Step &step);
    Outcome plcStep(const Step &step);
    std::int32_t setPlcResource(const Step &step) const;
    std::optional<std::uint32_t> eventValue(const Step &step) const;
    std::int32_t appendPlcEvent(const Step &step, std::uint32_t value) const;
    Outcome expectPlc(const Step &step);
    // The log lines since the last call: printed when the verbosity asks for them.
    void printLog(bool explainsFailure);
    std::string value(const TagState &tag, double value) const;

    Host &host_;
    std::FILE *out_;
    RunOptions options_;
};

} // namespace kdxhost
