// A temporary directory that is the working directory while the test runs.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/filesystem.h"
#include "platform/profile.h"

namespace cfgtest {

class WorkingDirectory {
public:
    WorkingDirectory() {
        m_path = platform::createUniqueDirectory("kdx-configurator-");
        if (m_path.empty()) m_path = platform::temporaryDirectory();
        m_previous = std::filesystem::current_path();
        std::filesystem::current_path(m_path);
        platform::flushProfileCache();
    }
    ~WorkingDirectory() {
        std::error_code ignored;
        std::filesystem::current_path(m_previous, ignored);
        std::filesystem::remove_all(m_path, ignored);
    }
    WorkingDirectory(const WorkingDirectory &) = delete;
    WorkingDirectory &operator=(const WorkingDirectory &) = delete;

    const std::string &path() const { return m_path; }

    // Files are written and read as bytes; lines of written files end in CRLF.
    void write(const std::string &name, const std::string &content) const {
        std::ofstream(m_path + "/" + name, std::ios::binary | std::ios::trunc) << content;
        platform::flushProfileCache();
    }
    std::string read(const std::string &name) const {
        std::ifstream in(m_path + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    bool exists(const std::string &name) const { return std::filesystem::exists(m_path + "/" + name); }

private:
    std::string m_path;
    std::filesystem::path m_previous;
};

// Joins lines with CRLF, the way the profile writer ends them.
inline std::string crlf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    return text;
}

} // namespace cfgtest
