/*
 * Sends each log line to an optional file, optionally stderr, a bounded queue in memory and an
 * optional callback, in that order. Two locks share the work: callbackMutex_ spans the whole line,
 * while mutex_ covers only the outputs and the queue. The readers take mutex_ alone, so they can
 * also be called from inside a callback.
 */
#include "kernel_log.h"

#include <utility>

namespace tvxsim {

void KernelLog::write(std::int32_t level, std::string text) {
    // Taken first and for the whole line, so that the callback sees lines in stored order.
    std::lock_guard callbackLock(callbackMutex_);
    {
        std::lock_guard lock(mutex_);
        if (file_ != nullptr) {
            std::fprintf(file_, "[%d] %s\n", static_cast<int>(level), text.c_str());
            std::fflush(file_);
        }
        if (echo_) {
            std::fprintf(stderr, "[%d] %s\n", static_cast<int>(level), text.c_str());
        }
        if (lines_.size() >= TVXSIM_LOG_LIMIT) {
            lines_.pop_front();
        }
        lines_.push_back(LogEntry{level, text});
    }
    // Outside mutex_: a callback that logs must not deadlock.
    if (callback_ != nullptr) {
        callback_(callbackContext_, level, text.c_str());
    }
}

std::uint32_t KernelLog::count() {
    std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(lines_.size());
}

bool KernelLog::line(std::uint32_t index, LogEntry &out) {
    std::lock_guard lock(mutex_);
    if (index >= lines_.size()) {
        return false;
    }
    out = lines_[index];
    return true;
}

void KernelLog::clear() {
    std::lock_guard lock(mutex_);
    lines_.clear();
}

bool KernelLog::setFile(const char *path) {
    std::lock_guard lock(mutex_);
    // The old file is closed even if the new one then fails to open, which leaves file output off.
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (path == nullptr) {
        return true;
    }
    file_ = std::fopen(path, "a");
    return file_ != nullptr;
}

void KernelLog::setEcho(bool toStderr) {
    std::lock_guard lock(mutex_);
    echo_ = toStderr;
}

void KernelLog::setCallback(TvxSimLogCallback callback, void *context) {
    std::lock_guard callbackLock(callbackMutex_);
    callback_ = callback;
    callbackContext_ = context;
}

void KernelLog::reset() {
    // Both setters lock for themselves and mutex_ is not recursive, so they must run before it is
    // taken here.
    setCallback(nullptr, nullptr);
    setFile(nullptr);
    std::lock_guard lock(mutex_);
    echo_ = false;
    lines_.clear();
}

KernelLog &kernelLog() {
    static KernelLog *log = new KernelLog;
    return *log;
}

} // namespace tvxsim
