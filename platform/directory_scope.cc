/*
 * Saves the current directory before any change, so the destructor goes back even when the path
 * constructor's change failed.
 */
#include "platform/filesystem.h"

namespace platform {

CurrentDirectoryScope::CurrentDirectoryScope() : previous_(currentDirectory()) {}

CurrentDirectoryScope::CurrentDirectoryScope(const std::string &path) : CurrentDirectoryScope() {
    changed_ = setCurrentDirectory(path);
}

CurrentDirectoryScope::~CurrentDirectoryScope() {
    if (!previous_.empty()) setCurrentDirectory(previous_);
}

} // namespace platform
