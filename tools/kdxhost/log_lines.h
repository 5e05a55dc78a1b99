// How log lines are shown: the kernel's own log (info, browse) and the host's lines under the
// step or request that caused them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace kdxhost {

struct LogEntry {
    std::int32_t level = 0;
    std::string text;
    std::int64_t unixMilliseconds = 0; // when the host received it
};

// The --log file: every line appended as "YYYY-MM-DD HH:MM:SS.mmm [level] text" (local time),
// flushed at once so that the file is complete whenever the program ends.
class LogFile {
public:
    LogFile() = default;
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Opens the file for appending; false when it cannot be written.
    bool open(const std::string &path);
    void write(const LogEntry &entry);

private:
    std::FILE *file_ = nullptr;
};

// The kernel stand-in's log so far, as "host log:" and one "  [level] text" line each.
void printKernelLog(std::FILE *out);

// Prints lines indented under a step: "         | 32 text", with the local time of the line
// before the level when withTime.
void printLogLines(std::FILE *out, const std::vector<LogEntry> &lines, bool withTime);

// "HH:MM:SS.mmm" of a wall-clock time in milliseconds, local time.
std::string clockText(std::int64_t unixMilliseconds);
// "YYYY-MM-DD HH:MM:SS.mmm", local time.
std::string stampText(std::int64_t unixMilliseconds);

} // namespace kdxhost
