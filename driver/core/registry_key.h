// One open key of the machine registry, Windows-style: open by a base path and a sub-key, read
// a value into a caller's buffer, close on destruction.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace kdx {

enum class RegistryRoot { LocalMachine };

class RegistryKey {
public:
    // Remembers the base path; no key is open yet.
    RegistryKey(RegistryRoot root, const char *basePath);
    ~RegistryKey();
    RegistryKey(const RegistryKey &) = delete;
    RegistryKey &operator=(const RegistryKey &) = delete;

    // Opens "<base path>\<sub-key>" for reading and writing; when that fails and `create` is
    // set, creates it. The sub-keys the driver passes begin with a backslash of their own, and
    // the doubled separator is accepted. Returns the registry status, 0 when open.
    long Open(const char *subKey, bool create);

    // Reads a value through a 256-byte buffer. On success copies min(capacity, value size):
    // a string as a terminated text, any other type as raw bytes. A value that does not fit the
    // buffer, no open key or a failed read copy `defaultText` (cut to capacity), or an empty
    // text without one. Returns true when the value was read.
    bool ReadString(const char *valueName, char *destination, std::size_t capacity, const char *defaultText);

    void Close();
    bool isOpen() const { return openPath_.has_value(); }

private:
    RegistryRoot root_;
    std::string basePath_;
    std::string subKey_;
    std::optional<std::string> openPath_; // the open key; empty when closed
};

} // namespace kdx
