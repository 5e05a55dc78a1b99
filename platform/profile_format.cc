#include "platform/profile_format.h"

#include <cstring>

namespace platform::profile_format {
namespace {

// ---- line classification ------------------------------------------------------------------

enum class LineKind { Blank, Comment, SectionHeader, KeyValue, Other };

struct LineInfo {
    LineKind kind = LineKind::Blank;
    std::string_view name; // section name or key
    std::string_view value;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

LineInfo classify(std::string_view line) {
    LineInfo info;
    const std::string_view text = trim(line);
    if (text.empty()) return info;
    if (text.front() == ';') {
        info.kind = LineKind::Comment;
        return info;
    }
    if (text.front() == '[') {
        const std::size_t close = text.find(']');
        info.kind = LineKind::SectionHeader;
        info.name = trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
        return info;
    }
    const std::size_t equals = text.find('=');
    if (equals == std::string_view::npos || trim(text.substr(0, equals)).empty()) {
        info.kind = LineKind::Other;
        return info;
    }
    info.kind = LineKind::KeyValue;
    info.name = trim(text.substr(0, equals));
    info.value = trim(text.substr(equals + 1));
    return info;
}

// The raw lines of a file, each with its own line end ("", "\n" or "\r\n").
struct RawLine {
    std::string text;
    std::string ending;
};

// Calls `visit(text, ending)` for each line, the ending being "", "\n", "\r" or "\r\n"; the
// texts point into `content`.
template <typename Visit>
void forEachLine(std::string_view content, Visit visit) {
    if (content.size() >= 3 && std::memcmp(content.data(), "\xEF\xBB\xBF", 3) == 0) {
        content.remove_prefix(3);
    }
    while (!content.empty()) {
        const std::size_t newline = content.find('\n');
        std::string_view text = content.substr(0, newline);
        std::string_view ending;
        if (newline == std::string_view::npos) {
            content = {};
        } else {
            ending = "\n";
            content.remove_prefix(newline + 1);
        }
        if (!text.empty() && text.back() == '\r') {
            text.remove_suffix(1);
            ending = ending.empty() ? std::string_view("\r") : std::string_view("\r\n");
        }
        visit(text, ending);
    }
}

std::vector<RawLine> splitLines(std::string_view content) {
    std::vector<RawLine> lines;
    forEachLine(content, [&lines](std::string_view text, std::string_view ending) {
        lines.push_back(RawLine{std::string(text), std::string(ending)});
    });
    return lines;
}

bool isQuote(char c) { return c == '"' || c == '\''; }

// The value a trimmed entry reads as: one pair of enclosing quotes goes, what is between them
// stays as it is (blanks included). A lone quote, or quotes that differ, are kept.
std::string_view unquoted(std::string_view value) {
    if (value.size() >= 2 && isQuote(value.front()) && value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

// Copies zero-terminated names and one more zero; a list that does not fit is cut, ends in two
// zeros and counts size - 2.
// `nameOf` gives each item's name, so the list is copied from the parse without a copy of its
// names first.
template <typename Items, typename NameOf>
std::size_t copyList(const Items &items, NameOf nameOf, char *buffer, std::size_t size) {
    std::size_t position = 0;
    for (const auto &item : items) {
        const std::string &name = nameOf(item);
        if (position + name.size() + 2 > size) {
            if (size < 2) {
                buffer[0] = '\0';
                return 0;
            }
            // The previous name may already end at size - 2; then nothing of this one fits.
            const std::size_t room = position < size - 2 ? size - 2 - position : 0;
            std::memcpy(buffer + position, name.data(), room < name.size() ? room : name.size());
            buffer[size - 2] = '\0';
            buffer[size - 1] = '\0';
            return size - 2;
        }
        std::memcpy(buffer + position, name.data(), name.size());
        position += name.size();
        buffer[position++] = '\0';
    }
    buffer[position] = '\0';
    return position;
}

} // namespace

std::shared_ptr<const Document> parse(std::string_view content) {
    auto document = std::make_shared<Document>();
    Section *current = nullptr;
    // The lines are classified where they lie in the content (a parse copies names and values only).
    forEachLine(content, [&](std::string_view text, std::string_view) {
        const LineInfo info = classify(text);
        if (info.kind == LineKind::SectionHeader) {
            document->sections.push_back(Section{std::string(info.name), {}});
            current = &document->sections.back();
        } else if (info.kind == LineKind::KeyValue && current != nullptr) {
            current->entries.push_back(Entry{std::string(info.name), std::string(unquoted(info.value))});
        }
    });
    if (document->sections.size() >= kIndexedSections) {
        for (std::size_t k = 0; k < document->sections.size(); ++k) {
            document->firstSection.emplace(document->sections[k].name, k);
        }
    }
    return document;
}

const Section *findSection(const Document &document, std::string_view name) {
    if (!document.firstSection.empty()) {
        const auto found = document.firstSection.find(name);
        return found != document.firstSection.end() ? &document.sections[found->second] : nullptr;
    }
    for (const Section &section : document.sections) {
        if (equalsIgnoreCase(section.name, name)) return &section;
    }
    return nullptr;
}

const Entry *findEntry(const Section &section, std::string_view key) {
    for (const Entry &entry : section.entries) {
        if (equalsIgnoreCase(entry.key, key)) return &entry;
    }
    return nullptr;
}

std::vector<std::string> sectionNames(const Document &document) {
    std::vector<std::string> names;
    names.reserve(document.sections.size());
    for (const Section &section : document.sections) names.push_back(section.name);
    return names;
}

std::vector<std::string> keyNames(const Section &section) {
    std::vector<std::string> names;
    names.reserve(section.entries.size());
    for (const Entry &entry : section.entries) names.push_back(entry.key);
    return names;
}

// ---- writing ------------------------------------------------------------------------------

bool hasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

// A section or key name that the reader would give back unchanged.
bool storableName(std::string_view name, bool isKey) {
    if (name.empty() || trim(name) != name || hasLineBreak(name)) return false;
    if (isKey) return name.find('=') == std::string_view::npos && name.front() != ';' && name.front() != '[';
    return name.find(']') == std::string_view::npos;
}

bool writableEntry(const char *section, const char *key, const char *value) {
    if (section == nullptr || !storableName(section, false)) return false;
    if (key != nullptr && !storableName(key, true)) return false;
    return value == nullptr || !hasLineBreak(value);
}

// A value with blanks at an end, or within a pair of quotes, would read back otherwise; one more
// pair of double quotes keeps it intact (the Windows reader also drops just that pair).
std::string storedValue(std::string_view value) {
    if (unquoted(trim(value)) == value) return std::string(value);
    std::string stored = "\"";
    stored += value;
    stored += '"';
    return stored;
}

// getProfileString's answer from one parse (null: the file is absent).
std::size_t answer(const Document *document, const char *section, const char *key, const char *defaultText,
                   char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const char *fallback = defaultText != nullptr ? defaultText : "";
    if (section == nullptr) {
        static const std::vector<Section> kNoSections;
        return copyList(
            document ? document->sections : kNoSections,
            [](const Section &item) -> const std::string & { return item.name; }, buffer, size);
    }
    const Section *found = document ? findSection(*document, section) : nullptr;
    if (found == nullptr || found->entries.empty()) return copyBounded(buffer, size, fallback);
    if (key == nullptr) {
        return copyList(
            found->entries, [](const Entry &item) -> const std::string & { return item.key; }, buffer, size);
    }
    const Entry *entry = findEntry(*found, key);
    return copyBounded(buffer, size, entry != nullptr ? std::string_view(entry->value) : std::string_view(fallback));
}

namespace {

std::string entryLine(std::string_view key, std::string_view value) {
    std::string line(key);
    line += '=';
    line += storedValue(value);
    return line;
}

// Applies one write to the lines; false when nothing changes.
bool edit(std::vector<RawLine> &lines, std::string_view section, const char *key, const char *value) {
    const std::string kEnd = "\r\n";
    // Where each section with the wanted name starts and ends (end = the next header or EOF).
    struct Span {
        std::size_t header;
        std::size_t end;
    };
    std::vector<Span> spans;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const LineInfo info = classify(lines[i].text);
        if (info.kind != LineKind::SectionHeader) continue;
        if (!spans.empty() && spans.back().end == lines.size()) spans.back().end = i;
        if (equalsIgnoreCase(info.name, section)) spans.push_back(Span{i, lines.size()});
    }

    if (key == nullptr) {
        // Every section of that name goes, so that none reads back afterwards.
        if (spans.empty()) return false;
        for (auto span = spans.rbegin(); span != spans.rend(); ++span) {
            lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(span->header),
                        lines.begin() + static_cast<std::ptrdiff_t>(span->end));
        }
        return true;
    }

    if (value == nullptr) {
        // Every entry of that key in the section that reads serve (the first of its name).
        if (spans.empty()) return false;
        bool removed = false;
        for (std::size_t i = spans.front().end; i-- > spans.front().header + 1;) {
            const LineInfo info = classify(lines[i].text);
            if (info.kind == LineKind::KeyValue && equalsIgnoreCase(info.name, key)) {
                lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i));
                removed = true;
            }
        }
        return removed;
    }

