// Private-profile files through the system's own reader and writer (GetPrivateProfileStringA
// and WritePrivateProfileStringA), which keep their own cache. A reading, an outline and a whole
// file written at once are this layer's (profile_format.h), since the system has no such forms.
#include "platform/profile.h"

#include <climits>
#include <windows.h>

#include "platform/profile_format.h"
#include "platform/windows/file_io.h"

namespace platform {
namespace {

constexpr std::size_t kProfileSizeLimit = 16u * 1024 * 1024;

// A relative name is taken from the current directory, not from the Windows directory where
// the system looks for a bare file name.
std::string resolvePath(const std::string &file) { return windows::absolutePath(file); }

DWORD bufferSize(std::size_t size) { return size > 0x7FFFFFFFu ? 0x7FFFFFFFu : static_cast<DWORD>(size); }

// The system's answer whole: a value, or a list of names (each zero-terminated), grown until
// it fits.
std::string nativeString(const std::string &path, const char *section, const char *key, const char *defaultText) {
    std::string buffer(1024, '\0');
    for (;;) {
        const DWORD length = ::GetPrivateProfileStringA(section, key, defaultText, buffer.data(),
                                                        static_cast<DWORD>(buffer.size()), path.c_str());
        const bool list = section == nullptr || key == nullptr;
        const std::size_t full = buffer.size() - (list ? 2 : 1);
        if (length < full || buffer.size() >= kProfileSizeLimit) {
            buffer.resize(length);
            return buffer;
        }
        buffer.assign(buffer.size() * 4, '\0');
    }
}

std::vector<std::string> splitNames(const std::string &list) {
    std::vector<std::string> names;
    std::size_t start = 0;
    while (start < list.size()) {
        const std::size_t end = list.find('\0', start);
        const std::size_t stop = end == std::string::npos ? list.size() : end;
        if (stop > start) names.push_back(list.substr(start, stop - start));
        start = stop + 1;
    }
    return names;
}

std::shared_ptr<const profile_format::Document> readDocument(const std::string &file) {
    std::string content;
    if (windows::readWholeFile(resolvePath(file), content, kProfileSizeLimit) != windows::ReadResult::Ok) {
        return nullptr;
    }
    return profile_format::parse(content);
}

} // namespace

std::size_t getProfileString(const std::string &file, const char *section, const char *key,
                             const char *defaultText, char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    return ::GetPrivateProfileStringA(section, key, defaultText != nullptr ? defaultText : "", buffer,
                                      bufferSize(size), resolvePath(file).c_str());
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
    const std::string path = resolvePath(file);
    // The system gives no "absent": a value that equals neither of two defaults, or both calls
    // answering the same, was found.
    const std::string first = nativeString(path, section.c_str(), key.c_str(), "\x01");
    if (first != "\x01") return first;
    const std::string second = nativeString(path, section.c_str(), key.c_str(), "\x02");
    if (second != "\x02") return second;
    return std::nullopt;
}

std::vector<std::string> profileKeyNames(const std::string &file, const std::string &section) {
    return splitNames(nativeString(resolvePath(file), section.c_str(), nullptr, ""));
}

std::vector<std::string> profileSectionNames(const std::string &file) {
    return splitNames(nativeString(resolvePath(file), nullptr, nullptr, ""));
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

bool writeProfileFile(const std::string &file, const std::vector<ProfileSection> &sections,
                      std::string *reason) {
    std::string output;
    if (!profile_format::fileContent(sections, output, reason)) return false;
    unsigned long error = 0;
    const std::string path = resolvePath(file);
    const bool written = windows::replaceFile(path, output, false, &error);
    // The system's cache must not answer from the file as it was.
    ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, path.c_str());
    if (!written) {
        if (reason != nullptr) *reason = windows::errorText(error);
        return false;
    }
    return true;
}

bool writeProfileString(const std::string &file, const char *section, const char *key,
                        const char *value) {
    if (!profile_format::writableEntry(section, key, value)) return false;
    const std::string path = resolvePath(file);
    if ((key == nullptr || value == nullptr) && !profileFileExists(path)) {
        return true; // nothing to delete
    }
    const std::string stored = value != nullptr ? profile_format::storedValue(value) : std::string();
    return ::WritePrivateProfileStringA(section, key, value != nullptr ? stored.c_str() : nullptr, path.c_str()) != 0;
}

void flushProfileCache() { ::WritePrivateProfileStringA(nullptr, nullptr, nullptr, nullptr); }

} // namespace platform
