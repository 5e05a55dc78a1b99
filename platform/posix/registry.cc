// The registry as a text file in the style of an exported registry:
//   [Software\Maker\Suite]            a key; an optional "HKEY_LOCAL_MACHINE\" prefix is dropped
//   "Name"="text"                     string; \\ and \" are the only escapes
//   "Count"=dword:0000002a            32-bit number in hex
//   "Blob"=hex:aa,bb,cc               bytes; a line ending in '\' continues on the next line
//   @="text"                          the key's unnamed value
// Lines starting with ';' or '#', blank lines and anything unrecognised are skipped. A key
// also exists when only keys below it are listed. Keys listed twice are one key; the first
// listing of a value wins. Writes keep every other line as it was and end lines in LF.

#include "platform/registry.h"

#include <cstdlib>
#include <mutex>
#include <string_view>

#include "platform/posix/file_io.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr const char *kDefaultRegistryFile = "/etc/kdx/registry.txt";
constexpr std::size_t kRegistrySizeLimit = 16u * 1024 * 1024;
constexpr long kSuccess = 0;
constexpr long kNotFound = 2;
constexpr long kAccessDenied = 5;
constexpr long kInvalidParameter = 87;

std::mutex g_writeMutex;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool startsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// A logical line: one or more physical lines (hex values may continue with a trailing '\').
struct LogicalLine {
    std::size_t first = 0; // index of its first physical line
    std::size_t count = 1;
    std::string text; // joined, trimmed
};

std::vector<std::string> physicalLines(std::string_view content) {
    std::vector<std::string> lines;
    while (!content.empty()) {
        const std::size_t newline = content.find('\n');
        lines.emplace_back(content.substr(0, newline));
        if (newline == std::string_view::npos) break;
        content.remove_prefix(newline + 1);
    }
    return lines;
}

std::vector<LogicalLine> logicalLines(const std::vector<std::string> &lines) {
    std::vector<LogicalLine> result;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        LogicalLine line;
        line.first = i;
        std::string text(trim(lines[i]));
        // Only a value line continues (a key path may end in a backslash on its own).
        while (!text.empty() && text.front() != '[' && text.back() == '\\' && i + 1 < lines.size()) {
            text.pop_back();
            text += trim(lines[++i]);
            ++line.count;
        }
        line.text = std::move(text);
        result.push_back(std::move(line));
    }
    return result;
}

// A key header's path, or nothing when the line is not a header.
std::optional<std::string> headerPath(std::string_view text) {
    if (text.size() < 2 || text.front() != '[' || text.back() != ']') return std::nullopt;
    std::string path = normalizeRegistryPath(std::string(text.substr(1, text.size() - 2)));
    for (std::string_view root : {"HKEY_LOCAL_MACHINE", "HKLM"}) {
        if (equalsIgnoreCase(path, root)) return std::string();
        if (startsWithIgnoreCase(path, root) && path.size() > root.size() && path[root.size()] == '\\') {
            return path.substr(root.size() + 1);
        }
    }
    return path;
}

