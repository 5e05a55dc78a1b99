// The control interface of the stand-in (tvxsim.h).
#include "tvxsim.h"

#include <cstring>
#include <limits>
#include <string>

#include "kernel_log.h"
#include "kernel_state.h"
#include "platform/text.h"

namespace {

// Shared by gates and holes. Takes the lock itself, so callers must not hold it; they build the
// gate beforehand, outside the lock.
int32_t appendGate(tvxsim::Gate gate) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    auto &gates = kernel.state.gates;
    // Ids are returned as int32_t with -1 for failure, so appending stops before an id could turn
    // negative.
    if (gates.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max())) {
        return -1;
    }
    return static_cast<int32_t>(gates.append(std::move(gate)));
}

// Copies `text` cut to the buffer and returns its full length (a null buffer only measures).
int32_t copyOut(const std::string &text, char *buffer, size_t size) {
    // Size 0 leaves no room even for a terminator, so it is treated like a null buffer.
    if (buffer != nullptr && size > 0) {
        platform::copyBounded(buffer, size, text);
    }
    // The full length lets a caller notice a cut: "abcdef" in a buffer of 4 returns 6. Calling
    // with a null buffer first tells how much to allocate, plus one for the terminator.
    return static_cast<int32_t>(text.size());
}

// Backs TvxSimFailNext (no gate id) and TvxSimFailGate. All arguments are checked before the lock
// is taken, so a refused call changes nothing.
uint16_t inject(std::optional<tvxsim::Function> function, std::optional<uint32_t> gateId, uint16_t result,
                int32_t count) {
    // An empty function means the name was not recognised. Result 0 is refused because it would
    // read as success although the call did nothing.
    if (!function || *function == tvxsim::Function::Err || result == 0) {
        return TVXSIM_BAD_ARGUMENT;
    }
    using tvxsim::Function;
    // These four are the functions that pass a gate id to onClient; an injection stored for
    // another function and a gate would have no call to match it.
    if (gateId && *function != Function::GetGateDef && *function != Function::SetGateFlag &&
        *function != Function::Cook && *function != Function::PutGateVal) {
        return TVXSIM_BAD_ARGUMENT;
    }
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Injection injection{result, count};
    // Per-gate injections are keyed by function and gate together, so failing TvxCook on gate 5
    // leaves TvxPutGateVal on gate 5 alone. Count 0 removes the entry, and erasing one that does
    // not exist is harmless.
    if (gateId) {
        if (count == 0) {
            kernel.state.gateInjections.erase({*function, *gateId});
        } else {
            // Replaces an earlier injection for the same pair; counts do not add up, so 3 followed
            // by 1 leaves 1.
            kernel.state.gateInjections[{*function, *gateId}] = injection;
        }
    } else {
        // One slot per function, so a new general injection overwrites the previous one. Per-gate
        // entries are left as they are.
        kernel.state.injections[static_cast<std::size_t>(*function)] = injection;
    }
    return TVX_OK;
}

// Caller holds the kernel's mutex.
void post(tvxsim::Kernel &kernel, uint8_t clientId, tvxsim::Client &client) {
    // Value-initialised, so the reserved bytes reach the waiter as zero.
    TvxSimMessage message{};
    message.code = TVXSIM_MESSAGE_SHUTDOWN;
    message.clientId = clientId;
    // Incremented before use, so the first message carries 1. The counter is shared by all
    // clients, which gives their messages one common order.
    message.sequence = ++kernel.state.messageSequence;
    // Queues without waking anyone; the caller must notify messagePosted afterwards.
    client.messages.push_back(message);
}

} // namespace

extern "C" {

// The kernel lock is released before the log is reset. A callback still running may call err,
// which needs that lock, so holding both could deadlock.
void TvxSimReset(void) {
    {
        auto &kernel = tvxsim::kernel();
        std::lock_guard lock(kernel.mutex);
        kernel.reset();
    }
    tvxsim::kernelLog().reset();
}

int32_t TvxSimDefineGate(const char *name, uint8_t kind, int32_t driverIndex, const char *address, uint8_t dataType) {
    // Bounding the data type here means TvxCook meets no type above 6. Kind and driver index are
    // taken as given.
    if (name == nullptr || address == nullptr || dataType > TVXSIM_LAST_DATA_TYPE) {
        return -1;
    }
    tvxsim::Gate gate;
    gate.name = name;
    gate.kind = kind;
    gate.driverIndex = driverIndex;
    gate.address = address;
    gate.dataType = dataType;
    return appendGate(std::move(gate));
}

// The hole takes up the next id, so gates defined after it get higher ids, which lets a test build
// a numbering with gaps.
int32_t TvxSimDefineHole(void) {
    tvxsim::Gate hole;
    hole.hole = true;
    return appendGate(std::move(hole));
}

uint32_t TvxSimGateCount(void) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    return static_cast<uint32_t>(kernel.state.gates.size());
}

