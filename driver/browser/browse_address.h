// BrowseAddress, the host's command 16: one address browser per loaded plug-in. It reads the
// driver's configuration file quietly, asks the host kernel for its version (which decides
// whether the caller's window owns the dialog), runs the dialog and hands the built address back.
//
// The dialog is compiled into this library (a Qt form on Linux, a dialog resource on Windows),
// so no module is looked up by file name to find it. The toolkit's half of the browser is
// browse_address_qt.cc or browse_address_win32.cc. With Qt, hosts that run no Qt application
// get one for the dialog's lifetime, and a host that runs one must call on that application's
// thread; the native dialog runs on any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include "driver/browser/browse_model.h"
#include "driver/core/driver_context.h"
#include "driver/core/driver_object.h"
#include "driver/core/handlers.h"
#include "kdx.h"

namespace kdx {

// Result of a confirmed address (kBrowseCancelled otherwise).
inline constexpr std::int32_t kBrowseAccepted = 0;
// From this kernel version on the caller's window owns the dialog.
inline constexpr std::uint16_t kBrowseOwnerKernelVersion = 820;

class AddressBrowser {
public:
    // `driver` is the browser's own driver object (the plug-in's), used for nothing else.
    explicit AddressBrowser(CTvxDrv &driver);
    ~AddressBrowser();
    AddressBrowser(const AddressBrowser &) = delete;
    AddressBrowser &operator=(const AddressBrowser &) = delete;

    // The request's data is a KdxBrowseRequest. 0 when the user confirmed an address (written
    // into the caller's 256-character text), 53 when cancelled, when the browser was used
    // before (it serves one request), or when no dialog can be shown here. A request without
    // data or text is answered 53 without using the browser.
    std::int32_t browse(const KdxRequest &request);

    bool used() const { return inUse_.load(); }
    // The address buffer: the caller's text in upper case, after OK the built address.
    const char *buffer() const { return buffer_; }
    const CTvxDrv &driver() const { return driver_; }

private:
    // The toolkit's half: shows the dialog with `ownerWindow` (a QWidget * with Qt, an HWND on
    // Windows) as its owner when it is one; true when OK left the built address in the buffer.
    bool runDialog(void *ownerWindow);
    // The dialog's initialisation of the model from the buffer; false (and the used-defaults
    // line logged) when the buffer holds no valid address.
    bool initialiseModel();

    CTvxDrv &driver_;
    std::unique_ptr<DriverContext> context_; // the browser's, from the request on
    char buffer_[kBrowseAddressSize] = {};
    std::atomic<bool> inUse_{false};
    BrowseModel model_; // holds the valid ranges
};

// The kernel's version through a client of its own ("KdxLmrBrowseAddress%02d", the thread's
// id); nothing when the client cannot be registered.
std::optional<std::uint16_t> BrowseKernelVersion();

} // namespace kdx
