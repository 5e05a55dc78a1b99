/*
 * Makes text fit for a log line in one pass, writing each byte either unchanged or as a whole
 * escape.
 */
#include "driver/core/log_escape.h"

namespace kdx {

std::size_t escapeControlCharacters(std::string_view text, char *out, std::size_t size) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::size_t length = 0;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        // The bounds tests use >= to keep one byte for the terminator: with size 4, a tab after
        // two plain characters is dropped, since 2 + 2 >= 4.
        if (byte >= 32 && byte != 127) {
            if (length + 1 >= size) break;
            out[length++] = c;
        } else if (c == '\n' || c == '\r' || c == '\t') {
            if (length + 2 >= size) break;
            out[length++] = '\\';
            out[length++] = c == '\n' ? 'n' : c == '\r' ? 'r' : 't';
        } else {
            if (length + 4 >= size) break;
            out[length++] = '\\';
            out[length++] = 'x';
            out[length++] = kHex[byte >> 4];
            out[length++] = kHex[byte & 0xF];
        }
    }
    out[length] = '\0';
    return length;
}

} // namespace kdx
