// Small text helpers with Windows-compatible semantics that several modules share.
#pragma once

#include <cstddef>
#include <string_view>

namespace platform {

// Copies at most size - 1 characters of `source` and a terminating zero; size 0 copies nothing.
// Returns the number of characters copied.
std::size_t copyBounded(char *destination, std::size_t size, std::string_view source);

// Compares without regard to ASCII case.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace platform
