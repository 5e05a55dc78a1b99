#include "tools/kdxhost/plugin.h"

#include "platform/library.h"
#include "tools/kdxhost/request.h"

namespace kdxhost {

bool Plugin::load(const std::string &path) {
    unload();
    error_.clear();
    // A bare name would go through the library search path; a plug-in is always given as a file.
    const std::string file = path.find('/') == std::string::npos ? "./" + path : path;
    library_ = platform::loadLibrary(file);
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

void Plugin::unload() {
    if (library_ != nullptr) platform::freeLibrary(library_);
    library_ = nullptr;
    main_ = nullptr;
}

Plugin::~Plugin() { unload(); }

int32_t Plugin::call(uint32_t command, CTvxDrv *driver, uint32_t driverNumber, void *data) const {
    KdxRequest request = makeRequest(command, driver, driverNumber, data);
    return main_(&request);
}

} // namespace kdxhost
