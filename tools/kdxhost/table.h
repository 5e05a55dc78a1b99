// The value table: one row per tag with its address, value, result, sampling flag and the time
// of its value. On a terminal the table is redrawn in place; elsewhere it is printed as lines.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "tools/kdxhost/host.h"

namespace kdxhost {

struct TableStyle {
    bool hex = false;
    // Above 0: the table is cut to this many columns, its long columns shortened ('~' marks a cut).
    int columns = 0;
    // The values of the previous cycle (tableValues); a value that differs is highlighted.
    std::vector<std::string> previous;
};

std::vector<std::string> tableLines(const Host &host, const TableStyle &style = {});
// A tag's value: the gate's, or a block's elements from the host's table between separators;
// empty when it has none yet.
std::string tagValueText(const Host &host, const TagState &tag, bool hex, const char *separator);
// The text cut to that many columns ('~' marks the cut); as it is when columns is 0 or less.
std::string fitText(const std::string &text, int columns);
// Each tag's value as the table shows it.
std::vector<std::string> tableValues(const Host &host, bool hex = false);

// "YYYY-MM-DD HH:MM:SS.mmm" in local time.
std::string formatStamp(std::int64_t unixSeconds, std::uint16_t milliseconds);

class Screen {
public:
    // interactive: redraw in place (the caller decides, normally isatty of the stream).
    Screen(std::FILE *out, bool interactive) : out_(out), interactive_(interactive) {}
    void show(const std::string &title, const std::vector<std::string> &lines);
    bool interactive() const { return interactive_; }

private:
    std::FILE *out_;
    bool interactive_;
    bool drawn_ = false;
};

} // namespace kdxhost
