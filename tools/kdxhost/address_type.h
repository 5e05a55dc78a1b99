// The host data type an address's resource letter requires, for an address given on the
// command line without one: the bit forms of R, C, T, D and B are digital.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace kdxhost {

// Nothing when the address is too short to name a letter or names none the driver knows.
std::optional<std::uint8_t> requiredDataType(std::string_view address, bool referenceMode, bool longAddressing);

} // namespace kdxhost
