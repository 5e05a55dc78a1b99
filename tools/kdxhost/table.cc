/*
 * Builds the tag table as text and puts it on a terminal or a plain stream. Each row is gathered
 * from the host, column widths are taken from the widest cells and then narrowed to the line
 * limit, and only finished lines get the highlight for changed values. The caller keeps the values
 * of one cycle and hands them back as the style's previous values in the next. The screen object
 * remembers only whether it has drawn before.
 */
#include "tools/kdxhost/table.h"

#include <algorithm>
#include <ctime>

#include "platform/clock.h"
#include "tools/kdxhost/values.h"

namespace kdxhost {
namespace {

std::string resultText(const TagState &tag) {
    // Tested first, so that a tag without a result shows "-" and is not taken for a refused one.
    if (!tag.hasResult) return "-";
    if (!tag.accepted()) return "refused " + std::to_string(tag.checkResult);
    return "rc " + std::to_string(tag.lastResult);
}

std::string valueText(const Host &host, const TagState &tag, bool hex) {
    const std::string text = tagValueText(host, tag, hex, ", ");
    return text.empty() ? "-" : text;
}

// Position of VALUE in the header row of tableLines; the highlight depends on it, and the column
// numbers in kCuttable follow the same order.
constexpr std::size_t kValueColumn = 4;
// Columns that may be shortened to fit, in the order they give way, each to its narrowest.
struct Cuttable {
    std::size_t column;
    std::size_t narrowest;
};
// By header position: NOT SAMPLED gives way first, then VALUE, TIME, ADDRESS and finally NAME.
// DRV, TYPE, RESULT and FLAG keep their full width, since a shortened number or code would
// mislead.
constexpr Cuttable kCuttable[] = {{8, 6}, {4, 10}, {7, 12}, {2, 8}, {0, 8}};
constexpr const char *kHighlightOn = "\x1b[7m";
constexpr const char *kHighlightOff = "\x1b[0m";

// Shortens the columns in their order until the line fits (or none can give way further).
void fitWidths(std::vector<std::size_t> &widths, int columns) {
    if (columns <= 0) return;
    // Counts two blanks for each column: nine widths adding up to 60 make 60 + 18 + 2 = 80.
    auto total = [&] {
        std::size_t sum = 0;
        for (const std::size_t width : widths) sum += width + 2;
        return sum + 2; // the indent of a plain table
    };
    for (const Cuttable &cuttable : kCuttable) {
        // A reference, so each step down changes the sum that total() takes next. A column already
        // at or below its narrowest is left alone.
        std::size_t &width = widths[cuttable.column];
        while (total() > static_cast<std::size_t>(columns) && width > cuttable.narrowest) --width;
    }
}

// The mark takes the last place within the width: "Temperature" cut to 8 becomes "Tempera~". Width
// 0 returns early because width - 1 would wrap around to a huge number.
std::string cut(const std::string &text, std::size_t width) {
    if (text.size() <= width) return text;
    if (width == 0) return "";
    return text.substr(0, width - 1) + "~";
}

} // namespace

std::string tagValueText(const Host &host, const TagState &tag, bool hex, const char *separator) {
    // A block's values come from the elements kept in the tag's state, a single tag's from its
    // gate.
    if (tag.definition.count > 1) {
        std::string text;
        for (std::size_t k = 0; k < tag.elements.size(); ++k) {
            if (k > 0) text += separator;
            text += formatValue(tag.definition.dataType, tag.elements[k], hex);
        }
        return text;
    }
    const auto value = host.gateValue(tag);
    return value ? formatValue(tag.definition.dataType, value->value, hex) : "";
}

std::string formatStamp(std::int64_t unixSeconds, std::uint16_t milliseconds) {
    std::tm broken{};
    if (!platform::localTime(unixSeconds, broken)) return "?";
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03u", broken.tm_year + 1900, broken.tm_mon + 1,
                  broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec, static_cast<unsigned>(milliseconds));
    return text;
}

