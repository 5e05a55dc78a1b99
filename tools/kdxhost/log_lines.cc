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

std::string clockText(std::int64_t unixMilliseconds) {
    std::tm broken{};
    const std::int64_t seconds = unixMilliseconds >= 0 ? unixMilliseconds / 1000 : (unixMilliseconds - 999) / 1000;
    if (!platform::localTime(seconds, broken)) return "??:??:??.???";
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%03d", broken.tm_hour, broken.tm_min, broken.tm_sec,
                  static_cast<int>(unixMilliseconds - seconds * 1000));
    return text;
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
