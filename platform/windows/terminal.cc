/*
 * Tells whether a C stream is attached to a console and how wide that console's visible window is,
 * with 0 for no console.
 */
#include "platform/terminal.h"

#include <io.h>
#include <windows.h>

namespace platform {

bool isTerminal(std::FILE *stream) {
    if (stream == nullptr) return false;
    const int descriptor = ::_fileno(stream);
    if (descriptor < 0) return false;
    // _isatty is true for any character device (NUL included): ask the console itself.
    HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(descriptor));
    DWORD mode = 0;
    // GetConsoleMode succeeds only on console handles, so files and pipes give false.
    return handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode) != 0;
}

int terminalColumns(std::FILE *stream) {
    if (!isTerminal(stream)) return 0;
    HANDLE handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (::GetConsoleScreenBufferInfo(handle, &info) == 0) return 0;
    // Both edges are inclusive: Left 0 and Right 79 make 80 columns.
    return info.srWindow.Right - info.srWindow.Left + 1;
}

} // namespace platform