// Goes through the tags in the order tableLines does and uses the same value text, so entry k
// matches table row k + 1. Use the same hex setting for both, or unchanged values may look
// changed.
std::vector<std::string> tableValues(const Host &host, bool hex) {
    std::vector<std::string> values;
    for (const TagState &tag : host.tags()) values.push_back(valueText(host, tag, hex));
    return values;
}

std::vector<std::string> tableLines(const Host &host, const TableStyle &style) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"NAME", "DRV", "ADDRESS", "TYPE", "VALUE", "RESULT", "FLAG", "TIME", "NOT SAMPLED"});
    for (const TagState &tag : host.tags()) {
        const auto value = host.gateValue(tag);
        const auto flag = host.gateFlag(tag);
        std::string type = dataTypeName(tag.definition.dataType);
        if (tag.definition.count > 1) type += "[" + std::to_string(tag.definition.count) + "]";
        rows.push_back(
            {tag.definition.name, std::to_string(tag.definition.driverNumber), tag.definition.address, type,
             valueText(host, tag, style.hex), resultText(tag), flag && *flag != 0 ? std::to_string(*flag) : "-",
             value ? formatStamp(value->unixSeconds, value->milliseconds) : "-", host.sampleSkipReason(tag)});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto &row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], row[k].size());
    }
    fitWidths(widths, style.columns);
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const auto &row = rows[r];
        // Row 0 is the header, so row r compares with previous[r - 1]. An empty or differently
        // sized list turns highlighting off. The uncut text is compared, so a change hidden behind
        // the '~' still shows.
        const bool changed =
            r > 0 && style.previous.size() == rows.size() - 1 && style.previous[r - 1] != row[kValueColumn];
        std::string line;
        std::size_t valueBegin = 0;
        std::size_t valueEnd = 0;
        for (std::size_t k = 0; k < row.size(); ++k) {
            const std::string cell = cut(row[k], widths[k]);
            if (k == kValueColumn) valueBegin = line.size();
            line += cell;
            if (k == kValueColumn) valueEnd = line.size();
            // cut() never returns more than the width, so the subtraction cannot wrap.
            if (k + 1 < row.size()) line += std::string(widths[k] - cell.size() + 2, ' ');
        }
        while (!line.empty() && line.back() == ' ') line.pop_back();
        // Columns that cannot give way further: the line itself is cut.
        line = fitText(line, style.columns);
        // The escape codes go in after the line is cut; earlier they would count as columns and
        // could be cut in half. A value that the cut has reached stays plain.
        if (changed && valueEnd > valueBegin && valueEnd <= line.size())
            line = line.substr(0, valueBegin) + kHighlightOn + line.substr(valueBegin, valueEnd - valueBegin) +
                   kHighlightOff + line.substr(valueEnd);
        lines.push_back(std::move(line));
    }
    return lines;
}

std::string fitText(const std::string &text, int columns) {
    if (columns <= 0) return text;
    return cut(text, static_cast<std::size_t>(columns));
}

void Screen::show(const std::string &title, const std::vector<std::string> &lines) {
    if (interactive_) {
        // Home the cursor and overwrite; clear each line's rest and whatever lies below.
        std::fputs(drawn_ ? "\x1b[H" : "\x1b[H\x1b[2J", out_);
        std::fprintf(out_, "%s\x1b[K\n", title.c_str());
        for (const std::string &line : lines) std::fprintf(out_, "%s\x1b[K\n", line.c_str());
        std::fputs("\x1b[J", out_);
    } else {
        std::fprintf(out_, "%s\n", title.c_str());
        for (const std::string &line : lines) std::fprintf(out_, "  %s\n", line.c_str());
    }
    // Pushes out the whole frame now, as a buffered stream could hold part of it back until a
    // later call.
    std::fflush(out_);
    drawn_ = true;
}

} // namespace kdxhost
