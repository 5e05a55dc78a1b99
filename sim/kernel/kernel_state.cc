/*
 * Looks up clients, gates and injected failures in the one KernelState and keeps the gate indexes
 * in step. Nothing here takes a lock, so a caller holds Kernel::mutex both for the call and for as
 * long as it uses a returned pointer.
 */
#include "kernel_state.h"

#include <cstring>

#include "platform/clock.h"
#include "platform/text.h"

namespace tvxsim {

namespace {

// Must follow the order of Function, because functionByName casts the index: "TvxCook" at index 8
// becomes Function::Cook.
constexpr std::array<const char *, kFunctionCount> kFunctionNames = {
    "TvxMkClient",
    "TvxRmClient",
    "TvxWaitMsg",
    "TvxGetTvxkrnVer",
    "TvxGetGateCount",
    "TvxGetGateDef",
    "TvxSetGateFlag",
    "TvxGetGateIdByAddressStr",
    "TvxCook",
    "TvxPutGateVal",
    "err",
};

// Uses up one injected failure, if any is left.
std::optional<std::uint16_t> consume(Injection &injection) {
    // A count of 2 fails two calls and then stops at 0; a negative count is never decremented, so
    // it keeps failing calls.
    if (injection.remaining == 0) {
        return std::nullopt;
    }
    if (injection.remaining > 0) {
        --injection.remaining;
    }
    return injection.result;
}

} // namespace

std::optional<Function> functionByName(const char *name) {
    if (name == nullptr) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kFunctionNames.size(); ++i) {
        if (std::strcmp(kFunctionNames[i], name) == 0) {
            return static_cast<Function>(i);
        }
    }
    return std::nullopt;
}

// A failure set for the gate goes before the one set for the whole function, and a call uses up at
// most one. With 1 left for the gate and 2 for the function, the first call on that gate leaves
// the 2 untouched and the next one takes from them.
std::optional<std::uint16_t> Kernel::enter(Function function, std::optional<std::uint32_t> gateId) {
    ++state.calls[static_cast<std::size_t>(function)];
    if (gateId) {
        auto found = state.gateInjections.find({function, *gateId});
        if (found != state.gateInjections.end()) {
            auto result = consume(found->second);
            // The result is already copied out, so the used-up entry can go.
            if (found->second.remaining == 0) {
                state.gateInjections.erase(found);
            }
            if (result) {
                return result;
            }
        }
    }
    return consume(state.injections[static_cast<std::size_t>(function)]);
}

Client *Kernel::client(std::uint8_t id) {
    if (id < TVXSIM_FIRST_CLIENT || !state.clients[id]) {
        return nullptr;
    }
    return &*state.clients[id];
}

Gate *Kernel::gate(std::uint32_t id) { return state.gates.find(id); }

// The id is the position in gates_, so a hole takes one too: after two appends the next gate gets
// id 2.
std::uint32_t GateTable::append(Gate gate) {
    const auto id = static_cast<std::uint32_t>(gates_.size());
    // The key copies the address, so this has to come before the gate is moved into the vector.
    if (!gate.hole && gate.kind == 1) {
        byAddress_.try_emplace(AddressKey{gate.driverIndex, gate.address}, id); // an earlier id keeps the key
    }
    gates_.push_back(std::move(gate));
    return id;
}

// The pointer refers into a vector, so a later append may invalidate it.
Gate *GateTable::find(std::uint32_t id) {
    if (id >= gates_.size() || gates_[id].hole) {
        return nullptr;
    }
    return &gates_[id];
}

std::optional<std::uint32_t> GateTable::idByAddress(std::int32_t driverIndex, std::string_view address) const {
    const auto found = byAddress_.find(AddressProbe{driverIndex, address});
    if (found == byAddress_.end()) {
        return std::nullopt;
    }
    return found->second;
}

// Scans in id order and compares case exactly, unlike idByAddress.
std::optional<std::uint32_t> GateTable::idByName(std::string_view name) const {
    for (std::size_t id = 0; id < gates_.size(); ++id) {
        if (!gates_[id].hole && gates_[id].name == name) {
            return static_cast<std::uint32_t>(id);
        }
    }
    return std::nullopt;
}

// Has to fold case just as AddressEqual does: "Ab1" and "aB1" must hash alike, or equal keys would
// be missed.
std::size_t GateTable::AddressHash::hash(std::int32_t driverIndex, std::string_view address) {
    // FNV-1a over the driver index and the address folded to lower case.
    std::uint64_t value = 14695981039346656037ull;
    const auto mix = [&value](unsigned char byte) {
        value ^= byte;
        value *= 1099511628211ull;
    };
    // Unsigned, so that the shifts are also well defined for a negative index; -1 mixes in four
    // bytes of 255.
    const auto index = static_cast<std::uint32_t>(driverIndex);
    for (int shift = 0; shift < 32; shift += 8) {
        mix(static_cast<unsigned char>(index >> shift));
    }
    for (const char c : address) {
        const auto byte = static_cast<unsigned char>(c);
        mix(byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte);
    }
    return static_cast<std::size_t>(value);
}

bool GateTable::AddressEqual::equal(std::string_view a, std::string_view b) { return platform::equalsIgnoreCase(a, b); }

std::int64_t Kernel::nowMilliseconds() const {
    return state.fixedNowMs ? *state.fixedNowMs : platform::wallClockMilliseconds();
}

void Kernel::reset() {
    // Generations keep counting, so that a waiter from before never takes a new client for its own.
    const std::uint64_t generation = state.nextGeneration;
    // Without the saved counter, numbering would restart at 1 and could repeat a generation that a
    // waiter still remembers.
    state = KernelState{};
    state.nextGeneration = generation;
    messagePosted.notify_all();
}

Kernel &kernel() {
    static Kernel *instance = new Kernel;
    return *instance;
}

} // namespace tvxsim
