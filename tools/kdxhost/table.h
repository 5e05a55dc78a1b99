// The value table: one row per tag with its address, value, result, sampling flag and the time
// of its value. On a terminal the table is redrawn in place; elsewhere it is printed as lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/kdxhost/host.h"

namespace kdxhost {

std::vector<std::string> tableLines(const Host &host);

// "YYYY-MM-DD HH:MM:SS.mmm" in local time.
std::string formatStamp(std::int64_t unixSeconds, std::uint16_t milliseconds);

class Screen {
public:
    // interactive: redraw in place (the caller decides, normally isatty of the stream).
    Screen(std::FILE *out, bool interactive) : out_(out), interactive_(interactive) {}
    void show(const std::string &title, const std::vector<std::string> &lines);

private:
    std::FILE *out_;
    bool interactive_;
    bool drawn_ = false;
};

} // namespace kdxhost
