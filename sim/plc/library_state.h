// The library's one state: plant, open handles, journal, injected faults and delays, all under
// one lock. Delays are waited for outside it.
#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tmx.h"
#include "sim/plc/plant.h"

namespace vektdll {

enum class Function : int {
    DllVersion,
    DrvVersion,
    InitInterface,
    ExitInterface,
    ComUnloadDrv,
    GetChannelSetup,
    ConnectChannel,
    DisconnectChannel,
    RdRTC,
    WrRTC,
    RdIOF,
    WrOF,
    RdClock,
    WrClock,
    RdDispReg,
    RdStatus,
    RdDBItem,
    WrDBItem,
    FFPToIEEE,
    AToFFP,
    FFPToA,
    Count
};

const char *functionName(Function function);
std::optional<Function> functionByName(std::string_view name);
// Functions that answer a controller status, the only ones that take injected statuses.
bool answersStatus(Function function);

inline constexpr std::size_t kJournalCapacity = 10000;

struct Connection {
    std::size_t controller;
    std::int32_t mode;
    std::uint32_t timeoutMs; // the setup's Timeout for each of its tries (1 + Retry, at most 10)
};

// How long a call on a link whose controller does not answer waits: the setup's time-out for
// every try, bounded to a minute.
std::uint32_t linkTimeout(const TmxChannelSetup &setup);

struct Injection {
    Function function;
    std::string controller; // empty: any
    std::int32_t status;
    std::uint32_t remaining; // 0: until cleared
    std::int32_t countChange;
};

struct Delay {
    Function function;
    std::string controller;
    std::uint32_t milliseconds;
};

struct JournalEntry {
    Function function;
    std::string controller;
    std::string arguments;
    std::int32_t status;
    std::uint32_t tick;
};

class State {
public:
    std::mutex mutex;

    // Everything below is guarded by `mutex`.
    Plant plant;
    std::vector<Controller> pristine; // the controllers as the file gave them, for resets
    bool plantRead = false;
    std::map<TmxHandle, Connection> connections;
    bool initialised = false;
    std::deque<JournalEntry> journal;
    std::vector<Injection> injections;
    std::vector<Delay> delays;

    Controller *findController(std::string_view name);
    Controller *controllerOf(TmxHandle handle);
    // The controller a channel setup names: by IP address and TCP port for sockets, else by
    // port, device and Olan station.
    Controller *controllerFor(const TmxChannelSetup &setup);

    // Takes one call's worth of the first rule that matches; the rule goes when used up.
    std::optional<Injection> takeInjection(Function function, const Controller *controller);
    std::uint32_t delayFor(Function function, const Controller *controller) const;
    // The injected delay and, on a controller that is offline with OfflineTimeout, the link's
    // time-out: what a call on `handle` waits before it runs.
    std::uint32_t waitFor(Function function, TmxHandle handle);
    void record(Function function, const Controller *controller, std::string arguments, std::int32_t status);

    TmxHandle open(const Controller &controller, std::int32_t mode, std::uint32_t timeoutMs);
    // Replaces the plant; every handle is closed.
    void replacePlant(Plant &&next, bool read);
    void resetPlant();

private:
    TmxHandle lastHandle_ = 0;
};

State &state();

} // namespace vektdll
