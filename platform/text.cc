/*
 * Copies and compares text by explicit length, byte by byte and without consulting the locale.
 */
#include "platform/text.h"

#include <cstring>

namespace platform {

std::size_t copyBounded(char *destination, std::size_t size, std::string_view source) {
    if (destination == nullptr || size == 0) {
        return 0;
    }
    // size is at least 1 here, so size - 1 cannot wrap; size 4 with "abcdef" gives count 3.
    const std::size_t count = source.size() < size - 1 ? source.size() : size - 1;
    // An empty view may hold a null pointer, which memcpy must not receive.
    if (count != 0) {
        std::memcpy(destination, source.data(), count);
    }
    destination[count] = '\0';
    return count;
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        // Bytes above 127 stay unfolded, so they must match exactly.
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y - 'A' + 'a');
        if (x != y) {
            return false;
        }
    }
    return true;
}

} // namespace platform
