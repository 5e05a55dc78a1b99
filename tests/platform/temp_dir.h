// The shared temporary directory and file helpers, and names no other test run uses.
#pragma once

#include <atomic>
#include <string>

#include "platform/process.h"
#include "tests/support/temp_dir.h"

namespace platform_test {

using kdxtest::readFile;
using kdxtest::writeFile;
using TempDir = kdxtest::TempDir;

// A name no other test run uses (process id and a counter).
inline std::string uniqueName(const std::string &stem) {
    static std::atomic<int> counter{0};
    return stem + "_" + std::to_string(platform::currentProcessId()) + "_" + std::to_string(counter++);
}

} // namespace platform_test
