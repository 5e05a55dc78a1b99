// Current directory. The current directory is process-wide: a change affects every thread.
#pragma once

#include <string>

namespace platform {

// The current directory, or an empty text when it cannot be read.
std::string currentDirectory();

// Makes `path` the current directory; false when it does not exist or is not reachable.
bool setCurrentDirectory(const std::string &path);

// The directory for temporary files: TMPDIR when set and not empty, else the system's. Any
// thread.
std::string temporaryDirectory();

// Creates a new, empty directory, readable and writable by this user only, whose name is
// `prefix` followed by characters that make it unique, inside `parent` (empty: the directory
// for temporary files). Returns its path, or an empty text on failure. Any thread.
std::string createUniqueDirectory(const std::string &prefix, const std::string &parent = {});

// Puts the current directory back at the end of a scope that may change it. The path
// constructor also makes `path` current; ok() tells whether that change was made. When the
// current directory cannot be read at the start, nothing is restored. The current directory
// is process-wide: use a scope only where no other thread relies on it meanwhile.
class CurrentDirectoryScope {
public:
    CurrentDirectoryScope();
    explicit CurrentDirectoryScope(const std::string &path);
    ~CurrentDirectoryScope();
    CurrentDirectoryScope(const CurrentDirectoryScope &) = delete;
    CurrentDirectoryScope &operator=(const CurrentDirectoryScope &) = delete;

    bool ok() const { return changed_; }

private:
    std::string previous_;
    bool changed_ = false;
};

} // namespace platform