// The null pointer is tested together with the gate, so both cases give the same result and
// nothing is written.
uint16_t TvxSimGetGateFlag(uint32_t gateId, uint32_t *flag) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Gate *gate = kernel.gate(gateId);
    if (gate == nullptr || flag == nullptr) {
        return TVX_NO_GATE;
    }
    *flag = gate->flag;
    return TVX_OK;
}

// Unlike TvxSetGateFlag, this leaves flagSets alone, so a test can prepare or clear a flag without
// disturbing the count of the plug-in's own calls.
uint16_t TvxSimSetGateFlag(uint32_t gateId, uint32_t flag) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    tvxsim::Gate *gate = kernel.gate(gateId);
    if (gate == nullptr) {
        return TVX_NO_GATE;
    }
    gate->flag = flag;
    return TVX_OK;
}

int32_t TvxSimGateFlagSetCount(uint32_t gateId) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Gate *gate = kernel.gate(gateId);
    return gate == nullptr ? -1 : gate->flagSets;
}

int32_t TvxSimGetGateValue(uint32_t gateId, TvxSimValue *value) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Gate *gate = kernel.gate(gateId);
    if (gate == nullptr || value == nullptr) {
        return -1;
    }
    // A separate marker is needed because a stored value of 0.0 is a real value. *value is left
    // untouched here.
    if (!gate->hasValue) {
        return 0;
    }
    *value = gate->current;
    return 1;
}

int32_t TvxSimGateHistoryCount(uint32_t gateId) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Gate *gate = kernel.gate(gateId);
    return gate == nullptr ? -1 : static_cast<int32_t>(gate->history.size());
}

// An index is a position among the values still kept, not a lasting number: once the history is
// full, each new value moves the others down by one. After 10001 values, index 0 is the second one
// stored.
uint16_t TvxSimGateHistoryEntry(uint32_t gateId, uint32_t index, TvxSimValue *value) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Gate *gate = kernel.gate(gateId);
    if (gate == nullptr) {
        return TVX_NO_GATE;
    }
    if (value == nullptr || index >= gate->history.size()) {
        return TVXSIM_BAD_ARGUMENT;
    }
    *value = gate->history[index];
    return TVX_OK;
}

int32_t TvxSimFindGate(const char *name) {
    if (name == nullptr) {
        return -1;
    }
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const auto id = kernel.state.gates.idByName(name);
    return id ? static_cast<int32_t>(*id) : -1;
}

// Counts the occupied slots on each call, so there is no separate total to keep in step with
// TvxMkClient and TvxRmClient.
uint32_t TvxSimClientCount(void) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    uint32_t count = 0;
    for (const auto &client : kernel.state.clients) {
        count += client ? 1 : 0;
    }
    return count;
}

int32_t TvxSimClientExists(uint8_t clientId) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    return kernel.client(clientId) != nullptr ? 1 : 0;
}

// The name is copied while the lock is held, because TvxRmClient could otherwise destroy it during
// the copy.
int32_t TvxSimClientName(uint8_t clientId, char *buffer, size_t size) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Client *client = kernel.client(clientId);
    if (client == nullptr) {
        return -1;
    }
    return copyOut(client->name, buffer, size);
}

// Client ids start at 1, which leaves 0 free to mean "not found". Several clients may share a
// name, and the upward search returns the lowest id.
uint8_t TvxSimFindClient(const char *name) {
    if (name == nullptr) {
        return 0;
    }
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    for (int id = TVXSIM_FIRST_CLIENT; id <= TVXSIM_LAST_CLIENT; ++id) {
        const tvxsim::Client *client = kernel.client(static_cast<uint8_t>(id));
        if (client != nullptr && client->name == name) {
            return static_cast<uint8_t>(id);
        }
    }
    return 0;
}

uint16_t TvxSimPostShutdown(uint8_t clientId) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    tvxsim::Client *client = kernel.client(clientId);
    if (client == nullptr) {
        return TVXSIM_UNKNOWN_CLIENT;
    }
    post(kernel, clientId, *client);
    // Waiters of all clients share one condition variable, so waking a single thread might pick
    // one that waits for another client.
    kernel.messagePosted.notify_all();
    return TVX_OK;
}

