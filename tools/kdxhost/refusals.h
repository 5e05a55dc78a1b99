// Tags whose address the driver refused at the start of a run. A run with such a tag fails
// unless its scenario expects the refusal: an expect-result step for the tag with a non-zero
// result shows that it does.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

#include "tools/kdxhost/host.h"
#include "tools/kdxhost/scenario.h"

namespace kdxhost {

// The tags whose refusal the scenario expects.
std::unordered_set<std::string> expectedRefusals(const Scenario &scenario);

// "tags.txt:4: the driver refused the address '001R0100' of tag 'WrongType' (check result 1)",
// one per refused tag the scenario does not expect, in tag list order.
std::vector<std::string> unexpectedRefusals(const std::vector<TagState> &tags, const Scenario &scenario,
                                            const std::string &tagFile);

} // namespace kdxhost
