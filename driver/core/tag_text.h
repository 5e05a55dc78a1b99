// The copy of a tag's address text that log lines and the parsers work on: at most 255
// characters, always terminated, read from the host's text without passing its terminator.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace kdx {

inline constexpr std::size_t kTagTextLength = 255;

struct TagText {
    char text[kTagTextLength + 1];
    std::size_t length; // of the copy
    bool cut;           // the host's text was longer than the copy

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

// A TagText made at its first use, so that a command copies the host's text only when it logs
// a line or reads the text, not on every successful read.
class LazyTagText {
public:
    explicit LazyTagText(const char *source) : source_(source) {}
    const TagText &get() {
        if (!text_) {
            text_.emplace(source_);
        }
        return *text_;
    }
    const char *c_str() { return get().c_str(); }

private:
    const char *source_;
    std::optional<TagText> text_;
};

} // namespace kdx
