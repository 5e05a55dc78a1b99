/*
 * Gives tests a directory that lives as long as its TempDir object, whole-file reading and
 * writing, and names made from the process id and a counter.
 */
#include "temp_dir.h"

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "platform/filesystem.h"
#include "platform/process.h"

namespace platform_test {

TempDir::TempDir() : path_(platform::createUniqueDirectory("kdx_platform_")) {
    if (path_.empty()) throw std::runtime_error("cannot create a temporary directory");
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload reports failure instead of throwing, which a destructor must not do.
    std::filesystem::remove_all(path_, ignored);
}

void writeFile(const std::string &path, const std::string &content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string &path) {
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string uniqueName(const std::string &stem) {
    static std::atomic<int> counter{0};
    return stem + "_" + std::to_string(platform::currentProcessId()) + "_" + std::to_string(counter++);
}

} // namespace platform_test
