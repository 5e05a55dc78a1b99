// Values the driver would store differently from what a write asks for: it writes only 0 and 1
// to a digital tag or a flag or output as given (2 becomes 1 in a bit, 0 in a flag), leaves a
// BCD element of 10000 or more unencoded, and replaces a floating-point value outside the
// controller's format by its limit. kdxhost refuses such a write with the reason instead of
// sending it, so that a result 0 always means the value asked for was stored.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kdx.h"

namespace kdxhost {

// The controller's floating-point word of a decimal text, as the library converts it; nothing
// when the library refuses or replaces the value.
using FfpConverter = std::function<std::optional<std::uint32_t>(const std::string &)>;

// The reason the driver would not store `texts` (one per element) as written, or nothing.
std::optional<std::string> storedDifferently(const TagAddress &tag, std::uint8_t dataType,
                                             const std::vector<std::string> &texts, const FfpConverter &toFfp);

} // namespace kdxhost
