// Internal helpers of the Windows implementation: whole-file reads, atomic replacement and
// absolute names.
#pragma once

#include <string>

namespace platform::windows {

enum class ReadResult { Ok, Missing, Failed };

// Reads the whole regular file. Files above `limit` bytes fail rather than exhaust memory.
ReadResult readWholeFile(const std::string &path, std::string &content, std::size_t limit);

// Replaces `path` with `content` through a temporary file in the same directory and a
// replacing move, so that a reader sees either the old or the new file, never a part. Creates
// missing parent directories when `createDirectories` is set. False with *error (when given)
// set to the system's error code.
bool replaceFile(const std::string &path, const std::string &content, bool createDirectories,
                 unsigned long *error = nullptr);

// `path` made absolute against the current directory, with '\' separators.
std::string absolutePath(const std::string &path);

// The system's text for an error code, without the trailing line break.
std::string errorText(unsigned long code);

} // namespace platform::windows
