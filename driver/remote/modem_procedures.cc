/*
 * Runs the dial and the two kinds of hang-up for modem channels, either on a new driver thread or
 * on the caller's. Each procedure takes ownership of its record, checks the channel, claims the
 * modem state and only then calls the library, so a lost claim leaves the line untouched. A dial
 * claims through claimDial, both hang-ups through a HangUpClaim that lives until the procedure
 * returns. Sampling is switched on after a successful dial and off before a hang-up, while the
 * line is still up.
 */
#include "driver/remote/modem_procedures.h"

#include <utility>

#include "driver/core/channel_connection.h"
#include "driver/core/kernel.h"
#include "driver/core/remote_handlers.h"
#include "driver/core/sampling_control.h"
#include "driver/remote/modem_state.h"
#include "schema/channel_record.h"

namespace kdx {
namespace {

using kernel::kLevelNormal;
using kernel::log;

bool isModemChannel(const ChannelRecord &channel) { return channel.setup.useModem != 0; }

// The procedure's "Started" line, then its "Ended" line when it is not to go on.
bool started(int number, const char *procedure, bool goOn) {
    log(kLevelNormal, "KDXLMR%02d: %s() Started", number, procedure);
    if (!goOn) {
        log(kLevelNormal, "KDXLMR%02d: %s() Ended", number, procedure);
    }
    return goOn;
}

// The one claim of both hang-ups. False, after the procedure's "Ended" or "busy" line, when it
// is to do nothing.
bool claimed(const HangUpClaim &claim, DriverContext &context, int channelNumber, int number, const char *procedure) {
    switch (claim.outcome()) {
    case HangUpClaim::kClaimed: return true;
    case HangUpClaim::kNothingToHangUp: log(kLevelNormal, "KDXLMR%02d: %s() Ended", number, procedure); return false;
    case HangUpClaim::kBusy: break;
    }
    // The state is read again here for the line, so it can differ from the one that made the claim
    // fail.
    log(kLevelNormal, "KDXLMR%02d: %s() Channel %03d is busy (modem state %u), no hang-up", number, procedure,
        channelNumber, static_cast<unsigned>(modemStateNow(context.channels[channelNumber])));
    return false;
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
    // The range test comes first because it guards the index into the channel table.
    if (!started(number, "ConnectThread",
                 hasChannelRecord(channelNumber) && isModemChannel(context.channels[channelNumber]))) {
        return;
    }
    ChannelRecord &channel = context.channels[channelNumber];
    std::uint16_t seen = MODEM_IDLE;
    // On failure `seen` holds the state that blocked the dial, which the line below prints.
    if (!claimDial(channel, seen)) {
        log(kLevelNormal, "KDXLMR%02d: ConnectThread() Channel %03d is busy (modem state %u), no dial", number,
            channelNumber, static_cast<unsigned>(seen));
        return;
    }
    log(kLevelNormal, "KDXLMR%02d: ConnectThread() Connecting...", number);
    const std::uint16_t result = ConnectChannel(context, channelNumber, TMX_CONNECT_MODEM_DIAL);
    if (result != kChannelOk) {
        log(kLevelNormal, "KDXLMR%02d: ConnectThread() Connecting ERROR: %s", number, connectErrorText(result));
        // Gives the claim back by returning to MODEM_IDLE; without it the channel would stay in
        // MODEM_CONNECTING and refuse every later dial and hang-up.
        dialFailed(channel);
        return;
    }
    log(kLevelNormal, "KDXLMR%02d: ConnectThread() Connected [OK]", number);
    if (record->withSampling != 0) {
        // Goes straight from MODEM_CONNECTING to MODEM_ENABLING_SAMPLING. Passing through
        // MODEM_CONNECTED would open a gap in which a hang-up could claim the channel before
        // sampling is on.
        beginSampling(channel, MODEM_CONNECTING);
        EnableSampling(context, channelNumber);
        endSampling(channel);
    } else {
        dialled(channel);
    }
}

void DisonnectThread(std::unique_ptr<ModemThreadRecord> record) {
    DriverContext &context = record->context;
    const int number = record->driverNumber;
    const int channelNumber = record->channel;
    if (!started(number, "DisonnectThread", hasChannelRecord(channelNumber))) {
        return;
    }
    const bool withSampling = record->withSampling != 0;
    // With sampling the channel is claimed in MODEM_STOPPING, otherwise directly in
    // MODEM_DISCONNECTING. The claim's destructor lets the next hang-up in on every return path
    // below.
    HangUpClaim claim(context, channelNumber, withSampling ? MODEM_STOPPING : MODEM_DISCONNECTING);
    if (!claimed(claim, context, channelNumber, number, "DisonnectThread")) {
        return;
    }
    if (withSampling) {
        // Has to come before DisconnectChannel, while the station can still be reached.
        DisableSampling(context, channelNumber);
    }
    log(kLevelNormal, "KDXLMR%02d: DisonnectThread() Disonnecting...", number);
    claim.disconnecting();
    const std::uint16_t result = DisconnectChannel(context, channelNumber);
    if (result != kChannelOk) {
        // Still connected: a later DISCONNECT tries again from here.
        log(kLevelNormal, "KDXLMR%02d: DisonnectThread() Disconnecting ERROR: %s", number, disconnectErrorText(result));
        claim.refused();
        return;
    }
    log(kLevelNormal, "KDXLMR%02d: DisonnectThread() Disonnected [OK]", number);
    claim.hungUp();
}

void DisonnectThreadAfterError(std::unique_ptr<ModemThreadRecord> record) {
    DriverContext &context = record->context;
    const int number = record->driverNumber;
    const int channelNumber = record->channel;
    if (!started(number, "DisonnectThreadAfterError", hasChannelRecord(channelNumber))) {
        return;
    }
    ChannelRecord &channel = context.channels[channelNumber];
    // When several threads meet an error on one channel, only one gets this claim; the others log
    // a line and return without hanging up twice.
    HangUpClaim claim(context, channelNumber, MODEM_DISCONNECTING);
    if (!claimed(claim, context, channelNumber, number, "DisonnectThreadAfterError")) {
        return;
    }
    if (record->withSampling != 0) {
        claim.stopping();
        DisableSampling(context, channelNumber);
    }
    log(kLevelNormal, "KDXLMR%02d: DisonnectThreadAfterError() Disonnecting...", number);
    DisconnectChannel(context, channelNumber); // whatever it answers, the line is given up
    // Cleared before the claim gives up the state: once the channel is idle a new dial may start,
    // and a later store could wipe out that dial's connected flag.
    connectedFlag(channel).store(0);
    log(kLevelNormal, "KDXLMR%02d: DisonnectThreadAfterError() Disonnected [OK]", number);
    claim.hungUp();
}

bool StartModemProcedure(ModemProcedure procedure, std::unique_ptr<ModemThreadRecord> record) {
    if (procedure == nullptr || record == nullptr) {
        return false;
    }
    // Taken before the record is moved into the holder, after which `record` is null.
    const DriverContext *context = &record->context;
    // std::function wants a copyable body: the record travels in a shared holder and is
    // released with it when the thread never starts.
    auto holder = std::make_shared<std::unique_ptr<ModemThreadRecord>>(std::move(record));
    // The body moves the record out of the holder, so the procedure owns it and it is released
    // when the procedure returns, even if the thread's body object lives longer. The body can
    // therefore run only once.
    return StartDriverThread(context, [procedure, holder](ThreadStop &) { procedure(std::move(*holder)); }).result !=
           -1;
}

void HangUpAfterRecoveryError(DriverContext &context, int channel) {
    // A direct call, not a new thread: the caller waits until the hang-up has ended. The last
    // argument, 1, asks for sampling to be switched off first.
    DisonnectThreadAfterError(
        std::make_unique<ModemThreadRecord>(context, static_cast<std::uint16_t>(channel), context.driverNumber, 1u));
}

void WaitForModemProcedures(DriverContext &context) { JoinContextThreads(context); }

} // namespace kdx
