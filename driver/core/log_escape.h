// Log lines carry texts from outside (configuration values, tag addresses, the library's
// status texts). Control characters in them are written as escapes, so that a file or a tag
// can neither end a host log line early and forge the next one nor put binary bytes into it.
#pragma once

#include <string>
#include <string_view>

namespace kdx {

// `text` with every byte below 32 and 127 escaped: "\n", "\r" and "\t" by name, any other as
// "\x" and two upper-case hex digits ("\x00", "\x1B", "\x7F"). Every other byte, the backslash
// of a Windows path included, stays as it is.
std::string escapeControlCharacters(std::string_view text);
// Whether escapeControlCharacters would change `text` (most lines need no copy).
bool hasControlCharacters(std::string_view text);

} // namespace kdx
