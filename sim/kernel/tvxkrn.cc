// The eleven functions of the host kernel contract.
#include <bit>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "kernel_log.h"
#include "kernel_state.h"
#include "platform/text.h"
#include "tvxkrn.h"
#include "tvxsim.h"

using tvxsim::Function;

namespace {

// Formats without a length limit: measure, then write.
std::string formatLine(const char *format, std::va_list arguments) {
    if (format == nullptr) {
        return "(null)";
    }
    // The first vsnprintf consumes the list it is given, so measuring works on a copy and leaves
    // `arguments` fresh for the writing pass.
    std::va_list measure;
    va_copy(measure, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    // A negative length means the library could not format the line; the raw format is returned so
    // that the log still shows which line it was.
    if (length < 0) {
        return std::string("(unformattable log line) ") + format;
    }
    // The measured length leaves out the terminating zero that vsnprintf also writes. "a=%d" with
    // 12 measures 4, is written into 5 bytes and is then cut back to 4.
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, arguments);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

// Turns a raw word into a number by data type. The 16-bit types read the upper half alone: raw
// 0xFFFE0000 gives 65534 for type 0 and -2 for type 1, while type 4 takes the whole word and gives
// -131072.
double cook(std::uint8_t dataType, std::uint32_t raw) {
    const auto upper = static_cast<std::uint16_t>(raw >> 16);
    switch (dataType) {
    case 1: return static_cast<std::int16_t>(upper);
    // Reinterprets the bits instead of converting the number: 0x3F800000 becomes 1.0.
    case 3: return std::bit_cast<float>(raw);
    case 4: return static_cast<std::int32_t>(raw);
    case 5: return raw;
    // The lower half is ignored, so raw 0x00000001 still gives 0.0.
    case 6: return upper != 0 ? 1.0 : 0.0;
    default: // 0 and 2, the unsigned 16-bit types
        return upper;
    }
}

using Lock = std::unique_lock<std::mutex>;
using tvxsim::Kernel;

// The prologue every export but err shares: the kernel lock, then an injected failure, then
// (for all but TvxMkClient) the caller's client id. The body runs under the lock.
template <typename Body>
uint16_t onCall(Function function, std::optional<uint32_t> gateId, Body &&body) {
    Kernel &kernel = tvxsim::kernel();
    // Held until the body has returned, so pointers into the kernel state stay valid throughout a
    // body unless it gives up the lock itself, as TvxWaitMsg does while sleeping.
    Lock lock(kernel.mutex);
    // Runs before any argument is checked, so an injected result wins over bad pointers, unknown
    // clients and missing gates.
    if (auto injected = kernel.enter(function, gateId)) {
        return *injected;
    }
    return body(kernel, lock);
}

// Adds the client check to onCall. Bodies passed here may rely on the client existing when they
// start, because the check and the body run under the same lock.
template <typename Body>
uint16_t onClient(Function function, uint8_t clientId, std::optional<uint32_t> gateId, Body &&body) {
    return onCall(function, gateId, [&](Kernel &kernel, Lock &lock) -> uint16_t {
        if (kernel.client(clientId) == nullptr) {
            return TVXSIM_UNKNOWN_CLIENT;
        }
        return body(kernel, lock);
    });
}

// For functions without a gate id: passing nullopt means that no per-gate injection can apply to
// the call.
template <typename Body>
uint16_t onClient(Function function, uint8_t clientId, Body &&body) {
    return onClient(function, clientId, std::nullopt, std::forward<Body>(body));
}

} // namespace

extern "C" {

// Formats before taking the kernel lock and writes to the log after releasing it. A log callback
// may itself log, and that nested err would block on the non-recursive mutex if it were still held
// here.
void err(int32_t level, const char *format, ...) {
    std::va_list arguments;
    va_start(arguments, format);
    std::string text = formatLine(format, arguments);
    va_end(arguments);
    {
        auto &kernel = tvxsim::kernel();
        std::lock_guard lock(kernel.mutex);
        // The result is dropped because err has nothing to return; the call still passes through
        // the same entry point as the other functions.
        kernel.enter(Function::Err);
    }
    tvxsim::kernelLog().write(level, std::move(text));
}

// Gives out the lowest free id, so an id freed by TvxRmClient is soon reused. Names are not
// checked for duplicates, and *clientId is written on success alone.
uint16_t TvxMkClient(const char *name, int32_t /*one*/, int32_t /*zero*/, uint8_t *clientId) {
    return onCall(Function::MkClient, std::nullopt, [&](Kernel &kernel, Lock &) -> uint16_t {
        if (name == nullptr || clientId == nullptr) {
            return TVXSIM_BAD_ARGUMENT;
        }
        // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not
        // end when all ids are taken.
        for (int id = TVXSIM_FIRST_CLIENT; id <= TVXSIM_LAST_CLIENT; ++id) {
            auto &slot = kernel.state.clients[static_cast<std::size_t>(id)];
            if (!slot) {
                slot.emplace();
                slot->name = name;
                // Distinguishes this client from an earlier one under the same id; TvxWaitMsg
                // compares it after each sleep.
                slot->generation = kernel.state.nextGeneration++;
                *clientId = static_cast<uint8_t>(id);
                return TVX_OK;
            }
        }
        return TVXSIM_NO_CLIENT_ROOM;
    });
}

// Emptying the slot also discards the client's queued messages and its waiting count.
uint16_t TvxRmClient(uint8_t clientId) {
    return onClient(Function::RmClient, clientId, [&](Kernel &kernel, Lock &) -> uint16_t {
        kernel.state.clients[clientId].reset();
        // Threads still waiting for this client find it gone.
        kernel.messagePosted.notify_all();
        return TVX_OK;
    });
}

// Hands over the oldest queued message, sleeping until one arrives, the client goes away or the
// time runs out. A time-out of 0 polls: a queued message is taken, otherwise the call returns at
// once.
uint16_t TvxWaitMsg(uint8_t clientId, void *message, uint32_t timeoutMs) {
    return onClient(Function::WaitMsg, clientId, [&](Kernel &kernel, Lock &lock) -> uint16_t {
        tvxsim::Client *client = kernel.client(clientId);
        if (message == nullptr) {
            return TVXSIM_BAD_ARGUMENT;
        }
        // Remembered by value, since the Client object may be gone after the first sleep and its
        // id may already belong to a new client.
        const std::uint64_t generation = client->generation;
        // Computed once, so early wake-ups do not lengthen the wait: with 500 ms, a wake-up after
        // 200 ms leaves 300. The steady clock is unaffected by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        // Raised under the lock, which is next released inside wait_until, so whoever reads a
        // count of 1 through TvxSimWaitingThreads knows the thread is past its checks.
        ++client->waiting;
        for (;;) {
            // The client may have been removed (or the kernel reset) while this thread slept.
            client = kernel.client(clientId);
            // The count is not lowered here: it belonged to the client that is gone, and a
            // successor under the same id has its own.
            if (client == nullptr || client->generation != generation) {
                return TVXSIM_UNKNOWN_CLIENT;
            }
            // Tested before the deadline, so a message that arrives just as the time runs out is
            // still delivered.
            if (!client->messages.empty()) {
                // The caller's buffer must hold at least the 24 bytes of a TvxSimMessage; its size
                // cannot be checked here.
                std::memcpy(message, &client->messages.front(), sizeof(TvxSimMessage));
                client->messages.pop_front();
                --client->waiting;
                return TVX_OK;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                --client->waiting;
                return TVXSIM_NO_MESSAGE;
            }
            // Releases the lock while asleep and retakes it before returning. The reason for
            // waking is ignored, because the loop checks everything again; a post to another
            // client merely causes one more round.
            kernel.messagePosted.wait_until(lock, deadline);
        }
    });
}

uint16_t TvxGetTvxkrnVer(uint8_t clientId, uint16_t *version, char *text) {
    return onClient(Function::GetTvxkrnVer, clientId, [&](Kernel &kernel, Lock &) -> uint16_t {
        if (version == nullptr || text == nullptr) {
            return TVXSIM_BAD_ARGUMENT;
        }
        *version = kernel.state.version;
        const std::string versionText = kernel.state.versionText
                                            ? *kernel.state.versionText
                                            : "TVXKRN stand-in " + std::to_string(kernel.state.version);
        // The contract passes no buffer size, so the caller must provide 100 bytes.
        platform::copyBounded(text, 100, versionText);
        return TVX_OK;
    });
}

// Holes are counted too, so a caller walking the ids from 0 to count - 1 must expect TVX_NO_GATE
// for some of them.
uint16_t TvxGetGateCount(uint8_t clientId, uint32_t *count, uint32_t *extra1, uint32_t *extra2, uint32_t *extra3) {
    return onClient(Function::GetGateCount, clientId, [&](Kernel &kernel, Lock &) -> uint16_t {
        if (count == nullptr) {
            return TVXSIM_BAD_ARGUMENT;
        }
        *count = static_cast<uint32_t>(kernel.state.gates.size());
        // Unlike `count`, these outputs are optional, and null ones are skipped.
        for (uint32_t *extra : {extra1, extra2, extra3}) {
            if (extra != nullptr) {
                *extra = 0;
            }
        }
        return TVX_OK;
    });
}

uint16_t TvxGetGateDef(uint8_t clientId, uint32_t gateId, GateDefinition *definition) {
    // Passing the gate id lets a failure injected for this one gate apply.
    return onClient(Function::GetGateDef, clientId, gateId, [&](Kernel &kernel, Lock &) -> uint16_t {
        if (definition == nullptr) {
            return TVXSIM_BAD_ARGUMENT;
        }
        const tvxsim::Gate *gate = kernel.gate(gateId);
        if (gate == nullptr) {
            return TVX_NO_GATE;
        }
        // Clears the whole structure first, so no bytes of the caller's old contents remain in
        // fields that are not set below.
        std::memset(definition, 0, sizeof *definition);
        platform::copyBounded(definition->name, sizeof definition->name, gate->name);
        definition->kind = gate->kind;
        definition->driverIndex = gate->driverIndex;
        platform::copyBounded(definition->address, sizeof definition->address, gate->address);
        return TVX_OK;
    });
}

uint16_t TvxSetGateFlag(uint8_t clientId, uint32_t gateId, uint32_t flag, uint32_t /*zero*/) {
    return onClient(Function::SetGateFlag, clientId, gateId, [&](Kernel &kernel, Lock &) -> uint16_t {
        tvxsim::Gate *gate = kernel.gate(gateId);
        if (gate == nullptr) {
            return TVX_NO_GATE;
        }
        gate->flag = flag;
        // Counts successful calls, including those that set the flag to the value it already had.
        ++gate->flagSets;
        return TVX_OK;
    });
}

uint16_t TvxGetGateIdByAddressStr(uint8_t clientId, uint8_t driverNumber, const char *address, uint32_t *gateId) {
    return onClient(Function::GetGateIdByAddressStr, clientId, [&](Kernel &kernel, Lock &) -> uint16_t {
        if (address == nullptr || gateId == nullptr) {
            return TVXSIM_BAD_ARGUMENT;
        }
        // Callers number drivers from 1 while gates store an index from 0: driver 3 is looked up
        // as index 2.
        const int32_t driverIndex = static_cast<int32_t>(driverNumber) - 1;
        const auto id = kernel.state.gates.idByAddress(driverIndex, address);
        // *gateId keeps its old contents when nothing matches.
        if (!id) {
            return TVX_NOT_FOUND;
        }
        *gateId = *id;
        return TVX_OK;
    });
}

// The data type comes from the gate, so the same raw word can give different values for different
// gates.
uint16_t TvxCook(uint8_t clientId, uint32_t gateId, uint32_t raw, double *value) {
    return onClient(Function::Cook, clientId, gateId, [&](Kernel &kernel, Lock &) -> uint16_t {
        if (value == nullptr) {
            return TVXSIM_BAD_ARGUMENT;
        }
        const tvxsim::Gate *gate = kernel.gate(gateId);
        if (gate == nullptr) {
            return TVX_NO_GATE;
        }
        *value = cook(gate->dataType, raw);
        return TVX_OK;
    });
}

// Stores a value as the gate's current one and appends it to the history. A time of 0 seconds asks
// for the kernel's clock instead.
uint16_t TvxPutGateVal(uint8_t clientId, uint32_t gateId, uint32_t two, double value, int64_t unixSeconds,
                       uint16_t milliseconds) {
    return onClient(Function::PutGateVal, clientId, gateId, [&](Kernel &kernel, Lock &) -> uint16_t {
        tvxsim::Gate *gate = kernel.gate(gateId);
        if (gate == nullptr) {
            return TVX_NO_GATE;
        }
        // With time 0 the milliseconds argument is ignored, so it is not checked either.
        if (unixSeconds != 0 && milliseconds > 999) {
            return TVXSIM_BAD_ARGUMENT;
        }
        TvxSimValue stored{};
        stored.value = value;
        stored.mode = two;
        if (unixSeconds == 0) {
            const int64_t now = kernel.nowMilliseconds();
            // Floor division: a fixed "now" before 1970 still gives milliseconds 0..999.
            stored.unixSeconds = now / 1000 - (now % 1000 < 0 ? 1 : 0);
            // For now = -1500 the quotient is -1 and the remainder -500, so the seconds become -2
            // and the milliseconds -1500 + 2000 = 500.
            stored.milliseconds = static_cast<uint16_t>(now - stored.unixSeconds * 1000);
            stored.stampedNow = 1;
        } else {
            stored.unixSeconds = unixSeconds;
            stored.milliseconds = milliseconds;
        }
        gate->current = stored;
        gate->hasValue = true;
        // Dropping the oldest entry before appending keeps the history at 10000 values or fewer.
        if (gate->history.size() >= TVXSIM_HISTORY_LIMIT) {
            gate->history.pop_front();
        }
        gate->history.push_back(stored);
        return TVX_OK;
    });
}

} // extern "C"
