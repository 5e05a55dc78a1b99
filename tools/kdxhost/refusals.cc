/*
 * Finds the tags that make a run fail because the driver refused their address, by going through
 * the refused tags and leaving out those for which the scenario has a step expecting a non-zero
 * result.
 */
#include "tools/kdxhost/refusals.h"

#include <unordered_set>

#include "tools/kdxhost/text.h"

namespace kdxhost {

std::unordered_set<std::string> expectedRefusals(const Scenario &scenario) {
    std::unordered_set<std::string> expected;
    for (const Step &step : scenario.steps) {
        // One such step is enough, wherever it stands in the scenario and whichever non-zero code
        // it names. An expected result of 0 excuses nothing.
        if (step.kind == StepKind::ExpectResult && step.number != 0) expected.insert(step.tag);
    }
    return expected;
}

std::vector<std::string> unexpectedRefusals(const std::vector<TagState> &tags, const Scenario &scenario,
                                            const std::string &tagFile) {
    const std::unordered_set<std::string> expected = expectedRefusals(scenario);
    std::vector<std::string> refused;
    for (const TagState &tag : tags) {
        if (tag.accepted() || expected.count(tag.definition.name) != 0) continue;
        refused.push_back(located(tagFile, tag.definition.line,
                                  "the driver refused the address '" + printable(tag.definition.address) +
                                      "' of tag '" + tag.definition.name + "' (check result " +
                                      std::to_string(tag.checkResult) + ")"));
    }
    return refused;
}

} // namespace kdxhost
