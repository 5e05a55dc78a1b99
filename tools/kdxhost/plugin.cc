/*
 * Loads a driver library, finds its KdxMain and passes requests to it. Once a load or unload has
 * returned, the library handle and the entry are either both set or both null. The file name
 * outlives the handle, because the wait for the library to leave the process still has to ask for
 * it by name.
 */
#include "tools/kdxhost/plugin.h"

#include "platform/library.h"
#include "platform/thread.h"
#include "tools/kdxhost/request.h"

namespace kdxhost {
namespace {

constexpr unsigned kUnloadPollMs = 5;

} // namespace

bool Plugin::load(const std::string &path) {
    // Releases an earlier plug-in first; otherwise its handle would be lost when library_ is
    // overwritten.
    unload();
    error_.clear();
    // A bare name would go through the library search path; a plug-in is always given as a file.
    const std::string file = path.find_first_of("/\\") == std::string::npos ? "./" + path : path;
    library_ = platform::loadLibrary(file);
    file_ = file;
    if (library_ == nullptr) {
        error_ = "cannot load plug-in '" + path + "': " + platform::lastLoadError();
        return false;
    }
    main_ = platform::findFunction<KdxMainFunction>(library_, "KdxMain");
    if (main_ == nullptr) {
        error_ = "'" + path + "' is not a driver plug-in: it does not export KdxMain";
        platform::freeLibrary(library_);
        library_ = nullptr;
        return false;
    }
    return true;
}

bool Plugin::unload(std::chrono::milliseconds grace) {
    if (library_ != nullptr) platform::freeLibrary(library_);
    library_ = nullptr;
    main_ = nullptr;
    if (file_.empty()) return true;
    const auto deadline = std::chrono::steady_clock::now() + grace;
    while (platform::isLibraryLoaded(file_)) {
        // The time is checked after the question, so a grace of 0 still asks once and then returns
        // without sleeping.
        if (std::chrono::steady_clock::now() >= deadline) return false;
        platform::sleepMs(kUnloadPollMs);
    }
    return true;
}

Plugin::~Plugin() { unload(); }

int32_t Plugin::call(uint32_t command, CTvxDrv *driver, uint32_t driverNumber, void *data) const {
    KdxRequest request = makeRequest(command, driver, driverNumber, data);
    return main_(&request);
}

} // namespace kdxhost
