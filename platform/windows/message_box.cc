#include "platform/message_box.h"

#include <windows.h>

namespace platform {

bool hasGraphicalSession() { return true; }

int showTaskModalMessageBox(const char *caption, const char *text) {
    HWND owner = GetActiveWindow();
    if (owner != nullptr) owner = GetLastActivePopup(owner);
    return MessageBoxA(owner, text, caption, MB_OK | MB_TASKMODAL);
}

} // namespace platform
