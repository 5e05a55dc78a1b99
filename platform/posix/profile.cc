// Private-profile files. Reads are served from a parse cached per absolute path and checked
// against the file's identity and time stamps at every call; writes edit the raw lines so that
// everything they do not touch stays byte for byte as it was (profile_format.h has the rules).

#include "platform/profile.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unordered_map>

#include "platform/path.h"
#include "platform/posix/file_io.h"
#include "platform/profile_format.h"
#include "platform/text.h"

namespace platform {
namespace {

using profile_format::Document;
using profile_format::Entry;
using profile_format::Section;

// Configuration files are small; anything far larger is not one.
constexpr std::size_t kProfileSizeLimit = 16u * 1024 * 1024;
// Beyond this many cached files the cache starts afresh (a process uses a handful).
constexpr std::size_t kCacheLimit = 256;

struct FileStamp {
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified{};
    timespec changed{};

    static FileStamp of(const struct stat &info) {
        return FileStamp{info.st_dev, info.st_ino, info.st_size, info.st_mtim, info.st_ctim};
    }
    bool operator==(const FileStamp &other) const {
        return device == other.device && inode == other.inode && size == other.size &&
               modified.tv_sec == other.modified.tv_sec && modified.tv_nsec == other.modified.tv_nsec &&
               changed.tv_sec == other.changed.tv_sec && changed.tv_nsec == other.changed.tv_nsec;
    }
};

struct CacheEntry {
    FileStamp stamp;
    std::shared_ptr<const Document> document;
};

std::mutex g_cacheMutex;
// Made at its first use, like every state of the layer, so that no library linking it depends
// on the order in which its objects are initialised.
std::unordered_map<std::string, CacheEntry> &cache() {
    static std::unordered_map<std::string, CacheEntry> entries;
    return entries;
}
// Serialises read-modify-write cycles of this process.
std::mutex g_writeMutex;

// ---- file names and the cache -------------------------------------------------------------

// Windows-style names (".\KDXLMR01.INT") are accepted.
std::string resolvePath(const std::string &file) { return posix::absolutePath(nativePath(file)); }

// The file's parse, or null when it does not exist or cannot be read.
std::shared_ptr<const Document> load(const std::string &path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        cache().erase(path);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        const auto found = cache().find(path);
        if (found != cache().end() && found->second.stamp == FileStamp::of(info)) {
            return found->second.document;
        }
    }
    std::string content;
    struct stat readInfo {};
    if (posix::readWholeFile(path, content, &readInfo, kProfileSizeLimit) != posix::ReadResult::Ok) {
        return nullptr;
    }
    auto document = profile_format::parse(content);
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (cache().size() >= kCacheLimit) cache().clear();
    cache()[path] = CacheEntry{FileStamp::of(readInfo), document};
    return document;
}

// The parse of the file a caller names: an absolute name with no '\' is looked up as it is
// (readers that ask many questions of one file pay for no copy of its name).
std::shared_ptr<const Document> loadNamed(const std::string &file) {
    if (!file.empty() && file[0] == '/' && file.find('\\') == std::string::npos) return load(file);
    return load(resolvePath(file));
}

void forget(const std::string &path) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    cache().erase(path);
}

} // namespace

std::size_t getProfileString(const std::string &file, const char *section, const char *key, const char *defaultText,
                             char *buffer, std::size_t size) {
    if (buffer == nullptr || size == 0) return 0;
    const std::shared_ptr<const Document> document = loadNamed(file);
    return profile_format::answer(document.get(), section, key, defaultText, buffer, size);
}

ProfileReading::ProfileReading(const std::string &file) : document_(loadNamed(file)) {}

std::size_t ProfileReading::getString(const char *section, const char *key, const char *defaultText, char *buffer,
                                      std::size_t size) const {
    return profile_format::answer(static_cast<const Document *>(document_.get()), section, key, defaultText, buffer,
                                  size);
}

std::vector<std::string> ProfileReading::sectionNames() const {
    const auto *document = static_cast<const Document *>(document_.get());
    return document != nullptr ? profile_format::sectionNames(*document) : std::vector<std::string>{};
}

std::optional<std::string> readProfileValue(const std::string &file, const std::string &section,
                                            const std::string &key) {
    const std::shared_ptr<const Document> document = loadNamed(file);
    const Section *found = document ? profile_format::findSection(*document, section) : nullptr;
    const Entry *entry = found != nullptr ? profile_format::findEntry(*found, key) : nullptr;
    if (entry == nullptr) return std::nullopt;
    return entry->value;
}

std::vector<std::string> profileKeyNames(const std::string &file, const std::string &section) {
    const std::shared_ptr<const Document> document = loadNamed(file);
    const Section *found = document ? profile_format::findSection(*document, section) : nullptr;
    return found != nullptr ? profile_format::keyNames(*found) : std::vector<std::string>{};
}

std::vector<std::string> profileSectionNames(const std::string &file) {
    const std::shared_ptr<const Document> document = loadNamed(file);
    return document ? profile_format::sectionNames(*document) : std::vector<std::string>{};
}

std::optional<ProfileOutline> profileOutline(const std::string &file) {
    std::string content;
    if (posix::readWholeFile(resolvePath(file), content, nullptr, kProfileSizeLimit) != posix::ReadResult::Ok)
        return std::nullopt;
    return profile_format::outline(content);
}

bool profileFileExists(const std::string &file) {
    struct stat info {};
    return ::stat(resolvePath(file).c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

bool writeProfileFile(const std::string &file, const std::vector<ProfileSection> &sections, std::string *reason) {
    std::string output;
    if (!profile_format::fileContent(sections, output, reason)) return false;
    const std::string path = resolvePath(file);
    std::lock_guard<std::mutex> lock(g_writeMutex);
    const bool written = posix::replaceFile(path, output, false);
    const int error = errno;
    forget(path);
    if (!written) {
        if (reason != nullptr) *reason = std::strerror(error);
        return false;
    }
    return true;
}

bool writeProfileString(const std::string &file, const char *section, const char *key, const char *value) {
    if (!profile_format::writableEntry(section, key, value)) return false;

    const std::string path = resolvePath(file);
    std::lock_guard<std::mutex> lock(g_writeMutex);
    std::string content;
    const posix::ReadResult read = posix::readWholeFile(path, content, nullptr, kProfileSizeLimit);
    if (read == posix::ReadResult::Failed) return false;
    if (read == posix::ReadResult::Missing && (key == nullptr || value == nullptr)) {
        return true; // nothing to delete
    }
    std::string output;
    if (!profile_format::edited(content, section, key, value, output)) return true;
    const bool written = posix::replaceFile(path, output, false);
    forget(path);
    return written;
}

void flushProfileCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    cache().clear();
}

} // namespace platform
