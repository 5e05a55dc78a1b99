/*
 * Serves a single browse request from the caller's text to the confirmed address. browse copies
 * the text into buffer_, gives the driver object a fresh context, reads the configuration into it
 * and only then runs the dialog, whose result comes back through the same buffer.
 */
#include "driver/browser/browse_address.h"

#include <cstdio>
#include <string>

#include "driver/core/config_loader.h"
#include "driver/core/kernel.h"
#include "driver/core/tag_text.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace kdx {

std::optional<std::uint16_t> BrowseKernelVersion() {
    char name[100];
    std::snprintf(name, sizeof name, "KdxLmrBrowseAddress%02d", static_cast<int>(platform::currentThreadId()));
    std::uint8_t client = 0;
    if (kernel::mkClient(name, &client) != 0) {
        return std::nullopt;
    }
    std::uint16_t version = 0;
    char text[100] = {};
    // Without this kernel function the version stays 0, which is below 820, so the dialog gets no
    // owner.
    if (const auto getVersion = kernel::functions().getTvxkrnVer; getVersion != nullptr) {
        getVersion(client, &version, text);
    }
    kernel::rmClient(client);
    return version;
}

// The model's messages go nowhere until a dialog installs its own sink.
AddressBrowser::AddressBrowser(CTvxDrv &driver) : driver_(driver), model_(driver, [](const BrowseMessage &) {}) {}

AddressBrowser::~AddressBrowser() {
    // The driver object outlives this context, so its pointer is cleared, but only if it still
    // refers to ours.
    if (driver_.context == context_.get()) {
        driver_.context = nullptr;
    }
}

std::int32_t AddressBrowser::browse(const KdxRequest &request) {
    auto *browseRequest = static_cast<KdxBrowseRequest *>(request.data);
    if (browseRequest == nullptr || browseRequest->addressText == nullptr) {
        return kBrowseCancelled;
    }
    // Testing and setting in one step lets just one of two simultaneous calls through. The flag is
    // never cleared, and the checks above come first so that an empty request does not use it up.
    if (inUse_.exchange(true)) {
        return kBrowseCancelled;
    }
    char *callerText = browseRequest->addressText;
    const TagText upper(callerText, true);
    platform::copyBounded(buffer_, sizeof buffer_, upper.view());
    // A reference character keeps its case: 'a' and 'A' may name two channels.
    buffer_[0] = callerText[0];
    kernel::log(kernel::kLevelNormal, "KDXLMR: BrowseAddress(), rc=%d, addr=%s", 0, TagText(callerText).c_str());

    context_ = std::make_unique<DriverContext>();
    context_->owner = &driver_;
    context_->driverNumber = static_cast<std::uint16_t>(request.driverNumber & 0xFFFFu);
    driver_.context = context_.get();
    // The parser's lines name the request's driver.
    driver_.driverNumber = request.driverNumber;
    driver_.singleReferenceChar = 0;
    ReadInitFileForBrowseAddr(driver_, request);

    const std::optional<std::uint16_t> version = BrowseKernelVersion();
    void *owner = version && *version >= kBrowseOwnerKernelVersion ? browseRequest->ownerWindow : nullptr;

    std::int32_t result = kBrowseCancelled;
    if (runDialog(owner)) {
        // The caller's text is written only after confirmation; a cancelled request leaves it as
        // it was.
        platform::copyBounded(callerText, kBrowseAddressSize, buffer_);
        result = kBrowseAccepted;
    }
    kernel::log(kernel::kLevelNormal, "KDXLMR: BrowseAddress(), rc=%d, addr=%s", result, TagText(callerText).c_str());
    return result;
}

bool AddressBrowser::initialiseModel() {
    if (model_.initialise(buffer_)) {
        return true;
    }
    kernel::log(kernel::kLevelNormal, "KDXLMR: BrowseAddressProc(): Current address of gate is not ok - used defaults");
    return false;
}

} // namespace kdx
