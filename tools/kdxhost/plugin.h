// The host's view of a driver plug-in: a loaded library and its one entry, KdxMain. Part of the
// host-side kit (target kdx_host_kit) that the benchmarks and the tests use as well.
#pragma once

#include <chrono>
#include <string>

#include "kdx.h"

namespace kdxhost {

class Plugin {
public:
    // Loads the plug-in from `path`; false with a reason in error() when it cannot be used.
    bool load(const std::string &path);
    // Unloads the plug-in (when one is loaded) and waits up to `grace` until the one last loaded
    // has left the process: a thread of the plug-in still running keeps it mapped until the
    // thread has left. True when it has left, or none was ever loaded.
    bool unload(std::chrono::milliseconds grace = std::chrono::milliseconds(0));
    Plugin() = default;
    ~Plugin();
    Plugin(const Plugin &) = delete;
    Plugin &operator=(const Plugin &) = delete;

    bool loaded() const { return main_ != nullptr; }
    KdxMainFunction entry() const { return main_; }
    const std::string &error() const { return error_; }

    // Hands a request (makeRequest) to KdxMain. Only while loaded().
    int32_t call(uint32_t command, CTvxDrv *driver, uint32_t driverNumber, void *data) const;

private:
    void *library_ = nullptr;
    std::string file_; // as loaded, for the question whether it is still mapped
    KdxMainFunction main_ = nullptr;
    std::string error_;
};

} // namespace kdxhost
