// The address browser's Windows half: the native dialog over the model, owned by the caller's
// window handle.
#include "driver/browser/browse_address.h"
#include "driver/browser/browse_dialog_win32.h"
#include "platform/text.h"

namespace kdx {

void PinBrowserToolkit() {}

bool AddressBrowser::runDialog(void *ownerWindow) {
    const std::optional<std::string> address =
        RunNativeBrowseDialog(model_, ownerWindow, [this] { initialiseModel(); });
    if (!address) {
        return false;
    }
    platform::copyBounded(buffer_, sizeof buffer_, *address);
    return true;
}

} // namespace kdx
