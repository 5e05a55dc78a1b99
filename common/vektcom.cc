#include "common/vektcom.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "common/single_load_guard.h"
#include "common/status_texts.h"
#include "platform/clock.h"
#include "platform/library_entry.h"
#include "platform/message_box.h"
#include "platform/thread.h"

namespace vektcom {
namespace {

// Delays up to this long spin on the counter; the system's sleep is too coarse for them.
constexpr std::uint32_t kLongestSpinMs = 50;

// The library's one counter, built when the library is loaded and only read afterwards.
CComCounter g_counter;

std::atomic<ComMessageBoxHandler> g_messageBoxHandler{nullptr};

// Set to "stderr", the system's message box is not shown and caption and text go to stderr:
// tests and unattended runs, where a box would wait for a user who is not there.
constexpr const char *kMessageBoxesVariable = "VEKTCOM_MESSAGE_BOXES";

bool systemBoxesGoToStderr() {
    const char *value = std::getenv(kMessageBoxesVariable);
    return value != nullptr && std::string_view(value) == "stderr";
}

inline void relaxWhileSpinning() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

} // namespace
} // namespace vektcom

CComCounter::CComCounter() {
    const std::uint64_t counts = platform::highResolutionFrequency();
    frequency = counts <= static_cast<std::uint64_t>(INT64_MAX) ? static_cast<std::int64_t>(counts) : 0;
    available = frequency > 0 ? 1 : 0;
}

CComCounter &CComCounter::operator=(const CComCounter &other) {
    frequency = other.frequency;
    available = other.available;
    return *this;
}

unsigned long CComCounter::GetTickCount() {
    if (available == 0 || frequency <= 0) return platform::tickCountMs();
    return ComCountToMilliseconds(platform::highResolutionCounter(), static_cast<std::uint64_t>(frequency));
}

CComTimeout::CComTimeout(unsigned long duration)
    : start(ComGetTickCount()), duration(static_cast<std::uint32_t>(duration)) {}

CComTimeout &CComTimeout::operator=(const CComTimeout &other) {
    start = other.start;
    duration = other.duration;
    return *this;
}

void CComTimeout::Restart(unsigned long newDuration) {
    if (newDuration != 0) duration = static_cast<std::uint32_t>(newDuration);
    start = ComGetTickCount();
}

unsigned long CComTimeout::Remainder() const {
    const std::uint32_t elapsed = ComElapsed(start, ComGetTickCount());
    return elapsed > duration ? 0 : duration - elapsed;
}

extern "C" {

std::uint32_t ComGetTickCount(void) { return static_cast<std::uint32_t>(vektcom::g_counter.GetTickCount()); }

void ComTickDelay(std::uint32_t milliseconds) {
    if (milliseconds == 0) return;
    if (milliseconds > vektcom::kLongestSpinMs) {
        platform::sleepMs(milliseconds);
        return;
    }
    const CComTimeout timeout(milliseconds);
    while (timeout.Remainder() != 0) vektcom::relaxWhileSpinning();
}

std::uint32_t ComGetTickCountFromLastCall(std::uint32_t *currentTick) {
    // The tick is read after the last one is seen and stored only if that one is still there:
    // a caller that read its tick earlier but stores it later would otherwise leave a tick
    // behind the latest, and the next call would read that as a wrap of the counter.
    std::atomic_ref<std::uint32_t> lastTick(*vektcom::lastTickWord());
    std::uint32_t last = lastTick.load(std::memory_order_acquire);
    std::uint32_t now = ComGetTickCount();
    while (!lastTick.compare_exchange_weak(last, now, std::memory_order_acq_rel, std::memory_order_acquire)) {
        now = ComGetTickCount();
    }
    if (currentTick != nullptr) *currentTick = now;
    return ComElapsed(last, now);
}

int ComDllMessageBox(const char *caption, const char *text) {
    const char *shownCaption = caption != nullptr ? caption : "";
    const char *shownText = text != nullptr ? text : "";
    if (platform::hasGraphicalSession()) {
        if (ComMessageBoxHandler handler = vektcom::g_messageBoxHandler.load()) {
            return handler(shownCaption, shownText);
        }
        if (!vektcom::systemBoxesGoToStderr()) {
            const int result = platform::showTaskModalMessageBox(shownCaption, shownText);
            if (result != 0) return result;
        }
    }
    // One write, so that lines of other threads do not land inside the message.
    std::string message = shownCaption;
    message += '\n';
    message += shownText;
    if (message.back() != '\n') message += '\n';
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
    return 1; // OK
}

void ComSetMessageBoxHandler(ComMessageBoxHandler handler) { vektcom::g_messageBoxHandler.store(handler); }

int ComLoadString(unsigned id, char *buffer, int size) {
    if (buffer == nullptr || size <= 0) return 0;
    const std::string_view text =
        id <= static_cast<unsigned>(INT32_MAX) ? vekt::statusStringResource(static_cast<int>(id)) : std::string_view();
    const std::size_t length =
        text.size() < static_cast<std::size_t>(size - 1) ? text.size() : static_cast<std::size_t>(size - 1);
    if (length != 0) std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<int>(length);
}

} // extern "C"

// The library's load: the single-load guard decides.
PLATFORM_LIBRARY_ATTACH(vektcom::attachGuard)
