// Runs a scenario against a started host: prints every step with its outcome (and, unless
// quiet, the log lines the step produced) and counts the steps that failed.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/kdxhost/host.h"
#include "tools/kdxhost/scenario.h"
#include "tools/kdxhost/tag_list.h"

namespace kdxhost {

// Steps naming tags the tag list lacks, as "file:line: message".
std::vector<std::string> checkScenarioTags(const Scenario &scenario, const TagList &tags, const std::string &fileName);

struct RunOptions {
    bool showLog = true;
};

class Runner {
public:
    Runner(Host &host, std::FILE *out, RunOptions options) : host_(host), out_(out), options_(options) {}

    // Prints the start-up: cold starts and address checks. Returns how many drivers failed to
    // start (an expect-start step may want exactly that).
    int reportStart();
    // Runs every step; returns the number of failed steps.
    int run(const Scenario &scenario);

private:
    struct Outcome {
        bool ok = true;
        std::string text;
    };
    Outcome execute(const Step &step);
    Outcome readStep(TagState &tag);
    Outcome plcStep(const Step &step);
    Outcome expectPlc(const Step &step);
    void printLog();

    Host &host_;
    std::FILE *out_;
    RunOptions options_;
};

} // namespace kdxhost
