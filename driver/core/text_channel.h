// The channel a tag's address text names, for the tags whose TagAddress does not carry it
// (status tags) and for the gate walks: the reference character in single-reference-character
// mode, else a number of at most three digits at the start. Callers log their own lines.
#pragma once

#include "driver/core/config_loader.h"
#include "driver/core/driver_context.h"
#include "driver/core/number_field.h"
#include "driver/core/tag_text.h"

namespace kdx {

enum class TextChannel { Found, ReferenceNotFound, InvalidStation, StationExceeds, NotDefined };

struct TextChannelResult {
    TextChannel outcome;
    int channel; // the channel found, or the undefined one named (NotDefined); -1 otherwise
};

inline TextChannelResult channelFromText(const DriverContext &context, const TagText &text) {
    if (context.singleReferenceChar != 0) {
        const int channel = FindChannelByReference(context, text.at(0));
        if (channel == -1) {
            return {TextChannel::ReferenceNotFound, -1};
        }
        return {isDefinedChannel(context, channel) ? TextChannel::Found : TextChannel::NotDefined, channel};
    }
    const std::optional<std::uint32_t> read = readUnsignedField(text.view(), 0, 3);
    if (!read) {
        return {TextChannel::InvalidStation, -1};
    }
    if (!isChannelNumber(static_cast<int>(*read))) { // three digits at most
        return {TextChannel::StationExceeds, -1};
    }
    const int channel = static_cast<int>(*read);
    return {isDefinedChannel(context, channel) ? TextChannel::Found : TextChannel::NotDefined, channel};
}

} // namespace kdx
