// Log lines carry texts from outside (configuration values, tag addresses, the library's
// status texts). Control characters in them are written as escapes, so that a file or a tag
// can neither end a host log line early and forge the next one nor put binary bytes into it.
#pragma once

#include <cstddef>
#include <string_view>

namespace kdx {

// Room that escaping a text of `length` bytes may need, its terminator included.
constexpr std::size_t escapedSize(std::size_t length) { return 4 * length + 1; }

// Writes `text` into `out` (room for `size` bytes, at least 1) with every byte below 32 and 127
// escaped: "\n", "\r" and "\t" by name, any other as "\x" and two upper-case hex digits ("\x00",
// "\x1B", "\x7F"). Every other byte, the backslash of a Windows path included, stays as it is.
// The result is cut to fit (never inside an escape) and zero-terminated; returns its length.
std::size_t escapeControlCharacters(std::string_view text, char *out, std::size_t size);

} // namespace kdx
