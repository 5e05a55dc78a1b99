/*
 * Turns text from files into trimmed pieces, lines and range-checked numbers, and makes text fit
 * for messages. Parsing failures come back as an empty optional rather than an exception or a
 * default, so callers must test the result before using it. The functions share no mutable state
 * and can be called in any order; readFile keeps the bytes as they are, which leaves line ends and
 * a byte order mark for splitLines to remove.
 */
#include "tools/kdxhost/text.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kdxhost {

// The result is a view into the caller's characters, so it must not outlive them. A carriage
// return is stripped at the end only, where a CRLF line leaves it.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::vector<std::string> splitWords(std::string_view text) {
    std::vector<std::string> words;
    std::size_t k = 0;
    while (k < text.size()) {
        while (k < text.size() && (text[k] == ' ' || text[k] == '\t' || text[k] == '\r')) ++k;
        const std::size_t start = k;
        while (k < text.size() && text[k] != ' ' && text[k] != '\t' && text[k] != '\r') ++k;
        // Trailing blanks make one last pass that finds no word; the test keeps that pass from
        // adding an empty string.
        if (k > start) words.emplace_back(text.substr(start, k - start));
    }
    return words;
}

std::vector<std::string> splitCommas(std::string_view text) {
    std::vector<std::string> pieces;
    // Without this exit the loop would return one empty piece for a blank text.
    if (trim(text).empty()) return pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        // Empty pieces are kept so that positions stay meaningful: "1,,2" gives "1", "" and "2",
        // and "1," gives "1" and "". After a final comma start equals text.size(), which substr
        // still accepts.
        pieces.emplace_back(trim(text.substr(start, comma == std::string_view::npos ? text.npos : comma - start)));
        if (comma == std::string_view::npos) break;
        start = comma + 1;
    }
    return pieces;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k) {
        // toupper is undefined for negative values other than EOF, so bytes from 0x80 up must pass
        // through unsigned char first.
        if (std::toupper(static_cast<unsigned char>(a[k])) != std::toupper(static_cast<unsigned char>(b[k])))
            return false;
    }
    return true;
}

std::string upperCase(std::string_view text) {
    std::string upper(text);
    for (char &c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::optional<std::int64_t> parseInteger(std::string_view text, std::int64_t low, std::int64_t high) {
    if (text.empty() || text.size() > 40) return std::nullopt;
    bool negative = false;
    std::size_t k = 0;
    if (text[k] == '+' || text[k] == '-') {
        negative = text[k] == '-';
        ++k;
    }
    int base = 10;
    // At least one character must follow the prefix. A bare "0x" therefore stays decimal and fails
    // at the 'x'. A leading zero does not mean octal: "010" is 10.
    if (text.size() - k > 2 && text[k] == '0' && (text[k + 1] == 'x' || text[k + 1] == 'X')) {
        base = 16;
        k += 2;
    }
    // Rejects a lone sign, which would otherwise come out as 0.
    if (k == text.size()) return std::nullopt;
    // Magnitudes up to 2^64 - 1 are gathered unsigned, so that 0xFFFFFFFF and INT64_MIN parse.
    unsigned long long magnitude = 0;
    for (; k < text.size(); ++k) {
        const char c = text[k];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        // Tests before multiplying, since unsigned overflow would wrap silently. In decimal, with
        // magnitude 1844674407370955161, a digit 5 still fits and gives 2^64 - 1, while a digit 6
        // is refused.
        if (magnitude > (~0ULL - static_cast<unsigned>(digit)) / static_cast<unsigned>(base)) return std::nullopt;
        magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    std::int64_t value = 0;
    if (negative) {
        if (magnitude > 9223372036854775808ULL) return std::nullopt;
        // 2^63 has no positive int64_t counterpart to negate, so the minimum is returned directly.
        value = magnitude == 9223372036854775808ULL ? INT64_MIN : -static_cast<std::int64_t>(magnitude);
    } else {
        if (magnitude > 9223372036854775807ULL) return std::nullopt;
        value = static_cast<std::int64_t>(magnitude);
    }
    if (value < low || value > high) return std::nullopt;
    return value;
}

std::optional<double> parseNumber(std::string_view text) {
    if (text.empty() || text.size() > 64) return std::nullopt;
    const std::string copy(text);
    // strtod skips leading white space by itself, which would let " 1" through.
    if (std::isspace(static_cast<unsigned char>(copy[0]))) return std::nullopt;
    char *end = nullptr;
    errno = 0;
    const double value = std::strtod(copy.c_str(), &end);
    // The end check refuses trailing text, an empty parse and an embedded NUL, where strtod stops
    // early. Overflow such as "1e999" yields infinity and fails the second test.
    if (end != copy.c_str() + copy.size() || !std::isfinite(value)) return std::nullopt;
    // Hexadecimal floats and "inf"/"nan" spellings are not numbers of these files.
    for (char c : copy) {
        if (c == 'x' || c == 'X' || c == 'n' || c == 'N' || c == 'i' || c == 'I') return std::nullopt;
    }
    return value;
}

std::vector<std::string> splitLines(std::string_view content) {
    std::vector<std::string> lines;
    std::size_t start = content.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0; // a UTF-8 byte order mark
    // A final line end adds no empty line, but blank lines inside are kept, so index + 1 is the
    // line number: "a\n\nb\n" gives "a", "" and "b".
    while (start < content.size()) {
        std::size_t end = content.find('\n', start);
        if (end == std::string_view::npos) end = content.size();
        std::string_view line = content.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        start = end + 1;
    }
    return lines;
}

std::optional<std::string> readFile(const std::string &path) {
    std::error_code error;
    // The error_code overload reports failure without throwing; directories are turned away here
    // as well.
    if (!std::filesystem::is_regular_file(path, error)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream content;
    // Inserting an empty stream buffer sets failbit on the destination, so without this exit an
    // empty file would look like a read failure.
    if (in.peek() == std::char_traits<char>::eof()) return std::string();
    content << in.rdbuf();
    if (in.bad() || content.fail()) return std::nullopt;
    return content.str();
}

std::optional<char> firstControlCharacter(std::string_view text) {
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) return c;
    }
    return std::nullopt;
}

std::string controlCharacterName(char c) {
    static constexpr const char *kNames[32] = {
        "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT", "LF",  "VT",  "FF", "CR", "SO", "SI",
        "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM", "SUB", "ESC", "FS", "GS", "RS", "US"};
    const auto code = static_cast<unsigned char>(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", code);
    const std::string name = code < 32 ? kNames[code] : code == 0x7F ? "DEL" : "";
    // A character that has no name here gives its hex code alone, so 'A' becomes "0x41".
    return name.empty() ? std::string(hex) : name + " (" + hex + ")";
}

std::string printable(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F) {
            const std::string name = controlCharacterName(c);
            // Keeps only the part before the space, so "ESC (0x1B)" is shown as <ESC>. The test
            // above matches the one in firstControlCharacter, and bytes from 0x80 up, such as
            // UTF-8 sequences, pass unchanged.
            shown += "<" + name.substr(0, name.find(' ')) + ">";
        } else {
            shown += c;
        }
    }
    return shown;
}

std::string located(const std::string &file, int line, const std::string &message) {
    return file + ":" + std::to_string(line) + ": " + message;
}

} // namespace kdxhost
