#include "kernel_state.h"

#include <cstring>

#include "platform/clock.h"

namespace tvxsim {

namespace {

constexpr std::array<const char *, kFunctionCount> kFunctionNames = {
    "TvxMkClient",   "TvxRmClient",   "TvxWaitMsg",
    "TvxGetTvxkrnVer", "TvxGetGateCount", "TvxGetGateDef",
    "TvxSetGateFlag", "TvxGetGateIdByAddressStr", "TvxCook",
    "TvxPutGateVal", "err",
};

// Uses up one injected failure, if any is left.
std::optional<std::uint16_t> consume(Injection &injection) {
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

std::optional<std::uint16_t> Kernel::enter(Function function, std::optional<std::uint32_t> gateId) {
    ++state.calls[static_cast<std::size_t>(function)];
    if (gateId) {
        auto found = state.gateInjections.find({function, *gateId});
        if (found != state.gateInjections.end()) {
            auto result = consume(found->second);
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

Gate *Kernel::gate(std::uint32_t id) {
    if (id >= state.gates.size() || state.gates[id].hole) {
        return nullptr;
    }
    return &state.gates[id];
}

std::int64_t Kernel::nowMilliseconds() const {
    return state.fixedNowMs ? *state.fixedNowMs : platform::wallClockMilliseconds();
}

void Kernel::reset() {
    // Generations keep counting, so that a waiter from before never takes a new client for its own.
    const std::uint64_t generation = state.nextGeneration;
    state = KernelState{};
    state.nextGeneration = generation;
    messagePosted.notify_all();
}

Kernel &kernel() {
    static Kernel *instance = new Kernel;
    return *instance;
}

} // namespace tvxsim
