/*
 * Resolves the build's output paths anew on each call, caching nothing.
 */
#include "tests/support/bin_dir.h"

#include "platform/environment.h"
#include "platform/library.h"
#include "platform/path.h"

namespace kdxtest {

std::string binDir() {
    if (const auto dir = platform::environmentVariable("KDX_BIN_DIR"); dir && !dir->empty()) return *dir;
    // The address of this very function identifies the module whose directory is returned.
    return platform::directoryOf(platform::modulePath(reinterpret_cast<const void *>(&binDir)));
}

std::string variantDir(const std::string &name) { return binDir() + "/variants/" + name; }

} // namespace kdxtest
