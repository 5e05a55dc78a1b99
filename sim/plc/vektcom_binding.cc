#include "sim/plc/vektcom_binding.h"

#include <atomic>
#include <mutex>
#include <string>

#include "platform/library.h"
#include "platform/path.h"

namespace vektdll {
namespace {

using TickFunction = std::uint32_t (*)();
using DelayFunction = void (*)(std::uint32_t);

std::mutex g_loadMutex;
const char kAnchor = 0;
bool g_attempted = false; // guarded by g_loadMutex
std::string g_loadError;  // guarded by g_loadMutex
std::atomic<TickFunction> g_tick{nullptr};
std::atomic<DelayFunction> g_delay{nullptr};

} // namespace

bool vektComLoad(bool retry) {
    std::lock_guard<std::mutex> lock(g_loadMutex);
    if (g_delay.load() != nullptr) return true;
    if (g_attempted && !retry) return false;
    g_attempted = true;
    platform::LibraryHandle library = platform::loadLibrary(kVektComName);
    if (library == nullptr) {
        // A sanitizer's dlopen interceptor becomes the caller and hides this library's RUNPATH
        // ($ORIGIN, or $ORIGIN/../.. for the variants): look where it points. A copy already
        // loaded would have matched the bare name, so these loads never add a second one.
        const std::string own = platform::directoryOf(platform::modulePath(&kAnchor));
        for (const char *relative : {"", "../../"}) {
            if (own.empty() || library != nullptr) break;
            library = platform::loadLibrary(platform::joinPath(own, std::string(relative) + kVektComName));
        }
    }
    if (library == nullptr) {
        g_loadError = platform::lastLoadError();
        return false;
    }
    const auto tick = platform::findFunction<TickFunction>(library, "ComGetTickCount");
    const auto delay = platform::findFunction<DelayFunction>(library, "ComTickDelay");
    if (tick == nullptr || delay == nullptr) {
        g_loadError = "ComGetTickCount or ComTickDelay missing";
        platform::freeLibrary(library);
        return false;
    }
    // The reference is never given back: threads may still be inside a delay at any time.
    g_tick.store(tick);
    g_delay.store(delay);
    g_loadError.clear();
    return true;
}

std::string vektComLoadError() {
    std::lock_guard<std::mutex> lock(g_loadMutex);
    return g_loadError;
}

std::uint32_t vektComTick() {
    const TickFunction tick = g_tick.load();
    return tick != nullptr ? tick() : 0;
}

void vektComDelay(std::uint32_t milliseconds) {
    if (milliseconds == 0) return;
    DelayFunction delay = g_delay.load();
    if (delay == nullptr && vektComLoad(false)) delay = g_delay.load();
    if (delay != nullptr) delay(milliseconds);
}

} // namespace vektdll
