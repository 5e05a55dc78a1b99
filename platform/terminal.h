// The program's standard streams as terminals.
#pragma once

#include <cstdio>

namespace platform {

// True when the stream is an interactive terminal (not a file or a pipe).
bool isTerminal(std::FILE *stream);
// The terminal's width in columns; 0 when the stream is no terminal or the width is unknown.
int terminalColumns(std::FILE *stream);

} // namespace platform
