/*
 * Dials modem channels through the drivers' own command and status tags and waits for the outcome.
 * modemChannelsOf collects the channels that a set of tags needs, and dialChannels takes such a
 * list. It first sends the dial command for the whole list, then polls the status tags in rounds
 * until each dial is settled or the shared time limit has passed, and finally prints one line per
 * dial. All of it runs in the calling thread, with a Dial holding the progress of each channel.
 */
#include "tools/kdxhost/dialer.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "platform/stop_request.h"
#include "schema/channel_record.h"
#include "tools/kdxhost/log_lines.h"

namespace kdxhost {
namespace {

// The pause between two rounds over all open dials, not between single reads.
constexpr unsigned kStatusPollMs = 50;

// Whether a STATUS tag's value shows `state`.
bool shows(double value, kdx::ModemState state) { return value == static_cast<double>(state); }

// The channel part of an address of the channel: its reference character, or three digits.
std::string channelPart(const ChannelMap &map, int channel) {
    if (map.referenceMode) return std::string(1, map.reference[static_cast<std::size_t>(channel)]);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%03d", channel);
    return digits;
}

// Progress of one dial. `done` means that polling has ended, for whatever reason, and `connected`
// that it ended well. `seenDialling` is needed because an idle modem can mean both a dial not yet
// begun and one that has failed.
struct Dial {
    ModemChannel channel;
    TagState command;
    TagState status;
    bool started = false;
    bool seenDialling = false;
    bool done = false;
    bool connected = false;
    double state = static_cast<double>(kdx::MODEM_IDLE);
    std::size_t logFrom = 0;
};

} // namespace

std::vector<ModemChannel> modemChannelsOf(const Host &host, const std::vector<const TagState *> &tags) {
    std::vector<ModemChannel> channels;
    for (const TagState *tag : tags) {
        // Passes over tags that need no modem or have no channel, and those whose driver the host
        // does not have.
        if (!tag->modemChannel || !tag->channel || host.findDriver(tag->definition.driverNumber) == nullptr) continue;
        const ModemChannel channel{tag->definition.driverNumber, *tag->channel};
        // Several tags often share a channel; it is listed once, at the place of its first tag, so
        // that it is dialled once.
        if (std::find(channels.begin(), channels.end(), channel) == channels.end()) channels.push_back(channel);
    }
    return channels;
}

// Returns true when every dial made has connected, which includes an empty list. A stop request
// ends the wait with false and without the printed results.
bool dialChannels(Host &host, const std::vector<ModemChannel> &channels, bool withSampling, std::FILE *out) {
    std::vector<Dial> dials;
    for (const ModemChannel &channel : channels) {
        const DriverState *driver = host.findDriver(channel.driverNumber);
        if (driver == nullptr) continue;
        const std::string part = channelPart(driver->channels, channel.channel);
        Dial dial;
        dial.channel = channel;
        // Taken before the command is sent, so that a failure can show the log lines from the
        // refusal as well as those from the dialling.
        dial.logFrom = host.logSize();
        dial.command = host.commandTag(channel.driverNumber, part + (withSampling ? "MSAMPLE" : "MCONNECT"));
        dial.status = host.commandTag(channel.driverNumber, part + "MSTATUS");
        if (dial.command.accepted() && dial.status.accepted()) {
            const ReadOutcome written = host.write(dial.command, {"1"});
            dial.started = written.sent && written.result == 0;
        }
        // A refused dial is settled at once; otherwise it would be polled until the time limit.
        if (!dial.started) dial.done = true;
        dials.push_back(std::move(dial));
    }
    // One deadline for all dials, set after the last command has been sent.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDialLimitMs);
    for (;;) {
        bool waiting = false;
        for (Dial &dial : dials) {
            if (dial.done) continue;
            const ReadOutcome read = host.read(dial.status);
            // A failed status read leaves the last known state in place, and the next round tries
            // again.
            if (read.sent && read.result == 0 && !dial.status.elements.empty()) dial.state = dial.status.elements[0];
            if (shows(dial.state, kdx::MODEM_CONNECTING)) dial.seenDialling = true;
            // A dial with sampling is done once the driver has switched the sampling on.
            if (shows(dial.state, kdx::MODEM_SAMPLING) || (shows(dial.state, kdx::MODEM_CONNECTED) && !withSampling)) {
                dial.done = dial.connected = true;
            } else if (shows(dial.state, kdx::MODEM_IDLE) && dial.seenDialling) {
                dial.done = true; // the dial gave up
            } else {
                waiting = true;
            }
        }
        // Tested after a full round, so each started dial has its status read at least once.
        if (!waiting || std::chrono::steady_clock::now() >= deadline) break;
        if (platform::sleepUnlessStopped(kStatusPollMs)) return false;
    }
    bool all = true;
    for (const Dial &dial : dials) {
        // The order of the tests matters: a refused dial is also marked done and would otherwise
        // be printed as failed.
        std::fprintf(out, "dial of channel %d (driver %u, %s): %s (modem state %g)\n", dial.channel.channel,
                     dial.channel.driverNumber, dial.command.definition.address.c_str(),
                     dial.connected  ? "connected"
                     : !dial.started ? "refused"
                     : dial.done     ? "failed"
                                     : "no connection within the time limit",
                     dial.state);
        if (!dial.connected) {
            printLogLines(out, host.logSince(dial.logFrom), false);
            all = false;
        }
    }
    return all;
}

} // namespace kdxhost
