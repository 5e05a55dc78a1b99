/*
 * Reads whole files up to a size limit and replaces files by writing a temporary neighbour and
 * renaming it over the target. Failures of the replacement leave their cause in errno, so steps
 * that clean up preserve it. The only shared state is an atomic counter that keeps temporary names
 * apart.
 */
#include "platform/posix/file_io.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/filesystem.h"

namespace platform::posix {
namespace {

bool writeAll(int fd, const std::string &content) {
    std::size_t done = 0;
    // write may take fewer bytes than asked, so the loop continues from what is done.
    while (done < content.size()) {
        const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Creates parents first: for "a/b/c" the call recurses to "a/b" and then "a", stopping at the
// first directory that exists.
bool makeDirectories(const std::string &directory) {
    if (directory.empty()) return true;
    struct stat info {};
    if (::stat(directory.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) return true;
        errno = ENOTDIR;
        return false;
    }
    const std::size_t slash = directory.find_last_of('/');
    if (slash != std::string::npos && slash != 0 && !makeDirectories(directory.substr(0, slash))) {
        return false;
    }
    // EEXIST counts as success because another thread or process may have created the directory
    // since the stat above.
    return ::mkdir(directory.c_str(), 0777) == 0 || errno == EEXIST;
}

std::atomic<unsigned> g_temporaryCounter{0};

// A new temporary file next to `target`; created with 0666 so that the umask applies.
int createTemporary(const std::string &target, std::string &name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        // The process id separates processes and the counter separates calls within one, giving
        // names like "x.INT.tmp1234.0".
        name = target + ".tmp" + std::to_string(::getpid()) + "." + std::to_string(g_temporaryCounter.fetch_add(1));
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name already in use; only that case tries the next number, and other
        // errors return at once.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

ReadResult readWholeFile(const std::string &path, std::string &content, struct stat *info, std::size_t limit) {
    content.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT || errno == ENOTDIR ? ReadResult::Missing : ReadResult::Failed;
    }
    struct stat own {};
    // Checks the opened descriptor rather than the path, so the answer holds for the file being
    // read even if the path is replaced meanwhile.
    if (::fstat(fd, &own) != 0 || !S_ISREG(own.st_mode) || static_cast<std::size_t>(own.st_size) > limit) {
        ::close(fd);
        return ReadResult::Failed;
    }
    content.reserve(static_cast<std::size_t>(own.st_size));
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            content.clear();
            return ReadResult::Failed;
        }
        if (n == 0) break;
        // The file can grow after fstat, so the limit is checked again for each chunk: with a
        // limit of 10, 8 bytes held and 5 read, the call fails and returns no partial content.
        if (content.size() + static_cast<std::size_t>(n) > limit) {
            ::close(fd);
            content.clear();
            return ReadResult::Failed;
        }
        content.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    if (info != nullptr) *info = own;
    return ReadResult::Ok;
}

bool replaceFile(const std::string &path, const std::string &content, bool createDirectories) {
    // A symbolic link stays in place; its target is what gets replaced.
    std::string target = path;
    // realpath fails for a file that does not exist yet; the path is then used as given.
    if (char *resolved = ::realpath(path.c_str(), nullptr)) {
        target = resolved;
        std::free(resolved);
    }
    const std::size_t slash = target.find_last_of('/');
    // "x.INT" gives ".", "/x.INT" gives "/" and "/etc/x.INT" gives "/etc".
    const std::string directory = slash == std::string::npos ? std::string(".")
                                  : slash == 0               ? std::string("/")
                                                             : target.substr(0, slash);
    if (createDirectories && !makeDirectories(directory)) return false;

    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (exists && !S_ISREG(existing.st_mode)) {
        errno = S_ISDIR(existing.st_mode) ? EISDIR : EINVAL;
        return false;
    }
    std::string name;
    const int fd = createTemporary(target, name);
    if (fd < 0) return false;
    // The umask has already narrowed the new file's mode, so the old bits are set explicitly. The
    // mask drops the file type: 0100640 becomes 0640.
    bool ok = writeAll(fd, content) && (!exists || ::fchmod(fd, existing.st_mode & 07777) == 0);
    // close stands first so that it runs even after a failed write; its own error also prevents
    // the rename.
    ok = (::close(fd) == 0) && ok;
    if (ok && ::rename(name.c_str(), target.c_str()) == 0) return true;
    // unlink may overwrite errno, and the caller needs the first cause.
    const int error = errno;
    ::unlink(name.c_str());
    errno = error;
    return false;
}

std::string absolutePath(const std::string &path) {
    if (!path.empty() && path[0] == '/') return path;
    std::string directory = platform::currentDirectory();
    // Without a known current directory the path comes back unchanged, still relative.
    if (directory.empty()) return path;
    std::string rest = path;
    // Strips leading "./" and the extra slashes after it: ".//a/b" becomes "a/b". A ".." stays as
    // it is.
    while (rest.size() >= 2 && rest[0] == '.' && rest[1] == '/') {
        rest.erase(0, 2);
        while (!rest.empty() && rest[0] == '/') rest.erase(0, 1);
    }
    if (rest.empty() || rest == ".") return directory;
    return directory.back() == '/' ? directory + rest : directory + "/" + rest;
}

} // namespace platform::posix
