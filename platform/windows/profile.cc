// Private-profile files on Windows: the layer's own reader and writer (profile_format.h) over
// Windows file access, so that both systems read and write these files alike. The system's
// GetPrivateProfileStringA/WritePrivateProfileStringA are not used: measured under Wine they cut
// lists and quoted values otherwise than documented and rewrite every line of a file they
// change, where callers rely on the documented cuts and on untouched lines. Every call reads
// the file afresh (the files are small and read at start-up).
#include "platform/profile.h"

#include <mutex>
#include <windows.h>

#include "platform/profile_format.h"
#include "platform/windows/file_io.h"

namespace platform {
namespace {

constexpr std::size_t kProfileSizeLimit = 16u * 1024 * 1024;
// Serialises read-modify-write cycles of this process.
std::mutex g_writeMutex;

// A relative name is taken from the current directory.
std::string resolvePath(const std::string &file) { return windows::absolutePath(file); }

std::shared_ptr<const profile_format::Document> readDocument(const std::string &file) {
    std::string content;
    if (windows::readWholeFile(resolvePath(file), content, kProfileSizeLimit) != windows::ReadResult::Ok) {
        return nullptr;
    }
    return profile_format::parse(content);
}

} // namespace

std::size_t getProfileString(const std::string &file, const char *section, const char *key, const char *defaultText,
                             char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const auto document = readDocument(file);
    return profile_format::answer(document.get(), section, key, defaultText, buffer, size);
}

ProfileReading::ProfileReading(const std::string &file) : document_(readDocument(file)) {}

std::size_t ProfileReading::getString(const char *section, const char *key, const char *defaultText, char *buffer,
                                      std::size_t size) const {
    return profile_format::answer(static_cast<const profile_format::Document *>(document_.get()), section, key,
                                  defaultText, buffer, size);
}

std::vector<std::string> ProfileReading::sectionNames() const {
    const auto *document = static_cast<const profile_format::Document *>(document_.get());
    return document != nullptr ? profile_format::sectionNames(*document) : std::vector<std::string>{};
}

std::optional<std::string> readProfileValue(const std::string &file, const std::string &section,
                                            const std::string &key) {
    const auto document = readDocument(file);
    const profile_format::Section *found = document ? profile_format::findSection(*document, section) : nullptr;
    const profile_format::Entry *entry = found != nullptr ? profile_format::findEntry(*found, key) : nullptr;
    if (entry == nullptr) return std::nullopt;
    return entry->value;
}

std::vector<std::string> profileKeyNames(const std::string &file, const std::string &section) {
    const auto document = readDocument(file);
    const profile_format::Section *found = document ? profile_format::findSection(*document, section) : nullptr;
    return found != nullptr ? profile_format::keyNames(*found) : std::vector<std::string>{};
}

std::vector<std::string> profileSectionNames(const std::string &file) {
    const auto document = readDocument(file);
    return document ? profile_format::sectionNames(*document) : std::vector<std::string>{};
}

std::optional<ProfileOutline> profileOutline(const std::string &file) {
    std::string content;
    if (windows::readWholeFile(resolvePath(file), content, kProfileSizeLimit) != windows::ReadResult::Ok)
        return std::nullopt;
    return profile_format::outline(content);
}

bool profileFileExists(const std::string &file) {
    const DWORD attributes = ::GetFileAttributesA(resolvePath(file).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

bool writeProfileFile(const std::string &file, const std::vector<ProfileSection> &sections, std::string *reason) {
    std::string output;
    if (!profile_format::fileContent(sections, output, reason)) return false;
    unsigned long error = 0;
    std::lock_guard<std::mutex> lock(g_writeMutex);
    if (!windows::replaceFile(resolvePath(file), output, false, &error)) {
        if (reason != nullptr) *reason = windows::errorText(error);
        return false;
    }
    return true;
}

bool writeProfileString(const std::string &file, const char *section, const char *key, const char *value) {
    if (!profile_format::writableEntry(section, key, value)) return false;
    const std::string path = resolvePath(file);
    std::lock_guard<std::mutex> lock(g_writeMutex);
    std::string content;
    const windows::ReadResult read = windows::readWholeFile(path, content, kProfileSizeLimit);
    if (read == windows::ReadResult::Failed) return false;
    if (read == windows::ReadResult::Missing && (key == nullptr || value == nullptr)) {
        return true; // nothing to delete
    }
    std::string output;
    if (!profile_format::edited(content, section, key, value, output)) return true;
    return windows::replaceFile(path, output, false);
}

// Nothing is cached here.
void flushProfileCache() {}

} // namespace platform
