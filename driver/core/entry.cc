// The plug-in's only export and its command dispatch, and the plug-in's own lifetime: the
// kernel binding, the plug-in's driver object and the shutdown threads, in that order.
#include <array>
#include <cstdint>

#include "driver/core/driver_context.h"
#include "driver/core/driver_threads.h"
#include "driver/core/handlers.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/lifecycle.h"
#include "driver/core/shutdown_thread.h"
#include "kdx.h"
#include "kdx_export.h"

namespace kdx {
namespace {

using Handler = std::int32_t (*)(CTvxDrv &, const KdxRequest &);

// Indexed by command code; a null entry is a code without a handler. 14 and 16 need no driver
// object and are answered before the table.
constexpr std::array<Handler, 17> kHandlers{
    nullptr,             // 0
    ColdStart,           // 1
    WarmStart,           // 2
    ParseAddressCommand, // 3
    BlockParseCommand,   // 4
    BlockReadCommand,    // 5
    BlockReadCommand,    // 6
    BlockWriteCommand,   // 7
    nullptr,             // 8
    nullptr,             // 9
    BlockWriteCommand,   // 10
    EndKdx,              // 11
    CloseCom,            // 12
    ReOpenCom,           // 13
    nullptr,             // 14 GetKdxInfo
    Command15,           // 15
    nullptr,             // 16 BrowseAddress
};

class PluginModule {
public:
    PluginModule() : driver_{} {
        // The records of contexts and threads are made now, so that they outlive this object:
        // its destruction still uses them.
        PrepareContextRegistry();
        PrepareDriverThreadRegistry();
        kernel::bind();
        PinBrowserToolkit();
        kernel::log(kernel::kLevelNormal, "KDXLMR: CTvxDrv::CTvxDrv()");
        driver_.timeStampBuffer = nullptr;
        driver_.timeStampItemCount = 0;
    }
    // The unload: no shutdown or modem thread may run on while its code goes away. On Windows
    // this runs under the loader's lock, after the last thread has let go of the plug-in.
    ~PluginModule() {
        ReleaseDriverThreadsAtUnload();
        kernel::log(kernel::kLevelNormal, "KDXLMR: CTvxDrv::~CTvxDrv()");
        kernel::unbind();
    }
    PluginModule(const PluginModule &) = delete;
    PluginModule &operator=(const PluginModule &) = delete;

    CTvxDrv &driver() { return driver_; }

private:
    CTvxDrv driver_;
};

PluginModule g_module;

} // namespace

CTvxDrv &pluginDriverObject() { return g_module.driver(); }

} // namespace kdx

extern "C" KDX_EXPORT std::int32_t KDX_CALL KdxMain(KdxRequest *request) {
    using namespace kdx;
    if (request == nullptr) {
        return kHostRefused;
    }
    switch (request->command) {
    case KDX_GET_INFO: kernel::log(kernel::kLevelNormal, "KDXLMR: Calling GetKdxInfo()"); return GetKdxInfo(*request);
    case KDX_BROWSE_ADDRESS:
        kernel::log(kernel::kLevelNormal, "KDXLMR: Calling BrowseAddress()");
        return BrowseAddressCommand(*request);
    default: break;
    }
    if (request->command >= kHandlers.size() || kHandlers[request->command] == nullptr || request->driver == nullptr) {
        return kHostRefused;
    }
    return kHandlers[request->command](*request->driver, *request);
}
