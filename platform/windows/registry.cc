// The machine registry through the system's (HKEY_LOCAL_MACHINE, in the view a 32-bit process
// has of it). When KDX_REGISTRY_FILE names a file (useRegistryFile), the machine's key tree is
// replaced by one of the current user's, private to that name:
// HKEY_CURRENT_USER\Software\KdxRegistryFiles\<the name, '\' written as '/'>. Tests and the host
// stand-in use that to give each plant or test a registry of its own without touching the
// machine's; the file itself is not read.
#include "platform/registry.h"

#include <windows.h>

#include "platform/environment.h"
#include "platform/text.h"

namespace platform {
namespace {

constexpr const char *kRedirectKey = "Software\\KdxRegistryFiles\\";
constexpr long kInvalidParameter = ERROR_INVALID_PARAMETER;
// The largest key name the system takes.
constexpr std::size_t kKeyNameLimit = 255;

struct Root {
    HKEY key;
    std::string prefix;
};

Root root() {
    const std::string file = registryFilePath();
    if (file.empty()) return Root{HKEY_LOCAL_MACHINE, std::string()};
    std::string name = file;
    for (char &c : name) {
        if (c == '\\') c = '/';
    }
    if (name.size() > kKeyNameLimit) name = name.substr(name.size() - kKeyNameLimit);
    return Root{HKEY_CURRENT_USER, kRedirectKey + name + "\\"};
}

// The 32-bit view, also for a 64-bit build: the communication suite registers itself there.
constexpr REGSAM kView = KEY_WOW64_32KEY;

bool hasLineBreak(const std::string &text) { return text.find_first_of("\r\n") != std::string::npos; }

long openKey(const std::string &keyPath, REGSAM access, HKEY &key) {
    const Root base = root();
    return ::RegOpenKeyExA(base.key, (base.prefix + normalizeRegistryPath(keyPath)).c_str(), 0, access | kView, &key);
}

long createKey(const std::string &keyPath, HKEY &key) {
    const Root base = root();
    return ::RegCreateKeyExA(base.key, (base.prefix + normalizeRegistryPath(keyPath)).c_str(), 0, nullptr,
                             REG_OPTION_NON_VOLATILE, KEY_SET_VALUE | KEY_QUERY_VALUE | kView, nullptr, &key, nullptr);
}

long writeValue(const std::string &keyPath, const std::string &valueName, DWORD type, const void *data, DWORD size) {
    if (hasLineBreak(valueName)) return kInvalidParameter;
    HKEY key = nullptr;
    const long status = createKey(keyPath, key);
    if (status != ERROR_SUCCESS) return status;
    const long written = ::RegSetValueExA(key, valueName.c_str(), 0, type, static_cast<const BYTE *>(data), size);
    ::RegCloseKey(key);
    return written;
}

} // namespace

// Empty: the machine's own registry.
std::string registryFilePath() { return environmentVariable(kRegistryFileVariable).value_or(std::string()); }

bool useRegistryFile(const std::string &path) { return setEnvironmentVariable(kRegistryFileVariable, path); }

long registryOpenKey(const std::string &keyPath) {
    HKEY key = nullptr;
    const long status = openKey(keyPath, KEY_QUERY_VALUE, key);
    if (status == ERROR_SUCCESS) ::RegCloseKey(key);
    return status;
}

long registryCreateKey(const std::string &keyPath) {
    HKEY key = nullptr;
    const long status = createKey(keyPath, key);
    if (status == ERROR_SUCCESS) ::RegCloseKey(key);
    return status;
}

std::optional<RegistryValue> registryReadValue(const std::string &keyPath, const std::string &valueName) {
    HKEY key = nullptr;
    if (openKey(keyPath, KEY_QUERY_VALUE, key) != ERROR_SUCCESS) return std::nullopt;
    DWORD type = 0;
    DWORD size = 0;
    long status = ::RegQueryValueExA(key, valueName.c_str(), nullptr, &type, nullptr, &size);
    std::vector<std::uint8_t> data(size);
    // Read again until the value holds still (another writer may change its size meanwhile).
    while (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) {
        size = static_cast<DWORD>(data.size());
        status = ::RegQueryValueExA(key, valueName.c_str(), nullptr, &type, data.data(), &size);
        if (status == ERROR_SUCCESS) break;
        if (status == ERROR_MORE_DATA) data.resize(size);
    }
    ::RegCloseKey(key);
    if (status != ERROR_SUCCESS) return std::nullopt;
    data.resize(size);
    RegistryValue value;
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ:
        value.type = RegistryType::String;
        // Without the terminator (the system stores one, or not, as the writer gave it).
        while (!data.empty() && data.back() == 0) data.pop_back();
        break;
    case REG_DWORD: value.type = RegistryType::Dword; break;
    default: value.type = RegistryType::Binary; break;
    }
    value.data = std::move(data);
    return value;
}

long registryWriteString(const std::string &keyPath, const std::string &valueName, const std::string &value) {
    if (hasLineBreak(value)) return kInvalidParameter;
    return writeValue(keyPath, valueName, REG_SZ, value.c_str(), static_cast<DWORD>(value.size() + 1));
}

long registryWriteDword(const std::string &keyPath, const std::string &valueName, std::uint32_t value) {
    const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                           static_cast<BYTE>(value >> 24)};
    return writeValue(keyPath, valueName, REG_DWORD, bytes, sizeof bytes);
}

} // namespace platform
