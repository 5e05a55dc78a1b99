// The host kernel as the driver sees it: its eleven functions, bound by name from the library
// "TVXKRN.dll" once, when the plug-in is loaded. Never bound by plain symbol import: the C
// library has its own err(3), which prints and exits.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kdx_export.h"
#include "tvxkrn.h"

namespace kdx::kernel {

inline constexpr int kLevelNormal = 32;
inline constexpr int kLevelDetail = 64;

struct Functions {
    TvxErrFunction err;
    TvxMkClientFunction mkClient;
    TvxRmClientFunction rmClient;
    TvxWaitMsgFunction waitMsg;
    TvxGetTvxkrnVerFunction getTvxkrnVer;
    TvxGetGateCountFunction getGateCount;
    TvxGetGateDefFunction getGateDef;
    TvxSetGateFlagFunction setGateFlag;
    TvxGetGateIdByAddressStrFunction getGateIdByAddressStr;
    TvxCookFunction cook;
    TvxPutGateValFunction putGateVal;
};

// Loads the kernel library and looks its functions up; a function or the whole library that
// is missing stays null (logging is then silent). Called once by the plug-in's load; a second
// call does nothing. Not thread-safe against users of the binding.
void bind();
// Drops the binding and the library reference taken by bind() (plug-in unload).
void unbind();

// The bound functions; members are null where the kernel lacks them. Any thread.
const Functions &functions();

// The message buffer TvxWaitMsg fills.
inline constexpr std::size_t kMessageSize = 24;
// Result the driver reports for a kernel call it could not make (the function is missing).
inline constexpr std::uint16_t kUnavailable = 0xFFFF;

// One line into the host log at `level` (32 or 64), formatted here and handed to err as text.
void log(int level, const char *format, ...) KDX_PRINTF_FORMAT(2, 3);

// The kernel calls, each answering kUnavailable when the kernel lacks the function.
std::uint16_t mkClient(const char *name, std::uint8_t *clientId);
std::uint16_t rmClient(std::uint8_t clientId);
std::uint16_t waitMsg(std::uint8_t clientId, void *message, std::uint32_t timeoutMs);

} // namespace kdx::kernel
