/*
 * Tells whether a stream is a terminal and how wide, with 0 columns for null, non-terminals and
 * failed queries.
 */
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace platform {

bool isTerminal(std::FILE *stream) { return stream != nullptr && ::isatty(::fileno(stream)) != 0; }

int terminalColumns(std::FILE *stream) {
    if (!isTerminal(stream)) return 0;
    winsize size{};
    if (::ioctl(::fileno(stream), TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

} // namespace platform
