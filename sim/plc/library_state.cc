/*
 * Keeps what the library's calls share: the plant, the open connections, the rules for injected
 * statuses and delays, and the journal. None of the methods lock, so the caller must hold the
 * state's mutex around them. A connection refers to its controller by index into
 * plant.controllers; that is why replacing the plant drops the connections, while resetting it
 * restores the same list and can leave them open. Rules name a function and, optionally, a
 * controller, and are matched against both for a call.
 */
#include "sim/plc/library_state.h"

#include <array>

#include "platform/text.h"
#include "sim/plc/vektcom_binding.h"

namespace vektdll {
namespace {

// The names stand in the order of the Function values, which serve as the index. A new function
// needs its name at the same place in this list, or later names shift.
constexpr std::array<const char *, static_cast<std::size_t>(Function::Count)> kFunctionNames = {
    "TmxDllVersion",      "TmxDrvVersion",     "TmxInitInterface",     "TmxExitInterface", "TmxComUnloadDrv",
    "TmxGetChannelSetup", "TmxConnectChannel", "TmxDisconnectChannel", "TmxRdRTC",         "TmxWrRTC",
    "TmxRdIOF",           "TmxWrOF",           "TmxRdClock",           "TmxWrClock",       "TmxRdDispReg",
    "TmxRdStatus",        "TmxRdDBItem",       "TmxWrDBItem",          "TmxFFPToIEEE",     "TmxAToFFP",
    "TmxFFPToA",
};

// An empty name matches even a call that has no controller; a rule with a name does not match such
// a call.
bool matches(const std::string &wanted, const Controller *controller) {
    return wanted.empty() || (controller != nullptr && platform::equalsIgnoreCase(wanted, controller->name));
}

} // namespace

const char *functionName(Function function) { return kFunctionNames[static_cast<std::size_t>(function)]; }

std::optional<Function> functionByName(std::string_view name) {
    for (std::size_t k = 0; k < kFunctionNames.size(); ++k) {
        // Function names must match exactly, unlike controller names, which are compared without
        // regard to case.
        if (name == kFunctionNames[k]) return static_cast<Function>(k);
    }
    return std::nullopt;
}

bool answersStatus(Function function) {
    switch (function) {
    case Function::GetChannelSetup:
    case Function::ConnectChannel:
    case Function::DisconnectChannel:
    case Function::RdRTC:
    case Function::WrRTC:
    case Function::RdIOF:
    case Function::WrOF:
    case Function::RdClock:
    case Function::WrClock:
    case Function::RdDispReg:
    case Function::RdStatus:
    case Function::RdDBItem:
    case Function::WrDBItem: return true;
    // A function added to the enumeration takes no injected status until it is listed above.
    default: return false;
    }
}

Controller *State::findController(std::string_view name) {
    for (Controller &controller : plant.controllers) {
        // The pointer leads into the plant's vector, so it must not be kept across replacePlant.
        if (platform::equalsIgnoreCase(controller.name, name)) return &controller;
    }
    return nullptr;
}

Controller *State::controllerOf(TmxHandle handle) {
    const auto found = connections.find(handle);
    return found == connections.end() ? nullptr : &plant.controllers[found->second.controller];
}

Controller *State::controllerFor(const TmxChannelSetup &setup) {
    for (Controller &controller : plant.controllers) {
        // Device and station play no part for sockets, nor IP address and TCP port for the other
        // ports. The first match is taken; readPlantFile admits no two controllers with the same
        // address.
        if (setup.port == TMX_SOCKET) {
            if (controller.port == TMX_SOCKET && controller.ipAddress == setup.ipAddress &&
                controller.tcpPort == setup.tcpPort)
                return &controller;
        } else if (controller.port == setup.port && controller.device == setup.device &&
                   controller.station == setup.olanStation) {
            return &controller;
        }
    }
    return nullptr;
}

std::optional<Injection> State::takeInjection(Function function, const Controller *controller) {
    for (auto rule = injections.begin(); rule != injections.end(); ++rule) {
        if (rule->function != function || !matches(rule->controller, controller)) continue;
        // The rule is copied before it may be erased. A rule with 2 remaining serves two calls and
        // goes with the second; one that starts at 0 is not counted down and stays.
        Injection taken = *rule;
        if (rule->remaining != 0 && --rule->remaining == 0) injections.erase(rule);
        return taken;
    }
    return std::nullopt;
}

std::uint32_t State::delayFor(Function function, const Controller *controller) const {
    // A delay for this controller wins over one for any controller.
    std::uint32_t any = 0;
    // Among delays for any controller the last one in the list counts, among those for this
    // controller the first.
    for (const Delay &delay : delays) {
        if (delay.function != function) continue;
        if (delay.controller.empty())
            any = delay.milliseconds;
        else if (matches(delay.controller, controller))
            return delay.milliseconds;
    }
    return any;
}

void State::record(Function function, const Controller *controller, std::string arguments, std::int32_t status) {
    // The oldest entry makes room, so the journal holds at most kJournalCapacity entries. The
    // controller's name is copied and outlives a change of plant.
    if (journal.size() >= kJournalCapacity) journal.pop_front();
    journal.push_back({function, controller != nullptr ? controller->name : std::string(), std::move(arguments), status,
                       vektComTick()});
}

std::uint32_t linkTimeout(const TmxChannelSetup &setup) {
    const std::int64_t timeout = setup.timeout < 0 ? 0 : setup.timeout;
    // Retry is held to 0 to 9, the first try comes on top, and the product is formed in 64 bits. A
    // time-out of 5000 with 3 retries gives 20000; 8000 with 9 retries gives 80000 and is cut to
    // 60000.
    const std::int64_t tries = 1 + (setup.retry < 0 ? 0 : setup.retry > 9 ? 9 : setup.retry);
    const std::int64_t total = timeout * tries;
    return static_cast<std::uint32_t>(total > 60000 ? 60000 : total);
}

std::uint32_t State::waitFor(Function function, TmxHandle handle) {
    const auto found = connections.find(handle);
    const Controller *controller = found == connections.end() ? nullptr : &plant.controllers[found->second.controller];
    // An unknown handle has no controller, so only a delay for any controller can apply to it.
    std::uint32_t milliseconds = delayFor(function, controller);
    if (controller != nullptr && !controller->online && controller->offlineTimeout)
        milliseconds += found->second.timeoutMs;
    return milliseconds;
}

TmxHandle State::open(const Controller &controller, std::int32_t mode, std::uint32_t timeoutMs) {
    // Handles are not reused, so a stale one never reaches another connection.
    do {
        // Zero is skipped when the counter wraps, as are handles that are still open.
        ++lastHandle_;
    } while (lastHandle_ == 0 || connections.count(lastHandle_) != 0);
    // The index comes from the distance between pointers, so the argument must be an element of
    // plant.controllers and not a copy.
    connections[lastHandle_] = {static_cast<std::size_t>(&controller - plant.controllers.data()), mode, timeoutMs};
    return lastHandle_;
}

void State::replacePlant(Plant &&next, bool read) {
    // The indices in the connections belong to the old plant. Injections, delays and the journal
    // stay.
    connections.clear();
    plant = std::move(next);
    pristine = plant.controllers;
    plantRead = read;
}

void State::resetPlant() {
    // The copies have the same order and number as when the plant was set, so the indices in open
    // connections still fit.
    plant.controllers = pristine;
    injections.clear();
    delays.clear();
}

State &state() {
    // Constructed on the first call, which C++ makes happen once even when threads arrive
    // together.
    static State instance;
    return instance;
}

} // namespace vektdll