    auto terminateLast = [&]() {
        if (!lines.empty() && lines.back().ending.empty()) lines.back().ending = kEnd;
    };

    if (spans.empty()) {
        terminateLast();
        lines.push_back(RawLine{"[" + std::string(section) + "]", kEnd});
        lines.push_back(RawLine{entryLine(key, value), kEnd});
        return true;
    }
    const Span span = spans.front();
    std::size_t lastContent = span.header;
    for (std::size_t i = span.header + 1; i < span.end; ++i) {
        const LineInfo info = classify(lines[i].text);
        if (info.kind == LineKind::KeyValue && equalsIgnoreCase(info.name, key)) {
            const std::string replacement = entryLine(info.name, value);
            if (lines[i].text == replacement) return false;
            lines[i].text = replacement;
            return true;
        }
        if (info.kind == LineKind::KeyValue || info.kind == LineKind::Other) lastContent = i;
    }
    // A new key goes after the section's last entry, before blank lines and comments that
    // lead into the next section.
    if (lines[lastContent].ending.empty()) lines[lastContent].ending = kEnd;
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastContent + 1), RawLine{entryLine(key, value), kEnd});
    return true;
}

} // namespace

bool edited(std::string_view content, std::string_view section, const char *key, const char *value,
            std::string &output) {
    std::vector<RawLine> lines = splitLines(content);
    if (!edit(lines, section, key, value)) return false;
    output.clear();
    output.reserve(content.size() + 64);
    if (content.compare(0, 3, "\xEF\xBB\xBF") == 0) output = "\xEF\xBB\xBF";
    for (const RawLine &line : lines) {
        output += line.text;
        output += line.ending;
    }
    return true;
}

