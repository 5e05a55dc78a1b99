// The host log of the stand-in: lines kept in memory, optionally copied to a file, stderr and
// a callback. Internal to TVXKRN.dll.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "tvxsim.h"

namespace tvxsim {

struct LogEntry {
    std::int32_t level;
    std::string text;
};

class KernelLog {
public:
    void write(std::int32_t level, std::string text);

    std::uint32_t count();
    // Copies line `index` out; false beyond the end.
    bool line(std::uint32_t index, LogEntry &out);
    void clear();

    bool setFile(const char *path);
    void setEcho(bool toStderr);
    void setCallback(TvxSimLogCallback callback, void *context);

    // Lines, outputs and callback back to the state at load.
    void reset();

private:
    std::mutex mutex_;
    std::deque<LogEntry> lines_;
    std::FILE *file_ = nullptr;
    bool echo_ = false;

    // Held for each whole line, callback included, so that replacing the callback waits for
    // a running one; recursive so that a callback may log or replace itself. Taken before
    // mutex_, never after.
    std::recursive_mutex callbackMutex_;
    TvxSimLogCallback callback_ = nullptr;
    void *callbackContext_ = nullptr;
};

KernelLog &kernelLog();

} // namespace tvxsim
