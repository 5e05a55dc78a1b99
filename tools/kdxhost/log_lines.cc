/*
 * Turns log entries into text for the terminal and for the log file. Both forms of the time come
 * from one helper that splits a millisecond count into whole seconds and a remainder, and the
 * printing code puts them before the level and the text. The log file object owns its stream:
 * opening it again closes the previous one, and a write without an open stream does nothing.
 */
#include "tools/kdxhost/log_lines.h"

#include <ctime>

#include "platform/clock.h"
#include "sim/kernel/tvxsim.h"

namespace kdxhost {

void printKernelLog(std::FILE *out) {
    std::fprintf(out, "host log:\n");
    char line[1024];
    for (uint32_t i = 0; i < TvxSimLogCount(); ++i) {
        int32_t level = 0;
        TvxSimLogLine(i, &level, line, sizeof line);
        std::fprintf(out, "  [%d] %s\n", level, line);
    }
}

namespace {

std::string localText(std::int64_t unixMilliseconds, bool withDate) {
    // Integer division rounds toward zero, so negative times are shifted by 999 first to round
    // down. For -1 this gives second -1 and 999 ms, where plain division would leave a remainder
    // of -1 ms.
    const std::int64_t seconds = unixMilliseconds >= 0 ? unixMilliseconds / 1000 : (unixMilliseconds - 999) / 1000;
    const int milliseconds = static_cast<int>(unixMilliseconds - seconds * 1000);
    std::tm broken{};
    if (!platform::localTime(seconds, broken)) return withDate ? "(no local time)" : "(no time)";
    char text[48];
    if (withDate) {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", broken.tm_year + 1900, broken.tm_mon + 1,
                      broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec, milliseconds);
    } else {
        std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", broken.tm_hour, broken.tm_min, broken.tm_sec,
                      milliseconds);
    }
    return text;
}

} // namespace

std::string clockText(std::int64_t unixMilliseconds) { return localText(unixMilliseconds, false); }
std::string stampText(std::int64_t unixMilliseconds) { return localText(unixMilliseconds, true); }

LogFile::~LogFile() {
    if (file_ != nullptr) std::fclose(file_);
}

bool LogFile::open(const std::string &path) {
    if (file_ != nullptr) std::fclose(file_);
    // Append mode keeps the lines of earlier runs. When the open fails file_ becomes null, so
    // later writes are skipped.
    file_ = std::fopen(path.c_str(), "a");
    return file_ != nullptr;
}

void LogFile::write(const LogEntry &entry) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "%s [%d] %s\n", stampText(entry.unixMilliseconds).c_str(), entry.level, entry.text.c_str());
    std::fflush(file_);
}

void printLogLines(std::FILE *out, const std::vector<LogEntry> &lines, bool withTime) {
    for (const LogEntry &line : lines) {
        if (withTime) {
            std::fprintf(out, "         | %s %2d %s\n", clockText(line.unixMilliseconds).c_str(), line.level,
                         line.text.c_str());
        } else {
            std::fprintf(out, "         | %2d %s\n", line.level, line.text.c_str());
        }
    }
}

} // namespace kdxhost
