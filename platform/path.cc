/*
 * Accepts both '/' and '\' as separators when it examines a path, on every platform, but adds or
 * substitutes only kPathSeparator.
 */
#include "platform/path.h"

namespace platform {
namespace {

bool endsWithSeparator(const std::string &text) { return !text.empty() && (text.back() == '/' || text.back() == '\\'); }

} // namespace

std::string joinPath(const std::string &directory, const std::string &fileName) {
    if (directory.empty()) {
        return fileName;
    }
    if (endsWithSeparator(directory)) {
        return directory + fileName;
    }
    return directory + kPathSeparator + fileName;
}

std::string directoryOf(const std::string &path) {
    // The last separator of either kind splits the path: "C:\Plant\x.INT" gives "C:\Plant", and
    // "a/b/" gives "a/b" because nothing follows its last separator.
    const std::size_t last = path.find_last_of("/\\");
    if (last == std::string::npos) {
        return {};
    }
    if (last == 0) {
        return path.substr(0, 1); // the root keeps its separator
    }
    return path.substr(0, last);
}

std::string nativePath(std::string windowsName) {
    for (char &c : windowsName) {
        if (c == '\\' || c == '/') c = kPathSeparator;
    }
    return windowsName;
}

} // namespace platform