// The lock is held over the whole loop, so no client can come or go between posts. After a reset,
// clients 1 and 3 get sequences 1 and 2, and the result is 2.
uint32_t TvxSimPostShutdownAll(void) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    uint32_t posted = 0;
    for (int id = TVXSIM_FIRST_CLIENT; id <= TVXSIM_LAST_CLIENT; ++id) {
        if (tvxsim::Client *client = kernel.client(static_cast<uint8_t>(id))) {
            post(kernel, static_cast<uint8_t>(id), *client);
            ++posted;
        }
    }
    // One notification after the loop is enough, since waiters cannot run until the lock is
    // released.
    kernel.messagePosted.notify_all();
    return posted;
}

int32_t TvxSimPendingMessages(uint8_t clientId) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Client *client = kernel.client(clientId);
    return client == nullptr ? -1 : static_cast<int32_t>(client->messages.size());
}

// Includes threads that have been woken but have not yet retaken the lock and left TvxWaitMsg.
int32_t TvxSimWaitingThreads(uint8_t clientId) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    const tvxsim::Client *client = kernel.client(clientId);
    return client == nullptr ? -1 : client->waiting;
}

TvxErrFunction TvxSimErrFunction(void) { return &err; }

// The text is an argument and not the format, so percent signs in it come through unchanged. The
// call goes through err and is therefore handled like any other logged line.
void TvxSimLog(int32_t level, const char *text) { err(level, "%s", text != nullptr ? text : "(null)"); }

uint32_t TvxSimLogCount(void) { return tvxsim::kernelLog().count(); }

// Works on its own copy of the entry, so filling the caller's buffer does not depend on what
// happens to the log meanwhile.
int32_t TvxSimLogLine(uint32_t index, int32_t *level, char *buffer, size_t size) {
    tvxsim::LogEntry entry;
    if (!tvxsim::kernelLog().line(index, entry)) {
        return -1;
    }
    if (level != nullptr) {
        *level = entry.level;
    }
    return copyOut(entry.text, buffer, size);
}

void TvxSimClearLog(void) { tvxsim::kernelLog().clear(); }

uint16_t TvxSimSetLogFile(const char *path) {
    return tvxsim::kernelLog().setFile(path) ? uint16_t{TVX_OK} : uint16_t{TVXSIM_BAD_ARGUMENT};
}

void TvxSimSetLogEcho(int32_t toStderr) { tvxsim::kernelLog().setEcho(toStderr != 0); }

// Does not take the kernel lock, so waiting here for a running callback cannot block an err call
// made by that callback.
void TvxSimSetLogCallback(TvxSimLogCallback callback, void *context) {
    tvxsim::kernelLog().setCallback(callback, context);
}

// Without a gate id the failure applies to calls of the function for whichever gate they name.
uint16_t TvxSimFailNext(const char *functionName, uint16_t result, int32_t count) {
    return inject(tvxsim::functionByName(functionName), std::nullopt, result, count);
}

uint16_t TvxSimFailGate(const char *functionName, uint32_t gateId, uint16_t result, int32_t count) {
    return inject(tvxsim::functionByName(functionName), gateId, result, count);
}

int64_t TvxSimCallCount(const char *functionName) {
    const auto function = tvxsim::functionByName(functionName);
    if (!function) {
        return -1;
    }
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    // The array is indexed by the Function value, and err has a slot like the contract functions.
    return kernel.state.calls[static_cast<std::size_t>(*function)];
}

// Number and text change under one lock, so TvxGetTvxkrnVer cannot see a mix of old and new.
// Without a text, the default one follows the new number.
void TvxSimSetVersion(uint16_t version, const char *text) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    kernel.state.version = version;
    if (text != nullptr) {
        kernel.state.versionText = text;
    } else {
        kernel.state.versionText.reset();
    }
}

// The clock stands still at this time until it is set again, released or reset. Time 0 is a valid
// setting, since "not fixed" is kept as an empty optional.
void TvxSimSetNow(int64_t unixMilliseconds) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    kernel.state.fixedNowMs = unixMilliseconds;
}

void TvxSimUseSystemClock(void) {
    auto &kernel = tvxsim::kernel();
    std::lock_guard lock(kernel.mutex);
    kernel.state.fixedNowMs.reset();
}

} // extern "C"
