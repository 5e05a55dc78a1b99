// The host's view of a driver plug-in: a loaded library and its one entry, KdxMain. Part of the
// host-side kit (target kdx_host_kit) that the benchmarks and the tests use as well.
#pragma once

#include <string>

#include "kdx.h"

namespace kdxhost {

class Plugin {
public:
    // Loads the plug-in from `path`; false with a reason in error() when it cannot be used.
    bool load(const std::string &path);
    // Unloads the plug-in (no-op when none is loaded).
    void unload();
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
    KdxMainFunction main_ = nullptr;
    std::string error_;
};

} // namespace kdxhost
