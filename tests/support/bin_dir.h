// Where the build put what the tests load and start.
#pragma once

#include <string>

namespace kdxtest {

// The build's bin directory: KDX_BIN_DIR when set and not empty (every test program sets it at
// its start), else the directory of the running program.
std::string binDir();

// A library variant's directory, e.g. variantDir("version-1.3.99").
std::string variantDir(const std::string &name);

} // namespace kdxtest
