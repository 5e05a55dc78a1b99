// Small text helpers shared by the host's file formats.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kdxhost {

std::string_view trim(std::string_view text);
// Words separated by blanks or tabs.
std::vector<std::string> splitWords(std::string_view text);
// Pieces between commas, each trimmed; an empty text gives no piece.
std::vector<std::string> splitCommas(std::string_view text);
bool equalsIgnoreCase(std::string_view a, std::string_view b);
std::string upperCase(std::string_view text);

// A whole decimal (optional sign) or 0x-hexadecimal integer within [low, high]; nothing when
// the text is anything else.
std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t low, std::int64_t high);
// A whole decimal floating-point number (no trailing characters), finite.
std::optional<double> parseNumber(std::string_view text);

// The lines of a text file's content, without their line ends (LF or CRLF) and without a
// UTF-8 byte order mark at the start.
std::vector<std::string> splitLines(std::string_view content);
// Reads a whole file; nothing when it cannot be read.
std::optional<std::string> readFile(const std::string &path);

// The first character below 0x20 (but tab) or DEL, when there is one.
std::optional<char> firstControlCharacter(std::string_view text);
// "ESC (0x1B)": a control character by name, for messages that must not show it raw.
std::string controlCharacterName(char c);
// The text with every control character (but tab) written as its name: "<ESC>".
std::string printable(std::string_view text);

// "file:line: message"
std::string located(const std::string &file, int line, const std::string &message);

} // namespace kdxhost
