// Internal helpers of the POSIX implementation: whole-file reads and atomic replacement.
#pragma once

#include <string>
#include <sys/stat.h>

namespace platform::posix {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole regular file; `info` receives the fstat of the very file that was read.
// Files above `limit` bytes fail rather than exhaust memory.
ReadResult readWholeFile(const std::string &path, std::string &content, struct stat *info, std::size_t limit);

// Replaces `path` with `content` through a temporary file in the same directory and a rename,
// so that a reader sees either the old or the new file, never a part. An existing file keeps
// its permission bits; a new one gets 0666 less the umask. Creates missing parent directories
// when `createDirectories` is set. No fsync: this guards readers, not against power loss.
// False with errno telling why (EISDIR: `path` is a directory).
bool replaceFile(const std::string &path, const std::string &content, bool createDirectories);

// `path` made absolute against the current directory (no symbolic links resolved).
std::string absolutePath(const std::string &path);

} // namespace platform::posix
