// Private-profile (INI) files with the semantics the driver and configurator rely on:
// - section and key names compare without regard to case; the first match wins;
// - a value loses the blanks around it, and then, as on Windows, one pair of enclosing quotes
//   when it begins and ends with the same quote character (" or '): "" reads as empty, a quote
//   at one end only or in the middle stays; no escapes are interpreted; LF and CRLF line ends
//   are both read;
// - a section that does not exist, or that lists no key, counts as absent;
// - results are cut to the caller's buffer, always zero-terminated;
// - a line whose first non-blank character is ';' is a comment; "[name]" starts a section;
//   "key=value" splits at the first '='; a line without '=' (or with nothing before it) is
//   ignored, and so are entries before the first section.
// File names may be Windows-style (".\KDXLMR01.INT"): every '\' counts as '/', and relative
// names are taken from the current directory at the call.
// A file is parsed once and served from memory until its inode, size, modification or change
// time (to the nanosecond) differs; every read costs one stat.
// All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

// GetPrivateProfileString's contract. With a key: copies the key's value, or `defaultText`
// when the file, section or key is absent, into `buffer` (at most size - 1 characters and a
// terminating zero) and returns the number of characters copied; a value is unquoted before it
// is cut, so a cut value is the start of the unquoted one. With a null key: copies the
// section's key names in file order (duplicates included), each zero-terminated, the list
// ending in one more zero; when the list does not fit, it is cut and ends in two zeros, and the
// result is size - 2. An absent (or empty) section copies `defaultText` instead. A null
// defaultText counts as "". size 0 copies nothing and returns 0.
std::size_t getProfileString(const std::string &file, const char *section, const char *key, const char *defaultText,
                             char *buffer, std::size_t size);

// One reading of a file: every question answers from the content the file had when the
// reading was taken, with no further access to the file. A reader that asks many questions
// sees one version of the file (a save in between cannot mix two) and pays for one stat. A
// file that does not exist or cannot be read gives a reading in which every section is absent.
class ProfileReading {
public:
    explicit ProfileReading(const std::string &file);
    // getProfileString's contract, answered from this reading.
    std::size_t getString(const char *section, const char *key, const char *defaultText, char *buffer,
                          std::size_t size) const;
    // The names of the reading's sections in file order (duplicates and empty sections included).
    std::vector<std::string> sectionNames() const;

private:
    std::shared_ptr<const void> document_;
};

// Convenience forms over the same cache.
std::optional<std::string> readProfileValue(const std::string &file, const std::string &section,
                                            const std::string &key);
std::vector<std::string> profileKeyNames(const std::string &file, const std::string &section);
std::vector<std::string> profileSectionNames(const std::string &file);
bool profileFileExists(const std::string &file);

// Where the readers above find things, for programs that point a user at a line: every
// section header and every entry of the file in file order (duplicates included), each with
// its line number (the first line is 1), and the lines the readers ignore (neither blank, a
// comment, a header nor an entry; entries before the first section). Nothing when the file
// cannot be read.
struct ProfileOutline {
    struct Entry {
        std::string key;
        std::string value;
        int line = 0;
    };
    struct Section {
        std::string name;
        int line = 0;
        std::vector<Entry> entries;
    };
    std::vector<Section> sections;
    std::vector<int> ignoredLines;
};
std::optional<ProfileOutline> profileOutline(const std::string &file);

// WritePrivateProfileString's contract: creates the file, the section and the key as needed
// and replaces the first matching key's value in place; a new key goes after the last entry of
// its section, a new section at the end of the file. A null value deletes the key (every
// listing of it in the first section of that name), a null key deletes every section of that
// name; deleting what is absent succeeds without writing. Lines the write adds end in CRLF
// (the files are shared with Windows tools); a replaced line keeps its own line end, and every
// other line stays byte for byte. A value that would read back otherwise (blanks at an end, or
// enclosed in a pair of quotes) is written inside one more pair of double quotes. The
// file is replaced atomically (temporary file and rename), so readers never see half a file.
// Returns false when the file cannot be written, when `section` is null, or when a name or
// value cannot be read back as given (line breaks; a key with '=' or starting with ';' or '[';
// a section name with ']'; names with blanks around them).
bool writeProfileString(const std::string &file, const char *section, const char *key, const char *value);

// One section of a file written whole: its name and its keys with their values, in order.
struct ProfileSection {
    std::string name;
    std::vector<std::pair<std::string, std::string>> entries;
};

// Replaces the whole file with these sections, in order (CRLF line ends), in one atomic
// write: what writeProfileString calls key by key on an emptied file would leave, without
// rewriting the file once per key. Returns false, writing nothing, when a name or value could
// not be read back as given (see writeProfileString) or the file cannot be written; then
// *reason, when given, says why in words for the user ("Is a directory", ...).
bool writeProfileFile(const std::string &file, const std::vector<ProfileSection> &sections,
                      std::string *reason = nullptr);

// Drops every cached parse (tests that rewrite files within one clock tick use it).
void flushProfileCache();

} // namespace platform
