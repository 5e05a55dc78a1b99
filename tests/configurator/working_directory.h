// A temporary directory that is the working directory while the test runs; the profile
// reader's cache forgets what it read whenever a file is written here.
#pragma once

#include <fstream>
#include <initializer_list>
#include <string>

#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace cfgtest {

class WorkingDirectory : public kdxtest::TempWorkDir {
public:
    WorkingDirectory() : TempWorkDir("kdx-configurator") { platform::flushProfileCache(); }

    // Files are written and read as bytes; lines of written files end in CRLF.
    void write(const std::string &name, const std::string &content) const {
        std::ofstream(file(name), std::ios::binary | std::ios::trunc) << content;
        platform::flushProfileCache();
    }
};

// Joins lines with CRLF, the way the profile writer ends them.
inline std::string crlf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    return text;
}

} // namespace cfgtest
