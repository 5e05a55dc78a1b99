#include "driver/core/kernel.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>

#include "driver/core/log_escape.h"
#include "platform/library.h"

namespace kdx::kernel {
namespace {

// Constant-initialised: usable (all null) before and after the binding's lifetime.
Functions g_functions{};
platform::LibraryHandle g_library = nullptr;

// Long enough for every line the driver writes (its longest values are 300 characters).
constexpr std::size_t kLineSize = 2048;

} // namespace

void bind() {
    if (g_library != nullptr) {
        return;
    }
    // By bare name: the host has the kernel loaded already (the soname matches); otherwise the
    // library search path, where the plug-in's own directory comes first.
    g_library = platform::loadLibrary("TVXKRN.dll");
    if (g_library == nullptr) {
        return;
    }
    using platform::findFunction;
    g_functions.err = findFunction<TvxErrFunction>(g_library, "err");
    g_functions.mkClient = findFunction<TvxMkClientFunction>(g_library, "TvxMkClient");
    g_functions.rmClient = findFunction<TvxRmClientFunction>(g_library, "TvxRmClient");
    g_functions.waitMsg = findFunction<TvxWaitMsgFunction>(g_library, "TvxWaitMsg");
    g_functions.getTvxkrnVer = findFunction<TvxGetTvxkrnVerFunction>(g_library, "TvxGetTvxkrnVer");
    g_functions.getGateCount = findFunction<TvxGetGateCountFunction>(g_library, "TvxGetGateCount");
    g_functions.getGateDef = findFunction<TvxGetGateDefFunction>(g_library, "TvxGetGateDef");
    g_functions.setGateFlag = findFunction<TvxSetGateFlagFunction>(g_library, "TvxSetGateFlag");
    g_functions.getGateIdByAddressStr =
        findFunction<TvxGetGateIdByAddressStrFunction>(g_library, "TvxGetGateIdByAddressStr");
    g_functions.cook = findFunction<TvxCookFunction>(g_library, "TvxCook");
    g_functions.putGateVal = findFunction<TvxPutGateValFunction>(g_library, "TvxPutGateVal");
}

void unbind() {
    g_functions = Functions{};
    if (g_library != nullptr) {
        platform::freeLibrary(g_library);
        g_library = nullptr;
    }
}

const Functions &functions() { return g_functions; }

void log(int level, const char *format, ...) {
    const TvxErrFunction err = g_functions.err;
    if (err == nullptr || format == nullptr) {
        return;
    }
    char line[kLineSize];
    va_list arguments;
    va_start(arguments, format);
    const int length = std::vsnprintf(line, sizeof line, format, arguments);
    va_end(arguments);
    if (length < 0) {
        return;
    }
    // The values in a line may come from a file, a tag or the library: one line stays one line.
    char escaped[escapedSize(kLineSize)];
    escapeControlCharacters(std::string_view(line, std::min<std::size_t>(length, sizeof line - 1)), escaped,
                            sizeof escaped);
    err(level, "%s", escaped);
}

std::uint16_t mkClient(const char *name, std::uint8_t *clientId) {
    return g_functions.mkClient != nullptr ? g_functions.mkClient(name, 1, 0, clientId) : kUnavailable;
}

std::uint16_t rmClient(std::uint8_t clientId) {
    return g_functions.rmClient != nullptr ? g_functions.rmClient(clientId) : kUnavailable;
}

std::uint16_t waitMsg(std::uint8_t clientId, void *message, std::uint32_t timeoutMs) {
    return g_functions.waitMsg != nullptr ? g_functions.waitMsg(clientId, message, timeoutMs) : kUnavailable;
}

} // namespace kdx::kernel
