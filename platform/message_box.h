// The system's own message box, where the system has one.
#pragma once

namespace platform {

// Whether a graphical session is there to show a window in. POSIX: DISPLAY or WAYLAND_DISPLAY
// names one. Windows: always. Any thread.
bool hasGraphicalSession();

// Shows caption and text in the system's task-modal message box with an OK button and returns
// its result (1 for OK) once the user has answered. The owner is the last active pop-up of the
// calling thread's active window, or none when the thread has no active window. Returns 0 when
// the system has no such box (POSIX: a graphical program shows boxes through its toolkit) or
// could not show it. Any thread; blocks the calling one.
int showTaskModalMessageBox(const char *caption, const char *text);

} // namespace platform
