// The address browser's Qt half (Linux): the application the dialog needs, the owner widget and
// the Qt dialog over the model.
#include <QApplication>
#include <QThread>
#include <QWidget>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "driver/browser/browse_address.h"
#include "driver/browser/browse_dialog.h"
#include "platform/library.h"
#include "platform/text.h"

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

    initialiseModel();
    BrowseDialog dialog(model_, ownerWidget(ownerWindow));
    if (dialog.exec() != QDialog::Accepted) {
        return false;
    }
    platform::copyBounded(buffer_, sizeof buffer_, dialog.address());
    return true;
}

} // namespace kdx
