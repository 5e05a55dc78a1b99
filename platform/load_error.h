// The calling thread's last library load failure, as both library implementations keep it for
// lastLoadError(). For platform/*/library.cc only.
#pragma once

#include <string>

namespace platform::load_error {

// Clears the thread's last failure for a new load; false, with the failure set, for an empty
// name, which no system loads.
bool begin(const std::string &pathOrName);
void set(const std::string &text);
// The failure of a library whose own load hook refused it.
void refused(const std::string &pathOrName);
std::string text();

} // namespace platform::load_error
