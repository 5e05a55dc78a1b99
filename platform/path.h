// File names: joining, splitting and the host's Windows-style names. Pure text work, no OS call.
#pragma once

#include <string>

namespace platform {

// The separator this platform joins paths with.
#if defined(_WIN32)
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// Joins a directory and a file name with one separator. A directory that already ends in
// '/' or '\' gets none added; an empty directory gives the bare file name.
std::string joinPath(const std::string &directory, const std::string &fileName);

// The directory part of a path (without the trailing separator); empty when there is none.
std::string directoryOf(const std::string &path);

// A name in the host's form (".\KDXLMR01.INT", "C:\Plant\x.INT") in this platform's: every '\'
// and '/' becomes kPathSeparator. Nothing else changes (a drive letter stays as it is).
std::string nativePath(std::string windowsName);

} // namespace platform
