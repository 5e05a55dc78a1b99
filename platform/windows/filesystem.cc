/*
 * Answers for the current and the temporary directory and creates new directories under unused
 * names. A unique directory goes below the given parent or, without one, below the temporary
 * directory. Failures come back as an empty string or false, except that the temporary directory
 * falls back to ".".
 */
#include "platform/filesystem.h"

#include <atomic>
#include <windows.h>

#include "platform/path.h"

namespace platform {

std::string currentDirectory() {
    char local[MAX_PATH];
    DWORD length = ::GetCurrentDirectoryA(sizeof local, local);
    if (length == 0) return {};
    if (length < sizeof local) return std::string(local, length);
    std::string buffer(length, '\0');
    length = ::GetCurrentDirectoryA(static_cast<DWORD>(buffer.size()), buffer.data());
    // Another thread may have moved to a longer directory since the size was asked for; that
    // counts as a failure.
    if (length == 0 || length >= buffer.size()) return {};
    buffer.resize(length);
    return buffer;
}

bool setCurrentDirectory(const std::string &path) {
    return !path.empty() && ::SetCurrentDirectoryA(nativePath(path).c_str()) != 0;
}

std::string temporaryDirectory() {
    char value[MAX_PATH + 1];
    DWORD length = ::GetEnvironmentVariableA("TMPDIR", value, sizeof value);
    // An unset, empty or overlong TMPDIR falls through to the system's choice.
    if (length > 0 && length < sizeof value) return std::string(value, length);
    length = ::GetTempPathA(sizeof value, value);
    if (length == 0 || length >= sizeof value) return ".";
    // The trimming below stops at three characters to keep the separator of "C:\", since "C:"
    // alone means the current directory on that drive.
    std::string directory(value, length);
    // GetTempPath ends in a separator; the other platforms' answers do not.
    while (directory.size() > 3 && (directory.back() == '\\' || directory.back() == '/')) directory.pop_back();
    return directory;
}

std::string createUniqueDirectory(const std::string &prefix, const std::string &parent) {
    static std::atomic<unsigned> counter{0};
    static const char kCharacters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    const std::string base = parent.empty() ? temporaryDirectory() : parent;
    // Creating the directory is itself the test for a free name, so two processes can't both get
    // the same one. A taken name leads to another try with a new counter value; other errors would
    // meet the next name too and end the search.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        // Unique enough between processes (the id) and within one (the counter, the clock).
        unsigned long long seed = (static_cast<unsigned long long>(::GetCurrentProcessId()) << 32) ^
                                  ::GetTickCount64() ^ (static_cast<unsigned long long>(counter.fetch_add(1)) * 7919u);
        std::string suffix;
        for (int i = 0; i < 6; ++i) {
            // The - 1 leaves out the string's terminator, so the index runs from 0 to 35.
            suffix += kCharacters[seed % (sizeof kCharacters - 1)];
            seed /= sizeof kCharacters - 1;
            seed += static_cast<unsigned long long>(attempt) * 31u;
        }
        const std::string path = joinPath(base, prefix + suffix);
        // The directory inherits its parent's access rules; a user's temporary directory is the
        // user's own.
        if (::CreateDirectoryA(path.c_str(), nullptr) != 0) return path;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

} // namespace platform