// Reads a quoted text at `text[position]` (which is '"'), advancing past the closing quote.
std::optional<std::string> quoted(std::string_view text, std::size_t &position) {
    if (position >= text.size() || text[position] != '"') return std::nullopt;
    std::string result;
    for (std::size_t i = position + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && i + 1 < text.size() && (text[i + 1] == '\\' || text[i + 1] == '"')) {
            result += text[++i];
        } else if (c == '"') {
            position = i + 1;
            return result;
        } else {
            result += c;
        }
    }
    return std::nullopt;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::optional<RegistryValue> parseData(std::string_view data) {
    RegistryValue value;
    std::size_t position = 0;
    if (!data.empty() && data.front() == '"') {
        auto text = quoted(data, position);
        if (!text || !trim(data.substr(position)).empty()) return std::nullopt;
        value.type = RegistryType::String;
        value.data.assign(text->begin(), text->end());
        return value;
    }
    if (startsWithIgnoreCase(data, "dword:")) {
        const std::string_view digits = trim(data.substr(6));
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        std::uint32_t number = 0;
        for (char c : digits) {
            const int digit = hexDigit(c);
            if (digit < 0) return std::nullopt;
            number = number << 4 | static_cast<std::uint32_t>(digit);
        }
        value.type = RegistryType::Dword;
        for (int shift = 0; shift < 32; shift += 8) value.data.push_back(static_cast<std::uint8_t>(number >> shift));
        return value;
    }
    if (startsWithIgnoreCase(data, "hex")) {
        const std::size_t colon = data.find(':');
        if (colon == std::string_view::npos) return std::nullopt;
        value.type = RegistryType::Binary;
        std::string_view bytes = data.substr(colon + 1);
        while (!trim(bytes).empty()) {
            const std::size_t comma = bytes.find(',');
            const std::string_view item = trim(bytes.substr(0, comma));
            if (item.empty() || item.size() > 2) return std::nullopt;
            int byte = 0;
            for (char c : item) {
                const int digit = hexDigit(c);
                if (digit < 0) return std::nullopt;
                byte = byte << 4 | digit;
            }
            value.data.push_back(static_cast<std::uint8_t>(byte));
            if (comma == std::string_view::npos) break;
            bytes.remove_prefix(comma + 1);
        }
        return value;
    }
    return std::nullopt;
}

// The name of a value line and the start of its data, or nothing when the line is not one.
std::optional<std::string> valueName(std::string_view text, std::string_view &data) {
    std::size_t position = 0;
    std::string name;
    if (!text.empty() && text.front() == '@') {
        position = 1;
    } else {
        auto parsed = quoted(text, position);
        if (!parsed) return std::nullopt;
        name = std::move(*parsed);
    }
    const std::string_view rest = trim(text.substr(position));
    if (rest.empty() || rest.front() != '=') return std::nullopt;
    data = trim(rest.substr(1));
    return name;
}

struct RegistryFile {
    std::vector<std::string> lines;
    std::vector<LogicalLine> logical;
    bool readable = true;
};

RegistryFile readRegistry() {
    RegistryFile file;
    std::string content;
    const posix::ReadResult result = posix::readWholeFile(registryFilePath(), content, nullptr, kRegistrySizeLimit);
    file.readable = result != posix::ReadResult::Failed;
    file.lines = physicalLines(content);
    file.logical = logicalLines(file.lines);
    return file;
}

bool keyListed(const RegistryFile &file, const std::string &path) {
    if (path.empty()) return true;
    for (const LogicalLine &line : file.logical) {
        const auto header = headerPath(line.text);
        if (!header) continue;
        if (equalsIgnoreCase(*header, path)) return true;
        if (header->size() > path.size() && (*header)[path.size()] == '\\' &&
            equalsIgnoreCase(std::string_view(*header).substr(0, path.size()), path)) {
            return true;
        }
    }
    return false;
}

std::string escape(std::string_view text) {
    std::string result;
    for (char c : text) {
        if (c == '\\' || c == '"') result += '\\';
        result += c;
    }
    return result;
}

std::string valueLine(const std::string &name, const std::string &data) {
    return (name.empty() ? std::string("@") : "\"" + escape(name) + "\"") + "=" + data;
}

// Where a write goes: the first listing of the key, the value's line in it, and the line after
// which a new value is added.
struct WritePlace {
    bool keyFound = false;
    const LogicalLine *valueLine = nullptr;
    std::string existingName;
    std::size_t insertAfter = 0;
};

