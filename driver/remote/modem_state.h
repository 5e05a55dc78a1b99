// Every move of a channel's modem state, the number its modem STATUS tag shows. No other code
// writes the state; the dial, the hang-ups and the SAMPLE shortcut move it only through here.
//
// Separation without a lock on the data path: a dial claims the channel with one
// compare-and-swap from MODEM_IDLE to MODEM_CONNECTING, so two dials that start together dial
// once. A hang-up claims the channel against every other hang-up of it first (so that no other
// can clear the connected flag meanwhile), then moves a settled state (not MODEM_CONNECTING,
// not MODEM_ENABLING_SAMPLING) on with one compare-and-swap: a hang-up during a dial or during
// the switching on of sampling is refused, never interleaved. Code that moves the state on from
// a value it set itself does so from that value only, so a claim taken meanwhile is never
// overwritten.
#pragma once

#include <atomic>
#include <cstdint>

#include "driver/core/driver_context.h"
#include "schema/channel_record.h"

namespace kdx {

// The state now, as a STATUS tag read shows it. Any thread.
inline std::uint16_t modemStateNow(ChannelRecord &channel) { return modemStateOf(channel).load(); }
// A hang-up is under way (MODEM_DISCONNECTING) or switching sampling off, or the last one was
// refused (MODEM_STOPPING).
constexpr bool isHangingUp(std::uint16_t state) { return state == MODEM_STOPPING || state == MODEM_DISCONNECTING; }

// ---- the dial (ConnectThread, modem thread) ---------------------------------------------------

// MODEM_IDLE to MODEM_CONNECTING in one step. False, with the state found in `seen` and nothing
// changed, in any other state.
bool claimDial(ChannelRecord &channel, std::uint16_t &seen);
// The claimed dial failed: back to MODEM_IDLE.
void dialFailed(ChannelRecord &channel);
// The claimed dial succeeded and sampling is left as it was: MODEM_CONNECTED.
void dialled(ChannelRecord &channel);

// ---- switching sampling on (after a dial, or the SAMPLE shortcut on the host's thread) ---------

// `from` to MODEM_ENABLING_SAMPLING in one step: from MODEM_CONNECTING by the dial that claimed
// the channel, from MODEM_CONNECTED by the SAMPLE shortcut. False when the state is not `from`.
bool beginSampling(ChannelRecord &channel, std::uint16_t from);
// Sampling is on: MODEM_ENABLING_SAMPLING to MODEM_SAMPLING.
void endSampling(ChannelRecord &channel);

// ---- the hang-ups (host thread, modem thread or the thread that met an error) -------------------

// One hang-up's hold on a channel, released when it goes. The moves below are the claimed
// hang-up's; they do nothing on a claim that was not taken.
class HangUpClaim {
public:
    enum Outcome {
        kClaimed,
        kNothingToHangUp, // not connected, or not a modem channel: state untouched
        kBusy,            // another hang-up holds the channel, or a dial or sampling is under way
    };

    // Claims the hang-up of `channel` of `context` and moves its state to `first`
    // (MODEM_STOPPING to switch sampling off first, else MODEM_DISCONNECTING).
    HangUpClaim(DriverContext &context, int channel, std::uint16_t first);
    ~HangUpClaim();
    HangUpClaim(const HangUpClaim &) = delete;
    HangUpClaim &operator=(const HangUpClaim &) = delete;

    Outcome outcome() const { return outcome_; }
    bool claimed() const { return outcome_ == kClaimed; }

    // Sampling is being switched off: MODEM_STOPPING.
    void stopping() { move(MODEM_STOPPING); }
    // The hang-up call is under way: MODEM_DISCONNECTING.
    void disconnecting() { move(MODEM_DISCONNECTING); }
    // The library refused; the channel stays connected and a later hang-up tries again from
    // MODEM_STOPPING.
    void refused() { move(MODEM_STOPPING); }
    // The line is down: MODEM_IDLE.
    void hungUp() { move(MODEM_IDLE); }

private:
    void move(std::uint16_t to);

    ChannelRecord &channel_;
    std::atomic<bool> &underWay_; // the context's mark of a hang-up under way on the channel
    bool registered_ = false;     // this claim set the mark
    Outcome outcome_ = kBusy;
};

} // namespace kdx
