// The copy of a tag's address text that log lines and the parsers work on: at most 255
// characters, always terminated, read from the host's text without passing its terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace kdx {

inline constexpr std::size_t kTagTextLength = 255;

struct TagText {
    char text[kTagTextLength + 1];
    std::size_t length;  // of the copy
    bool cut;            // the host's text was longer than the copy

    // A null text gives the empty copy.
    explicit TagText(const char *source, bool upperCase = false) : text{}, length(0), cut(false) {
        if (source == nullptr) {
            return;
        }
        while (length < kTagTextLength && source[length] != '\0') {
            const char c = source[length];
            text[length] = upperCase && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
            ++length;
        }
        cut = source[length] != '\0';
    }

    const char *c_str() const { return text; }
    std::string_view view() const { return {text, length}; }
    // The text from `position` on; empty at and past the end.
    std::string_view tail(std::size_t position) const {
        return position < length ? std::string_view(text + position, length - position) : std::string_view();
    }
    // The character at `position`, the zero character at and past the end.
    char at(std::size_t position) const { return position < length ? text[position] : '\0'; }
};

} // namespace kdx
