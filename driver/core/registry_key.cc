/*
 * Presents a registry key as an object, although what it holds while open is just the key's full
 * path. Open checks or creates the key and remembers the path, ReadString looks values up under
 * it, and Close forgets it.
 */
#include "driver/core/registry_key.h"

#include <cstring>

#include "platform/registry.h"
#include "platform/text.h"

namespace kdx {
namespace {

constexpr std::size_t kValueBufferSize = 256;

} // namespace

RegistryKey::RegistryKey(RegistryRoot root, const char *basePath)
    : root_(root), basePath_(basePath != nullptr ? basePath : "") {}

RegistryKey::~RegistryKey() { Close(); }

long RegistryKey::Open(const char *subKey, bool create) {
    // Closing first means that a failed Open leaves no key open, not the previous one.
    Close();
    subKey_ = subKey != nullptr ? subKey : "";
    // The platform's registry is the machine's (the only root the driver uses).
    static_cast<void>(root_);
    const std::string path = basePath_ + "\\" + subKey_;
    long status = platform::registryOpenKey(path);
    if (status != 0 && create) {
        status = platform::registryCreateKey(path);
    }
    if (status == 0) {
        openPath_ = path;
    }
    return status;
}

bool RegistryKey::ReadString(const char *valueName, char *destination, std::size_t capacity, const char *defaultText) {
    if (destination == nullptr || capacity == 0) {
        return false;
    }
    std::optional<platform::RegistryValue> value;
    if (openPath_ && valueName != nullptr) {
        value = platform::registryReadValue(*openPath_, valueName);
    }
    const bool isString = value && value->type == platform::RegistryType::String;
    // A string occupies its bytes and a terminator in the read buffer.
    const std::size_t needed = value ? value->data.size() + (isString ? 1 : 0) : 0;
    // The limit counts a string's terminator: 255 characters need 256 bytes and pass, 256
    // characters need 257 and yield the default text. Other types may fill all 256 bytes.
    if (!value || needed > kValueBufferSize) {
        platform::copyBounded(destination, capacity, defaultText != nullptr ? defaultText : "");
        return false;
    }
    if (isString) {
        const std::string text = value->text();
        platform::copyBounded(destination, capacity, text);
    } else {
        std::memcpy(destination, value->data.data(), std::min(capacity, value->data.size()));
    }
    return true;
}

// Harmless when nothing is open, so Open and the destructor call it unconditionally.
void RegistryKey::Close() { openPath_.reset(); }

} // namespace kdx
