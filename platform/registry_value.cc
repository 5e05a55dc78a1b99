// The parts of the registry interface that need no OS call.
#include "platform/registry.h"

namespace platform {

std::string RegistryValue::text() const {
    std::string result(data.begin(), data.end());
    const std::size_t zero = result.find('\0');
    if (zero != std::string::npos) result.resize(zero);
    return result;
}

std::string normalizeRegistryPath(const std::string &keyPath) {
    std::string result;
    result.reserve(keyPath.size());
    for (char c : keyPath) {
        if (c == '\\' && (result.empty() || result.back() == '\\')) continue;
        result += c;
    }
    if (!result.empty() && result.back() == '\\') result.pop_back();
    return result;
}

} // namespace platform