bool fileContent(const std::vector<ProfileSection> &sections, std::string &output, std::string *reason) {
    auto refuse = [reason](std::string why) {
        if (reason != nullptr) *reason = std::move(why);
        return false;
    };
    output.clear();
    for (const ProfileSection &section : sections) {
        if (!storableName(section.name, false)) return refuse("Section name cannot be stored: " + section.name);
        output += "[" + section.name + "]\r\n";
        for (const auto &[key, value] : section.entries) {
            if (!storableName(key, true)) return refuse("Key name cannot be stored: " + key);
            if (hasLineBreak(value)) return refuse("Value of " + key + " holds a line break");
            output += entryLine(key, value) + "\r\n";
        }
    }
    return true;
}

ProfileOutline outline(std::string_view content) {
    ProfileOutline outline;
    int number = 0;
    for (const RawLine &line : splitLines(content)) {
        ++number;
        const LineInfo info = classify(line.text);
        if (info.kind == LineKind::SectionHeader) {
            outline.sections.push_back(ProfileOutline::Section{std::string(info.name), number, {}});
        } else if (info.kind == LineKind::KeyValue && !outline.sections.empty()) {
            outline.sections.back().entries.push_back(
                ProfileOutline::Entry{std::string(info.name), std::string(info.value), number});
        } else if (info.kind == LineKind::KeyValue || info.kind == LineKind::Other) {
            outline.ignoredLines.push_back(number);
        }
    }
    return outline;
}

} // namespace platform::profile_format
