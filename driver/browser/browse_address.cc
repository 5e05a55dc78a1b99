#include "driver/browser/browse_address.h"

#include <QApplication>
#include <QThread>
#include <QWidget>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/browser/browse_dialog.h"
#include "driver/core/config_loader.h"
#include "driver/core/kernel.h"
#include "driver/data/tag_text.h"
#include "platform/library.h"
#include "platform/text.h"
#include "platform/thread.h"

namespace kdx {

void PinBrowserToolkit() {
    platform::pinLibraryContaining(reinterpret_cast<const void *>(&QApplication::topLevelWidgets));
}

namespace {

bool isSet(const char *variable) {
    const char *value = std::getenv(variable);
    return value != nullptr && *value != '\0';
}

// Whether Qt can open a window here. Without one, creating the application would end the
// host's process; the request is then answered as cancelled instead.
bool windowSystemAvailable() {
    const char *platforms = std::getenv("QT_QPA_PLATFORM");
    if (platforms == nullptr || *platforms == '\0') {
        return isSet("DISPLAY") || isSet("WAYLAND_DISPLAY");
    }
    std::string_view list(platforms);
    while (!list.empty()) {
        const std::size_t end = list.find(';');
        std::string_view name = list.substr(0, end);
        name = name.substr(0, name.find(':'));
        if (name.substr(0, 3) == "xcb") {
            if (isSet("DISPLAY")) return true;
        } else if (name.substr(0, 7) == "wayland") {
            if (isSet("WAYLAND_DISPLAY")) return true;
        } else if (!name.empty()) {
            return true; // offscreen, minimal, vnc, framebuffers: no display server needed
        }
        list = end == std::string_view::npos ? std::string_view() : list.substr(end + 1);
    }
    return false;
}

// `window` as a widget when it is one of the application's top-level widgets; compared as an
// address only, never dereferenced before it is known.
QWidget *ownerWidget(void *window) {
    if (window == nullptr) {
        return nullptr;
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (static_cast<void *>(widget) == window) {
            return widget;
        }
    }
    return nullptr;
}

class LocaleKeeper {
public:
    LocaleKeeper() {
        if (const char *current = std::setlocale(LC_ALL, nullptr); current != nullptr) saved_ = current;
    }
    ~LocaleKeeper() { restore(); }
    LocaleKeeper(const LocaleKeeper &) = delete;
    LocaleKeeper &operator=(const LocaleKeeper &) = delete;
    void restore() const {
        if (!saved_.empty()) std::setlocale(LC_ALL, saved_.c_str());
    }

private:
    std::string saved_;
};

} // namespace

std::optional<std::uint16_t> BrowseKernelVersion() {
    char name[100];
    std::snprintf(name, sizeof name, "KdxLmrBrowseAddress%02d", static_cast<int>(platform::currentThreadId()));
    std::uint8_t client = 0;
    if (kernel::mkClient(name, &client) != 0) {
        return std::nullopt;
    }
    std::uint16_t version = 0;
    char text[100] = {};
    if (const auto getVersion = kernel::functions().getTvxkrnVer; getVersion != nullptr) {
        getVersion(client, &version, text);
    }
    kernel::rmClient(client);
    return version;
}

AddressBrowser::AddressBrowser(CTvxDrv &driver) : driver_(driver), model_(driver, [](const BrowseMessage &) {}) {}

AddressBrowser::~AddressBrowser() {
    if (driver_.context == context_.get()) {
        driver_.context = nullptr;
    }
}

std::int32_t AddressBrowser::browse(const KdxRequest &request) {
    auto *browseRequest = static_cast<KdxBrowseRequest *>(request.data);
    if (browseRequest == nullptr || browseRequest->addressText == nullptr) {
        return kBrowseCancelled;
    }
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
        platform::copyBounded(callerText, kBrowseAddressSize, buffer_);
        result = kBrowseAccepted;
    }
    kernel::log(kernel::kLevelNormal, "KDXLMR: BrowseAddress(), rc=%d, addr=%s", result, TagText(callerText).c_str());
    return result;
}

bool AddressBrowser::runDialog(void *ownerWindow) {
    // An application of our own sets the process's C locale from the environment; the host's
    // is given back as soon as it exists and again after it is gone.
    std::optional<LocaleKeeper> keepLocale;
    std::unique_ptr<QApplication> ownApplication;
    if (QCoreApplication::instance() == nullptr) {
        if (!windowSystemAvailable()) {
            return false;
        }
        keepLocale.emplace();
        // Qt keeps argc and argv for the application's lifetime.
        static int argc = 1;
        static char name[] = "kdxwnlmr";
        static char *argv[] = {name, nullptr};
        ownApplication = std::make_unique<QApplication>(argc, argv);
        keepLocale->restore();
    } else if (qobject_cast<QApplication *>(QCoreApplication::instance()) == nullptr ||
               QThread::currentThread() != QCoreApplication::instance()->thread()) {
        return false; // widgets need a widget application and its thread
    }

    if (!model_.initialise(buffer_)) {
        kernel::log(kernel::kLevelNormal, "KDXLMR: BrowseAddressProc(): Current address of gate is not ok - used defaults");
    }
    BrowseDialog dialog(model_, ownerWidget(ownerWindow));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    platform::copyBounded(buffer_, sizeof buffer_, dialog.address());
    return true;
}

} // namespace kdx
