#include "driver/remote/modem_state.h"

namespace kdx {
namespace {

// Moves a settled state to `first` with one compare-and-swap. False while a dial or the
// switching on of sampling is under way.
bool claimSettledState(ChannelRecord &channel, std::uint16_t first) {
    auto state = modemStateOf(channel);
    std::uint16_t seen = state.load();
    for (;;) {
        if (seen == MODEM_CONNECTING || seen == MODEM_ENABLING_SAMPLING) {
            return false;
        }
        if (state.compare_exchange_weak(seen, first)) {
            return true;
        }
    }
}

// Moves the state from `from` to `to` unless another claim has moved it meanwhile.
bool advance(ChannelRecord &channel, std::uint16_t from, std::uint16_t to) {
    return modemStateOf(channel).compare_exchange_strong(from, to);
}

} // namespace

bool claimDial(ChannelRecord &channel, std::uint16_t &seen) {
    seen = MODEM_IDLE;
    return modemStateOf(channel).compare_exchange_strong(seen, MODEM_CONNECTING);
}

// No hang-up claims a channel in MODEM_CONNECTING, so the dial's own moves cannot overwrite one.
void dialFailed(ChannelRecord &channel) { advance(channel, MODEM_CONNECTING, MODEM_IDLE); }

void dialled(ChannelRecord &channel) { advance(channel, MODEM_CONNECTING, MODEM_CONNECTED); }

bool beginSampling(ChannelRecord &channel, std::uint16_t from) {
    return advance(channel, from, MODEM_ENABLING_SAMPLING);
}

void endSampling(ChannelRecord &channel) { advance(channel, MODEM_ENABLING_SAMPLING, MODEM_SAMPLING); }

HangUpClaim::HangUpClaim(DriverContext &context, int channel, std::uint16_t first)
    : channel_(context.channels[channel]), underWay_(context.hangUpUnderWay[channel]) {
    registered_ = !underWay_.exchange(true);
    if (!registered_) {
        outcome_ = kBusy;
    } else if (!isConnected(channel_) || channel_.setup.useModem == 0) {
        outcome_ = kNothingToHangUp;
    } else {
        outcome_ = claimSettledState(channel_, first) ? kClaimed : kBusy;
    }
}

HangUpClaim::~HangUpClaim() {
    if (registered_) {
        underWay_.store(false);
    }
}

// The claim holds the channel against every other hang-up, and no dial starts outside
// MODEM_IDLE: the claimed hang-up's moves are plain stores.
void HangUpClaim::move(std::uint16_t to) {
    if (claimed()) {
        modemStateOf(channel_).store(to);
    }
}

} // namespace kdx
