// Current directory. The current directory is process-wide: a change affects every thread.
#pragma once

#include <string>

namespace platform {

// The current directory, or an empty text when it cannot be read.
std::string currentDirectory();

// Makes `path` the current directory; false when it does not exist or is not reachable.
bool setCurrentDirectory(const std::string &path);

} // namespace platform
