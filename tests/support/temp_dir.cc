/*
 * Makes a uniquely named directory, resolves names inside it for reads and writes, and deletes the
 * whole tree on destruction. Files are opened in binary mode, so line ends in a test's text reach
 * the disk unchanged. In a TempWorkDir the member current_ is destroyed before the TempDir base,
 * so the directory is left before it is removed.
 */
#include "tests/support/temp_dir.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace kdxtest {
namespace {

std::string createDirectory(const std::string &stem) {
    std::string path = platform::createUniqueDirectory(stem + "_");
    if (path.empty()) throw std::runtime_error("cannot create a temporary directory for " + stem);
    return path;
}

} // namespace

TempDir::TempDir(const std::string &stem) : path_(createDirectory(stem)) {}

TempDir::~TempDir() {
    // The error_code overload reports a failed removal instead of throwing, which in a destructor
    // would end the process.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string &name, const std::string &text) const {
    const std::string path = file(name);
    writeFile(path, text);
    return path;
}

void TempDir::writeConfiguration(std::uint32_t driverNumber, const std::string &text) const {
    char name[32];
    // Two digits are the minimum, not the limit: 1 gives KDXLMR01.INT, 300 gives KDXLMR300.INT,
    // and 65537 is masked to 1.
    std::snprintf(name, sizeof name, "KDXLMR%02u.INT", static_cast<unsigned>(driverNumber & 0xFFFFu));
    write(name, text);
}

std::string TempDir::read(const std::string &name) const { return readFile(file(name)); }

bool TempDir::exists(const std::string &name) const { return std::filesystem::exists(file(name)); }

std::string TempDir::makeDirectory(const std::string &name) const {
    const std::string path = file(name);
    std::filesystem::create_directories(path);
    return path;
}

TempWorkDir::TempWorkDir(const std::string &stem) : TempDir(stem), current_(path()) {
    if (!current_.ok()) throw std::runtime_error("cannot enter " + path());
}

void writeFile(const std::string &path, const std::string &text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::string readFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace kdxtest
