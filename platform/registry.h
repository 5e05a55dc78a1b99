// The machine registry (HKEY_LOCAL_MACHINE). On POSIX it is a plain-text file whose location is
// the environment variable KDX_REGISTRY_FILE, by default /etc/kdx/registry.txt. A missing file
// is an empty registry. Key paths use backslashes; doubled backslashes collapse to one; key
// and value names compare without regard to case. File format:
//   [Software\Maker\Suite\1.4\Global]
//   "AppsDir"="C:\\Program Files\\Suite"      (string: \\ and \" are escapes)
//   "Count"=dword:0000002a                    (32-bit number, hex)
//   "Blob"=hex:aa,bb                          (bytes; a trailing '\' continues the line)
//   @="text"                                  (the key's unnamed value)
// An optional "HKEY_LOCAL_MACHINE\" prefix of a key path in the file is dropped; lines starting
// with ';' or '#' and unrecognised lines are skipped. A key exists when it or a key below it is
// listed. The first listing of a value wins. Writes replace the file atomically, keep every
// other line as it was and create missing directories.
// The file is read afresh at every call, so another process's change is seen.
// On Windows it is the system's registry (the 32-bit view); a file named by the variable
// selects a key tree of the current user's, private to that name, instead (the file itself is
// not read), and registryFilePath() is empty when none is named.
// All functions may be called from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

enum class RegistryType { String, Dword, Binary };

struct RegistryValue {
    RegistryType type = RegistryType::String;
    std::vector<std::uint8_t> data; // a string's bytes without terminator; a dword little-endian
    std::string text() const;       // the string (or the bytes as characters)
};

// The environment variable that names the registry file.
inline constexpr const char *kRegistryFileVariable = "KDX_REGISTRY_FILE";

// The file the registry lives in (from the environment at each call).
std::string registryFilePath();
// Makes this process, and every library in it, use `path` as the registry file from now on
// (it sets the environment variable). False when the environment cannot be changed. Call it
// before starting threads that read the registry.
bool useRegistryFile(const std::string &path);

// Windows-style status: 0 on success, 2 (not found) when the key does not exist, 5 (access
// denied) when the file cannot be read or written, 87 (invalid parameter) for a name or value
// with a line break. The write functions create the key when it is missing.
long registryOpenKey(const std::string &keyPath);   // 0 when the key exists
long registryCreateKey(const std::string &keyPath); // creates it (and its file) when missing
std::optional<RegistryValue> registryReadValue(const std::string &keyPath, const std::string &valueName);
long registryWriteString(const std::string &keyPath, const std::string &valueName, const std::string &value);
long registryWriteDword(const std::string &keyPath, const std::string &valueName, std::uint32_t value);

// The canonical form of a key path: separators collapsed, no leading or trailing separator.
std::string normalizeRegistryPath(const std::string &keyPath);

} // namespace platform