WritePlace findWritePlace(const RegistryFile &file, const std::string &path, const std::string *name) {
    WritePlace place;
    for (const LogicalLine &line : file.logical) {
        const auto listed = headerPath(line.text);
        if (!place.keyFound) {
            if (listed && equalsIgnoreCase(*listed, path)) {
                place.keyFound = true;
                place.insertAfter = line.first;
            }
            continue;
        }
        if (listed) break; // the next key begins
        std::string_view ignored;
        const auto listedName = valueName(line.text, ignored);
        if (name != nullptr && listedName && equalsIgnoreCase(*listedName, *name)) {
            place.valueLine = &line;
            place.existingName = *listedName;
            return place;
        }
        // New values go after the key's last value, before comments leading into the next key.
        if (!line.text.empty() && line.text.front() != ';' && line.text.front() != '#') {
            place.insertAfter = line.first + line.count - 1;
        }
    }
    return place;
}

// Creates the key (name null) or sets one of its values to `data` (already in file form).
long writeValue(const std::string &keyPath, const std::string *name, const std::string &data) {
    const std::string path = normalizeRegistryPath(keyPath);
    if (path.empty() && name == nullptr) return kSuccess; // the root always exists
    if (name != nullptr && name->find_first_of("\r\n") != std::string::npos) return kInvalidParameter;
    if (data.find_first_of("\r\n") != std::string::npos) return kInvalidParameter;

    std::lock_guard<std::mutex> lock(g_writeMutex);
    RegistryFile file = readRegistry();
    if (!file.readable) return kAccessDenied;
    if (name == nullptr && keyListed(file, path)) return kSuccess;

    const WritePlace place = findWritePlace(file, path, name);
    std::vector<std::string> &lines = file.lines;
    if (place.valueLine != nullptr) {
        const std::size_t first = place.valueLine->first;
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(first + 1),
                    lines.begin() + static_cast<std::ptrdiff_t>(first + place.valueLine->count));
        lines[first] = valueLine(place.existingName, data);
    } else if (place.keyFound) {
        lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(place.insertAfter + 1), valueLine(*name, data));
    } else {
        if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + path + "]");
        if (name != nullptr) lines.push_back(valueLine(*name, data));
    }
    std::string output;
    for (const std::string &line : lines) {
        output += line;
        output += '\n';
    }
    return posix::replaceFile(registryFilePath(), output, true) ? kSuccess : kAccessDenied;
}

} // namespace

std::string registryFilePath() {
    const char *configured = std::getenv(kRegistryFileVariable);
    return configured != nullptr && configured[0] != '\0' ? std::string(configured) : std::string(kDefaultRegistryFile);
}

bool useRegistryFile(const std::string &path) { return ::setenv(kRegistryFileVariable, path.c_str(), 1) == 0; }

long registryOpenKey(const std::string &keyPath) {
    const RegistryFile file = readRegistry();
    return keyListed(file, normalizeRegistryPath(keyPath)) ? kSuccess : kNotFound;
}

long registryCreateKey(const std::string &keyPath) { return writeValue(keyPath, nullptr, std::string()); }

std::optional<RegistryValue> registryReadValue(const std::string &keyPath, const std::string &valueName) {
    const std::string path = normalizeRegistryPath(keyPath);
    const RegistryFile file = readRegistry();
    bool inKey = false;
    for (const LogicalLine &line : file.logical) {
        if (const auto header = headerPath(line.text)) {
            inKey = equalsIgnoreCase(*header, path);
            continue;
        }
        if (!inKey) continue;
        std::string_view data;
        const auto name = ::platform::valueName(line.text, data);
        if (name && equalsIgnoreCase(*name, valueName)) {
            return parseData(data); // a malformed first listing reads as absent
        }
    }
    return std::nullopt;
}

long registryWriteString(const std::string &keyPath, const std::string &valueName, const std::string &value) {
    return writeValue(keyPath, &valueName, "\"" + escape(value) + "\"");
}

long registryWriteDword(const std::string &keyPath, const std::string &valueName, std::uint32_t value) {
    static const char kDigits[] = "0123456789abcdef";
    std::string data = "dword:";
    for (int shift = 28; shift >= 0; shift -= 4) data += kDigits[(value >> shift) & 0xF];
    return writeValue(keyPath, &valueName, data);
}

} // namespace platform
