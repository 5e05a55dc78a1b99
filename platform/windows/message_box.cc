#include "platform/message_box.h"

#include <windows.h>

namespace platform {

bool hasGraphicalSession() { return true; }

int showTaskModalMessageBox(const char *caption, const char *text) {
    HWND owner = GetActiveWindow();
    if (owner != nullptr) owner = GetLastActivePopup(owner);
    // A box that could not be made answers 0, or -1 where the dialog behind it failed (Wine
    // without a display).
    const int result = MessageBoxA(owner, text, caption, MB_OK | MB_TASKMODAL);
    return result > 0 ? result : 0;
}

} // namespace platform
