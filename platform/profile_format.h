// The private-profile format, shared by every platform's profile functions: how lines are read
// and written, the parse of a whole file and the answers given from it. Pure text work, no OS
// call; internal to the platform layer.
//
// Line rules (reading and writing agree on them):
// - blanks (space, tab) around section names, keys and values are dropped; a UTF-8 byte order
//   mark at the start of the file is skipped;
// - a value that then begins and ends with the same quote character (" or ') reads without that
//   pair, as on Windows; a value that would not read back as given is written inside one more
//   pair of double quotes;
// - a line whose first non-blank character is ';' is a comment;
// - "[name]" starts a section; text after the ']' is ignored, a missing ']' ends the name at
//   the end of the line;
// - inside a section, "key=value" is an entry (split at the first '='); a line without '=' and
//   a line with an empty key are ignored, as are entries before the first section.
// Lines that a write adds end in CRLF, since the files are shared with Windows tools; a
// replaced line keeps its own line end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/profile.h"
#include "platform/text.h"

namespace platform::profile_format {

struct Entry {
    std::string key;
    std::string value;
};

struct Section {
    std::string name;
    std::vector<Entry> entries;
};

// Section names compare without regard to case (ASCII letters, as equalsIgnoreCase): the index
// hashes and compares names folded, without a folded copy of them.
inline char foldedLetter(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

struct FoldedHash {
    std::size_t operator()(std::string_view name) const {
        // 64-bit FNV-1a, also where size_t is 32 bits wide.
        std::uint64_t hash = 14695981039346656037ull;
        for (const char c : name) {
            hash = (hash ^ static_cast<unsigned char>(foldedLetter(c))) * 1099511628211ull;
        }
        return static_cast<std::size_t>(hash ^ (hash >> 32));
    }
};

struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const { return equalsIgnoreCase(a, b); }
};

// Below this many sections a scan is quicker than the index.
constexpr std::size_t kIndexedSections = 16;

struct Document {
    Document() = default;
    // The index points into the sections: a copy would point into the original's.
    Document(const Document &) = delete;
    Document &operator=(const Document &) = delete;

    std::vector<Section> sections;
    // The first section of each folded name, for files with many sections (a cold start asks
    // for 256 sections and reads every key of each defined one).
    std::unordered_map<std::string_view, std::size_t, FoldedHash, FoldedEqual> firstSection;
};

// The parse of a file's content.
std::shared_ptr<const Document> parse(std::string_view content);

const Section *findSection(const Document &document, std::string_view name);
const Entry *findEntry(const Section &section, std::string_view key);
std::vector<std::string> sectionNames(const Document &document);
std::vector<std::string> keyNames(const Section &section);

// getProfileString's answer from one parse (null: the file is absent).
std::size_t answer(const Document *document, const char *section, const char *key, const char *defaultText,
                   char *buffer, std::size_t size);

// ---- writing ------------------------------------------------------------------------------

bool hasLineBreak(std::string_view text);
// A section or key name that the reader would give back unchanged.
bool storableName(std::string_view name, bool isKey);
// Whether writeProfileString may write this: a section, a key (null: the whole section) and a
// value (null: the key) that read back as given.
bool writableEntry(const char *section, const char *key, const char *value);
// A value as it is written, so that it reads back as given.
std::string storedValue(std::string_view value);

// `content` after one writeProfileString; false when nothing changes.
bool edited(std::string_view content, std::string_view section, const char *key, const char *value,
            std::string &output);

// The content writeProfileFile writes for `sections`; false, with *reason when given, when a
// name or value could not be read back as given.
bool fileContent(const std::vector<ProfileSection> &sections, std::string &output, std::string *reason);

// The outline of a file's content (see profileOutline).
ProfileOutline outline(std::string_view content);

} // namespace platform::profile_format
