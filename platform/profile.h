// Private-profile (INI) files with the semantics the driver and configurator rely on:
// - section and key names compare without regard to case; the first match wins;
// - values are returned as written (leading and trailing blanks of a value are dropped, no
//   quotes or escapes are interpreted); LF and CRLF line ends are both read;
// - a section that does not exist, or that lists no key, counts as absent;
// - results are cut to the caller's buffer, always zero-terminated.
// A file is parsed once and served from memory until its size, time or inode changes.
// All functions may be called from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// GetPrivateProfileString's contract. With a key: copies the key's value, or `defaultText`
// when the file, section or key is absent, into `buffer` (at most size - 1 characters and a
// terminating zero) and returns the number of characters copied. With a null key: copies the
// section's key names in file order (duplicates included), each zero-terminated, the list
// ending in one more zero; when the list does not fit, it is cut and ends in two zeros, and the
// result is size - 2. An absent (or empty) section copies `defaultText` instead. A null
// defaultText counts as "". size 0 copies nothing and returns 0.
std::size_t getProfileString(const std::string &file, const char *section, const char *key,
                             const char *defaultText, char *buffer, std::size_t size);

// Convenience forms over the same cache.
std::optional<std::string> readProfileValue(const std::string &file, const std::string &section,
                                            const std::string &key);
std::vector<std::string> profileKeyNames(const std::string &file, const std::string &section);
std::vector<std::string> profileSectionNames(const std::string &file);
bool profileFileExists(const std::string &file);

// WritePrivateProfileString's contract: creates the file, the section and the key as needed
// and replaces the first matching key's value; a null value deletes the key, a null key deletes
// the whole section. Returns false when the file cannot be written.
bool writeProfileString(const std::string &file, const char *section, const char *key,
                        const char *value);

// Drops every cached parse (tests that rewrite files within one clock tick use it).
void flushProfileCache();

} // namespace platform
