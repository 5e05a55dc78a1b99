#include "driver/core/log_escape.h"

namespace kdx {

namespace {

bool isControl(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 32 || byte == 127;
}

} // namespace

bool hasControlCharacters(std::string_view text) {
    for (const char c : text) {
        if (isControl(c)) return true;
    }
    return false;
}

std::string escapeControlCharacters(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string escaped;
    escaped.reserve(text.size() + 8);
    std::size_t plain = 0; // start of the run of bytes not yet copied
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!isControl(c)) {
            continue;
        }
        escaped.append(text, plain, i - plain);
        plain = i + 1;
        if (c == '\n') {
            escaped += "\\n";
        } else if (c == '\r') {
            escaped += "\\r";
        } else if (c == '\t') {
            escaped += "\\t";
        } else {
            const auto byte = static_cast<unsigned char>(c);
            const char hex[] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
            escaped.append(hex, sizeof hex);
        }
    }
    escaped.append(text, plain);
    return escaped;
}

} // namespace kdx
