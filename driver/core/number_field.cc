#include "driver/core/number_field.h"

namespace kdx {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

std::optional<std::int32_t> readNumberField(std::string_view text, std::size_t position, int width) {
    if (width <= 0 || position >= text.size()) {
        return std::nullopt;
    }
    std::size_t at = position;
    while (at < text.size() && isBlank(text[at])) {
        ++at; // skipped blanks do not count towards the width
    }
    const std::size_t end = text.size() - at < static_cast<std::size_t>(width) ? text.size() : at + width;
    bool negative = false;
    if (at < end && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    if (at >= end || !isDigit(text[at])) {
        return std::nullopt;
    }
    // Widths are small (at most five characters), so the value cannot overflow.
    std::int64_t value = 0;
    for (; at < end && isDigit(text[at]); ++at) {
        value = value * 10 + (text[at] - '0');
    }
    return static_cast<std::int32_t>(negative ? -value : value);
}

} // namespace kdx
