// The stand-in kernel's state: clients, gates, injected faults and call counts, behind one
// lock. Internal to TVXKRN.dll.
#pragma once

#include <array>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "tvxsim.h"

namespace tvxsim {

// Every function whose calls are counted; all but Err can be made to fail.
enum class Function {
    MkClient,
    RmClient,
    WaitMsg,
    GetTvxkrnVer,
    GetGateCount,
    GetGateDef,
    SetGateFlag,
    GetGateIdByAddressStr,
    Cook,
    PutGateVal,
    Err,
};
inline constexpr std::size_t kFunctionCount = static_cast<std::size_t>(Function::Err) + 1;

std::optional<Function> functionByName(const char *name);

inline constexpr std::uint16_t kDefaultVersion = 830;

struct Gate {
    bool hole = false;
    std::string name;
    std::uint8_t kind = 0;
    std::int32_t driverIndex = 0;
    std::string address;
    std::uint8_t dataType = 0;
    std::uint32_t flag = 0;
    std::int32_t flagSets = 0;
    bool hasValue = false;
    TvxSimValue current{};
    std::deque<TvxSimValue> history;
};

// The gates by id, holes included, with the index that finds a driver's gate by its address:
// the gates of kind 1, keyed by driver index and address without regard to ASCII case, each
// key naming its lowest id. Gates are only appended (and all dropped by a reset), so the index
// is kept in step by append alone; nothing else may change a gate's kind, driver index or
// address.
class GateTable {
public:
    std::size_t size() const { return gates_.size(); }
    // The new gate's id.
    std::uint32_t append(Gate gate);
    // Null for holes and ids beyond the end.
    Gate *find(std::uint32_t id);
    // The lowest id of a kind-1 gate of `driverIndex` with that address; none when there is none.
    std::optional<std::uint32_t> idByAddress(std::int32_t driverIndex, std::string_view address) const;
    // The lowest id of a gate with exactly that name, or none.
    std::optional<std::uint32_t> idByName(std::string_view name) const;

private:
    struct AddressKey {
        std::int32_t driverIndex;
        std::string address;
    };
    struct AddressProbe {
        std::int32_t driverIndex;
        std::string_view address;
    };
    struct AddressHash {
        using is_transparent = void;
        std::size_t operator()(const AddressKey &key) const { return hash(key.driverIndex, key.address); }
        std::size_t operator()(const AddressProbe &probe) const { return hash(probe.driverIndex, probe.address); }
        static std::size_t hash(std::int32_t driverIndex, std::string_view address);
    };
    struct AddressEqual {
        using is_transparent = void;
        template <typename A, typename B>
        bool operator()(const A &a, const B &b) const {
            return a.driverIndex == b.driverIndex && equal(a.address, b.address);
        }
        static bool equal(std::string_view a, std::string_view b);
    };

    std::vector<Gate> gates_;
    std::unordered_map<AddressKey, std::uint32_t, AddressHash, AddressEqual> byAddress_;
};

struct Client {
    std::string name;
    // Tells a waiter whether the client it started waiting for is still the one under its id.
    std::uint64_t generation = 0;
    std::deque<TvxSimMessage> messages;
    std::int32_t waiting = 0;
};

struct Injection {
    std::uint16_t result = 0;
    std::int32_t remaining = 0; // below 0: until cleared
};

struct KernelState {
    std::array<std::optional<Client>, TVXSIM_LAST_CLIENT + 1> clients; // index = id, 0 unused
    std::uint64_t nextGeneration = 1;
    std::uint32_t messageSequence = 0;
    GateTable gates;
    std::array<Injection, kFunctionCount> injections{};
    std::map<std::pair<Function, std::uint32_t>, Injection> gateInjections;
    std::array<std::int64_t, kFunctionCount> calls{};
    std::uint16_t version = kDefaultVersion;
    std::optional<std::string> versionText;
    std::optional<std::int64_t> fixedNowMs;
};

class Kernel {
public:
    std::mutex mutex;
    std::condition_variable messagePosted;
    KernelState state; // guarded by mutex

    // Counts a call and, when a fault is injected for it, consumes one and returns its result.
    // Caller holds mutex.
    std::optional<std::uint16_t> enter(Function function, std::optional<std::uint32_t> gateId = {});

    // Caller holds mutex.
    Client *client(std::uint8_t id);
    Gate *gate(std::uint32_t id); // null for holes and ids beyond the end
    std::int64_t nowMilliseconds() const;

    // Drops everything (wakes waiters, who then find their client gone).
    void reset();
};

// Lives until the process ends: plug-in threads may still call in during static destruction.
Kernel &kernel();

} // namespace tvxsim
