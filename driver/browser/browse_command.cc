// Command 16 on the plug-in's own browser. Apart from browse_address.cc so that tests can link
// the browser without the plug-in's entry, which owns the driver object.
#include "driver/browser/browse_address.h"
#include "driver/core/handlers.h"

namespace kdx {

std::int32_t BrowseAddressCommand(const KdxRequest &request) {
    static AddressBrowser browser(pluginDriverObject());
    return browser.browse(request);
}

} // namespace kdx
