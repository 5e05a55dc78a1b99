/*
 * Visits the gate ids from zero up to the kernel's count and writes one flag value on the gates
 * that belong to this driver instance and to one channel. Both entry points check the channel
 * number and then share the walk, passing it their table of log lines and their flag. For an id,
 * the walk fetches the definition, compares its owner, resolves the channel from the address text,
 * skips certain letters and only then sets the flag. A fault in one gate is logged and the loop
 * goes on, while a failed count ends the walk. Nothing is kept between calls.
 */
#include "driver/core/sampling_control.h"

#include <cstring>

#include "driver/core/kernel.h"
#include "driver/core/tag_text.h"
#include "driver/core/text_channel.h"
#include "tvxkrn.h"

namespace kdx {
namespace {

// The lines of one walk; the two walks differ only in these and in the flag.
struct WalkTexts {
    // The members serve as printf formats that the compiler cannot match against the arguments in
    // walk(), so both tables must keep the same conversions in the same order and type.
    const char *first;
    const char *gateCount;
    const char *gateDefinition;
    const char *referenceNotFound;
    const char *invalidStation;
    const char *stationExceeds;
    const char *stationUndefined;
    const char *setFlag;
};

constexpr WalkTexts kEnableTexts{
    "KDXLMR%02d: EnableSampling() enable sampling of gates",
    "KDXLMR%02d: EnableSampling() GetGateCount() rc# %u",
    "KDXLMR%02d: EnableSampling() GetGateDef(id%u) rc%u",
    "KDXLMR%02d: EnableSampling() failed Tag '%s' Reference char '%c' not found",
    "KDXLMR%02d: EnableSampling() failed Tag '%s' invalid statin address",
    "KDXLMR%02d: EnableSampling() failed Tag '%s' station address exceeds '%d'",
    "KDXLMR%02d: EnableSampling() failed Tag '%s' station '%d' not defined via init file",
    "KDXLMR%02d: EnableSampling() SetGateFlag('%s') rc%u",
};

constexpr WalkTexts kDisableTexts{
    "KDXLMR%02d: DisableSampling() disable sampling of gates",
    "KDXLMR%02d: DisableSampling() GetGateCount() rc# %u",
    "KDXLMR%02d: DisableSampling() GetGateDef(id%u) rc# %u",
    "KDXLMR%02d: DisableSampling() failed Tag '%s' Reference char '%c' not found",
    "KDXLMR%02d: DisableSampling() failed Tag '%s' invalid statin address",
    "KDXLMR%02d: DisableSampling() failed Tag '%s' station address exceeds '%d'",
    "KDXLMR%02d: DisableSampling() failed Tag '%s' station '%d' not defined via init file",
    "KDXLMR%02d: Error: DisableSampling() SetGateFlag('%s') rc%u",
};

// A zero-terminated copy of a fixed-size text field of the kernel's record, which need not be
// terminated.
template <std::size_t N>
TagText fieldText(const char (&field)[N]) {
    // A field of 8 characters that is completely full becomes a 9-byte copy with the zero at index
    // 8, so the reader inside TagText stops there and not in the next member.
    char copy[N + 1];
    std::memcpy(copy, field, N);
    copy[N] = '\0';
    return TagText(copy);
}

// The format strings are chosen from the tables above, all literal.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"

void walk(DriverContext &context, int channel, const WalkTexts &texts, std::uint32_t flag) {
    using kernel::kLevelDetail;
    using kernel::kLevelNormal;
    const int number = context.driverNumber;
    kernel::log(kLevelDetail, texts.first, number);

    const kernel::Functions &tvx = kernel::functions();
    std::uint32_t count = 0;
    std::uint32_t unused1 = 0, unused2 = 0, unused3 = 0;
    // A missing kernel entry yields kUnavailable in place of a result code, so both cases go
    // through the one check below.
    const std::uint16_t countResult = tvx.getGateCount != nullptr
                                          ? tvx.getGateCount(context.clientId, &count, &unused1, &unused2, &unused3)
                                          : kernel::kUnavailable;
    if (countResult != 0) {
        kernel::log(kLevelDetail, texts.gateCount, number, static_cast<unsigned>(countResult));
        return;
    }
    const bool singleReferenceChar = context.singleReferenceChar != 0;
    // Index of the letter that follows the channel part: 1 for an address such as "AM", 3 for one
    // such as "001M".
    const std::size_t channelLength = singleReferenceChar ? 1 : 3;

    for (std::uint32_t id = 0; id < count; ++id) {
        GateDefinition definition{};
        const std::uint16_t result =
            tvx.getGateDef != nullptr ? tvx.getGateDef(context.clientId, id, &definition) : kernel::kUnavailable;
        // A gap in the ids is normal and is passed over without a line; tested after the general
        // check it would log one for every gap.
        if (result == TVX_NO_GATE) {
            continue;
        }
        if (result != 0) {
            kernel::log(kLevelDetail, texts.gateDefinition, number, static_cast<unsigned>(id),
                        static_cast<unsigned>(result));
            continue;
        }
        // Driver numbers count from one and driverIndex from zero: driver 3 keeps the gates with
        // index 2. Testing this before the address is parsed keeps other drivers' addresses out of
        // the log.
        if (definition.kind != 1 || definition.driverIndex != number - 1) {
            continue; // another driver's gate
        }
        const TagText address = fieldText(definition.address);

        // The channel is compared only after this, so a bad address of this driver is logged
        // whichever channel the walk was started for.
        const TextChannelResult named = channelFromText(context, address);
        // Only Found leaves the switch to reach the code below; the continue statements act on the
        // enclosing loop and move to the next id.
        switch (named.outcome) {
        case TextChannel::Found: break;
        case TextChannel::ReferenceNotFound:
            kernel::log(kLevelNormal, texts.referenceNotFound, number, address.c_str(), address.at(0));
            continue;
        case TextChannel::InvalidStation:
            kernel::log(kLevelNormal, texts.invalidStation, number, address.c_str());
            continue;
        case TextChannel::StationExceeds:
            kernel::log(kLevelNormal, texts.stationExceeds, number, address.c_str(), kLastChannel);
            continue;
        case TextChannel::NotDefined:
            kernel::log(kLevelNormal, texts.stationUndefined, number, address.c_str(), named.channel);
            continue;
        }
        const int gateChannel = named.channel;
        if (gateChannel != channel) {
            continue;
        }
        // Modem command, time-stamp and status gates keep their flags; the host accepts lower
        // case addresses, so the letter is compared in either case.
        const char letter = address.at(channelLength);
        if (letter == 'M' || letter == 'X' || letter == 'S' || letter == 'm' || letter == 'x' || letter == 's') {
            continue;
        }
        const std::uint16_t flagResult =
            tvx.setGateFlag != nullptr ? tvx.setGateFlag(context.clientId, id, flag, 0) : kernel::kUnavailable;
        if (flagResult != 0) {
            // The name is copied only for the failure line, and through fieldText because it is a
            // fixed-size field too.
            const TagText name = fieldText(definition.name);
            kernel::log(kLevelNormal, texts.setFlag, number, name.c_str(), static_cast<unsigned>(flagResult));
        }
    }
}

#pragma GCC diagnostic pop

} // namespace

// The range check must come first because the number indexes context.channels. The flag is read
// once and passed by value, so one walk uses the same value throughout even if the channel's
// setting changes meanwhile.
void EnableSampling(DriverContext &context, int channel) {
    if (!isChannelNumber(channel)) {
        return;
    }
    walk(context, channel, kEnableTexts, context.channels[channel].modemSample);
}

// Uses a constant flag, so the result does not depend on the channel's modemSample; a number out
// of range returns without a line.
void DisableSampling(DriverContext &context, int channel) {
    if (!isChannelNumber(channel)) {
        return;
    }
    walk(context, channel, kDisableTexts, TVX_FLAG_NO_SAMPLE);
}

} // namespace kdx
