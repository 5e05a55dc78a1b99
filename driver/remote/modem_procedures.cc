#include "driver/remote/modem_procedures.h"

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "driver/core/channel_record.h"
#include "driver/core/kernel.h"
#include "driver/core/library_loader.h"
#include "driver/data/sampling_control.h"

namespace kdx {
namespace {

using kernel::kLevelNormal;
using kernel::log;

// ---- hang-up claims -----------------------------------------------------------------------

// The channels on which a hang-up is under way: one at a time per channel. Only hang-ups take
// this lock, never the data path's reads and writes.
std::mutex g_hangUpMutex;
std::set<std::pair<const DriverContext *, int>> &hangUps() {
    static std::set<std::pair<const DriverContext *, int>> channels;
    return channels;
}

class HangUpClaim {
public:
    HangUpClaim(const DriverContext &context, int channel) : key_(&context, channel) {
        std::lock_guard<std::mutex> lock(g_hangUpMutex);
        held_ = hangUps().insert(key_).second;
    }
    ~HangUpClaim() {
        if (held_) {
            std::lock_guard<std::mutex> lock(g_hangUpMutex);
            hangUps().erase(key_);
        }
    }
    HangUpClaim(const HangUpClaim &) = delete;
    HangUpClaim &operator=(const HangUpClaim &) = delete;
    bool held() const { return held_; }

private:
    std::pair<const DriverContext *, int> key_;
    bool held_ = false;
};

// Moves a settled state to `first` with one compare-and-swap. False (with the state seen in
// `seen`) while a dial or the switching on of sampling is under way.
bool claimSettledState(ChannelRecord &channel, std::uint16_t first, std::uint16_t &seen) {
    auto state = modemStateOf(channel);
    seen = state.load();
    for (;;) {
        if (seen == MODEM_CONNECTING || seen == MODEM_ENABLING_SAMPLING) {
            return false;
        }
        if (state.compare_exchange_weak(seen, first)) {
            return true;
        }
    }
}

bool isModemChannel(const ChannelRecord &channel) { return channel.setup.useModem != 0; }

// The one claim of both hang-ups: against every other hang-up of the channel first (so that no
// other can clear the connected flag meanwhile), then the state from a settled value to
// `first`. Null, after the procedure's "Ended" or "busy" line, when it is to do nothing.
std::unique_ptr<HangUpClaim> claimHangUp(DriverContext &context, int channelNumber, int number, const char *procedure,
                                         std::uint16_t first) {
    auto claim = std::make_unique<HangUpClaim>(context, channelNumber);
    ChannelRecord &channel = context.channels[channelNumber];
    if (claim->held() && (!isConnected(channel) || !isModemChannel(channel))) {
        log(kLevelNormal, "KDXLMR%02d: %s() Ended", number, procedure);
        return nullptr;
    }
    std::uint16_t seen = first;
    if (!claim->held() || !claimSettledState(channel, first, seen)) {
        log(kLevelNormal, "KDXLMR%02d: %s() Channel %03d is busy (modem state %u), no hang-up", number, procedure,
            channelNumber, static_cast<unsigned>(modemStateOf(channel).load()));
        return nullptr;
    }
    return claim;
}

// Takes the state on from `from` unless another procedure has claimed the channel meanwhile.
void advanceState(ChannelRecord &channel, std::uint16_t from, std::uint16_t to) {
    std::uint16_t expected = from;
    modemStateOf(channel).compare_exchange_strong(expected, to);
}

const char *connectErrorText(std::uint16_t result) {
    return result == kChannelFunctionMissing ? "TmxConnectChannel() not found in the communication library"
                                             : "the communication library refused the connection";
}

const char *disconnectErrorText(std::uint16_t result) {
    return result == kChannelFunctionMissing ? "TmxDisconnectChannel() not found in the communication library"
                                             : "the communication library refused the hang-up";
}

} // namespace

void ConnectThread(std::unique_ptr<ModemThreadRecord> record) {
    DriverContext &context = record->context;
    const int number = record->driverNumber;
    const int channelNumber = record->channel;
    log(kLevelNormal, "KDXLMR%02d: ConnectThread() Started", number);
    if (!hasChannelRecord(channelNumber) || !isModemChannel(context.channels[channelNumber])) {
        log(kLevelNormal, "KDXLMR%02d: ConnectThread() Ended", number);
        return;
    }
    ChannelRecord &channel = context.channels[channelNumber];
    std::uint16_t seen = MODEM_IDLE;
    if (!modemStateOf(channel).compare_exchange_strong(seen, MODEM_CONNECTING)) {
        log(kLevelNormal, "KDXLMR%02d: ConnectThread() Channel %03d is busy (modem state %u), no dial", number,
            channelNumber, static_cast<unsigned>(seen));
        return;
    }
    log(kLevelNormal, "KDXLMR%02d: ConnectThread() Connecting...", number);
    const std::uint16_t result = ConnectChannel(context, channelNumber, TMX_CONNECT_MODEM_DIAL);
    if (result != kChannelOk) {
        log(kLevelNormal, "KDXLMR%02d: ConnectThread() Connecting ERROR: %s", number, connectErrorText(result));
        modemStateOf(channel).store(MODEM_IDLE);
        return;
    }
    log(kLevelNormal, "KDXLMR%02d: ConnectThread() Connected [OK]", number);
    if (record->withSampling != 0) {
        // No hang-up claims the channel in state 4, so this step cannot overwrite one.
        modemStateOf(channel).store(MODEM_ENABLING_SAMPLING);
        EnableSampling(context, channelNumber);
        advanceState(channel, MODEM_ENABLING_SAMPLING, MODEM_SAMPLING);
    } else {
        modemStateOf(channel).store(MODEM_CONNECTED);
    }
}

void DisonnectThread(std::unique_ptr<ModemThreadRecord> record) {
    DriverContext &context = record->context;
    const int number = record->driverNumber;
    const int channelNumber = record->channel;
    log(kLevelNormal, "KDXLMR%02d: DisonnectThread() Started", number);
    if (!hasChannelRecord(channelNumber)) {
        log(kLevelNormal, "KDXLMR%02d: DisonnectThread() Ended", number);
        return;
    }
    ChannelRecord &channel = context.channels[channelNumber];
    const bool withSampling = record->withSampling != 0;
    const auto claim = claimHangUp(context, channelNumber, number, "DisonnectThread",
                                   withSampling ? MODEM_STOPPING : MODEM_DISCONNECTING);
    if (claim == nullptr) {
        return;
    }
    if (withSampling) {
        DisableSampling(context, channelNumber);
    }
    log(kLevelNormal, "KDXLMR%02d: DisonnectThread() Disonnecting...", number);
    modemStateOf(channel).store(MODEM_DISCONNECTING);
    const std::uint16_t result = DisconnectChannel(context, channelNumber);
    if (result != kChannelOk) {
        // Still connected: a later DISCONNECT tries again from here.
        log(kLevelNormal, "KDXLMR%02d: DisonnectThread() Disconnecting ERROR: %s", number,
            disconnectErrorText(result));
        modemStateOf(channel).store(MODEM_STOPPING);
        return;
    }
    log(kLevelNormal, "KDXLMR%02d: DisonnectThread() Disonnected [OK]", number);
    modemStateOf(channel).store(MODEM_IDLE);
}

void DisonnectThreadAfterError(std::unique_ptr<ModemThreadRecord> record) {
    DriverContext &context = record->context;
    const int number = record->driverNumber;
    const int channelNumber = record->channel;
    log(kLevelNormal, "KDXLMR%02d: DisonnectThreadAfterError() Started", number);
    if (!hasChannelRecord(channelNumber)) {
        log(kLevelNormal, "KDXLMR%02d: DisonnectThreadAfterError() Ended", number);
        return;
    }
    ChannelRecord &channel = context.channels[channelNumber];
    const auto claim = claimHangUp(context, channelNumber, number, "DisonnectThreadAfterError", MODEM_DISCONNECTING);
    if (claim == nullptr) {
        return;
    }
    if (record->withSampling != 0) {
        modemStateOf(channel).store(MODEM_STOPPING);
        DisableSampling(context, channelNumber);
    }
    log(kLevelNormal, "KDXLMR%02d: DisonnectThreadAfterError() Disonnecting...", number);
    DisconnectChannel(context, channelNumber); // whatever it answers, the line is given up
    connectedFlag(channel).store(0);
    log(kLevelNormal, "KDXLMR%02d: DisonnectThreadAfterError() Disonnected [OK]", number);
    modemStateOf(channel).store(MODEM_IDLE);
}

bool StartModemProcedure(ModemProcedure procedure, std::unique_ptr<ModemThreadRecord> record) {
    if (procedure == nullptr || record == nullptr) {
        return false;
    }
    const DriverContext *context = &record->context;
    // std::function wants a copyable body: the record travels in a shared holder and is
    // released with it when the thread never starts.
    auto holder = std::make_shared<std::unique_ptr<ModemThreadRecord>>(std::move(record));
    return StartDriverThread(context, [procedure, holder](ThreadStop &) { procedure(std::move(*holder)); }).result !=
           -1;
}

void WaitForModemProcedures(DriverContext &context) { JoinContextThreads(context); }

void PrepareHangUpClaims() {
    std::lock_guard<std::mutex> lock(g_hangUpMutex);
    hangUps();
}

} // namespace kdx
