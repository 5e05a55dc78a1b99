#include "tools/kdxhost/table.h"

#include <algorithm>
#include <ctime>

#include "platform/clock.h"
#include "tools/kdxhost/values.h"

namespace kdxhost {
namespace {

std::string resultText(const TagState &tag) {
    if (!tag.hasResult) return "-";
    if (!tag.accepted()) return "refused " + std::to_string(tag.checkResult);
    return "rc " + std::to_string(tag.lastResult);
}

std::string valueText(const Host &host, const TagState &tag) {
    if (tag.definition.count > 1) {
        if (tag.elements.empty()) return "-";
        std::string text;
        for (std::size_t k = 0; k < tag.elements.size(); ++k) {
            if (k > 0) text += ", ";
            text += formatValue(tag.definition.dataType, tag.elements[k]);
        }
        return text;
    }
    const auto value = host.gateValue(tag);
    return value ? formatValue(tag.definition.dataType, value->value) : "-";
}

} // namespace

std::string formatStamp(std::int64_t unixSeconds, std::uint16_t milliseconds) {
    std::tm broken{};
    if (!platform::localTime(unixSeconds, broken)) return "?";
    char text[48];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03u", broken.tm_year + 1900, broken.tm_mon + 1,
                  broken.tm_mday, broken.tm_hour, broken.tm_min, broken.tm_sec, static_cast<unsigned>(milliseconds));
    return text;
}

std::vector<std::string> tableLines(const Host &host) {
    std::vector<std::vector<std::string>> rows;
    rows.push_back({"NAME", "DRV", "ADDRESS", "TYPE", "VALUE", "RESULT", "FLAG", "TIME"});
    for (const TagState &tag : host.tags()) {
        const auto value = host.gateValue(tag);
        const auto flag = host.gateFlag(tag);
        std::string type = dataTypeName(tag.definition.dataType);
        if (tag.definition.count > 1) type += "[" + std::to_string(tag.definition.count) + "]";
        rows.push_back({tag.definition.name, std::to_string(tag.definition.driverNumber), tag.definition.address, type,
                        valueText(host, tag), resultText(tag), flag && *flag != 0 ? std::to_string(*flag) : "-",
                        value ? formatStamp(value->unixSeconds, value->milliseconds) : "-"});
    }
    std::vector<std::size_t> widths(rows.front().size(), 0);
    for (const auto &row : rows) {
        for (std::size_t k = 0; k < row.size(); ++k) widths[k] = std::max(widths[k], row[k].size());
    }
    std::vector<std::string> lines;
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t k = 0; k < row.size(); ++k) {
            line += row[k];
            if (k + 1 < row.size()) line += std::string(widths[k] - row[k].size() + 2, ' ');
        }
        lines.push_back(std::move(line));
    }
    return lines;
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
    std::fflush(out_);
    drawn_ = true;
}

} // namespace kdxhost
