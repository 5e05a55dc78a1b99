// Temporary directories for tests, removed with everything in them at the end, and whole-file
// reads and writes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/filesystem.h"

namespace kdxtest {

class TempDir {
public:
    // A new directory under the temporary directory whose name starts with `stem`; throws when
    // it cannot be made.
    explicit TempDir(const std::string &stem = "kdx_test");
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;

    const std::string &path() const { return path_; }
    std::string file(const std::string &name) const { return path_ + "/" + name; }
    // Writes `text` byte for byte into `name` (a path inside the directory) and returns the
    // file's path; throws when it cannot.
    std::string write(const std::string &name, const std::string &text) const;
    // Writes KDXLMRnn.INT of a driver number (the low 16 bits name the file).
    void writeConfiguration(std::uint32_t driverNumber, const std::string &text) const;
    // The file's bytes; empty when it cannot be read.
    std::string read(const std::string &name) const;
    bool exists(const std::string &name) const;
    // A sub-directory, created with any missing parents; returns its path.
    std::string makeDirectory(const std::string &name) const;

private:
    std::string path_;
};

// A TempDir that is the process's current directory for the object's lifetime; the previous one
// is current again afterwards. The current directory is process-wide.
class TempWorkDir : public TempDir {
public:
    explicit TempWorkDir(const std::string &stem = "kdx_work");

private:
    platform::CurrentDirectoryScope current_;
};

// Whole files, as bytes. writeFile throws when it cannot write; readFile answers empty when it
// cannot read.
void writeFile(const std::string &path, const std::string &text);
std::string readFile(const std::string &path);

} // namespace kdxtest
