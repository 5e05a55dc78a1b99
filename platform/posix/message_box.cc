/*
 * Judges from two environment variables whether a display exists; the message box shows nothing
 * and returns 0.
 */
#include "platform/message_box.h"

#include <cstdlib>

namespace platform {

bool hasGraphicalSession() {
    const char *x11 = std::getenv("DISPLAY");
    const char *wayland = std::getenv("WAYLAND_DISPLAY");
    // Set but empty counts as unset.
    return (x11 != nullptr && x11[0] != '\0') || (wayland != nullptr && wayland[0] != '\0');
}

int showTaskModalMessageBox(const char *, const char *) { return 0; }

} // namespace platform
