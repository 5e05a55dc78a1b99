/*
 * Turns a driver's configuration file into a table of channels and finds the channel an address
 * names. readChannelMap fills the arrays section by section; channelOf consults them only in
 * reference mode and otherwise reads the number straight from the address. A key with the text
 * FAIL is treated like a missing key.
 */
#include "tools/kdxhost/channel_map.h"

#include <cctype>
#include <cstdio>

#include "platform/profile.h"
#include "schema/config_schema.h"

namespace kdxhost {
namespace {

// The driver's number rule: leading blanks, an optional sign, digits; stops at anything else.
long leadingNumber(const std::string &text) {
    std::size_t k = 0;
    while (k < text.size() && (text[k] == ' ' || text[k] == '\t')) ++k;
    bool negative = false;
    if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';
    long value = 0;
    // The bound stops the loop before long can overflow: a value below 100000000 takes at most one
    // more digit, so the result has nine digits at most.
    for (; k < text.size() && std::isdigit(static_cast<unsigned char>(text[k])) && value < 100000000; ++k)
        value = value * 10 + (text[k] - '0');
    return negative ? -value : value;
}

std::optional<std::string> value(const std::string &file, const std::string &section, const char *key) {
    auto text = platform::readProfileValue(file, section, key);
    if (text && *text == "FAIL") return std::nullopt;
    return text;
}

} // namespace

std::optional<int> ChannelMap::channelOf(std::string_view address) const {
    if (address.empty()) return std::nullopt;
    if (referenceMode) {
        // An undefined channel reports '\0' in place of a reference character.
        const int channel =
            kdx::config::findChannelByReference(address[0], static_cast<int>(defined.size()), [this](int c) {
                const auto index = static_cast<std::size_t>(c);
                return defined[index] ? reference[index] : '\0';
            });
        if (channel < 0) return std::nullopt;
        return channel;
    }
    if (address.size() < 3) return std::nullopt;
    int channel = 0;
    for (std::size_t k = 0; k < 3; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(address[k]))) return std::nullopt;
        channel = channel * 10 + (address[k] - '0');
    }
    // Three digits can spell up to 999, hence the range check. Whether the channel is defined is
    // not asked here; isModemChannel tests that itself.
    if (!kdx::isChannelNumber(channel)) return std::nullopt;
    return channel;
}

ChannelMap readChannelMap(const std::string &intFile) {
    ChannelMap map;
    if (!platform::profileFileExists(intFile)) return map;
    map.fileFound = true;
    // Only the exact text CHAR switches the mode; a missing key leaves three-digit addressing.
    map.referenceMode = value(intFile, "General", "ADDRESS").value_or("") == "CHAR";
    for (std::size_t channel = 0; channel < static_cast<std::size_t>(kdx::kChannelCount); ++channel) {
        char section[8];
        std::snprintf(section, sizeof section, "Ch%03u", static_cast<unsigned>(channel));
        // A section without keys counts as absent, and its channel stays undefined.
        if (platform::profileKeyNames(intFile, section).empty()) continue;
        map.defined[channel] = true;
        if (const auto ref = value(intFile, section, "Ref"); ref && !ref->empty()) map.reference[channel] = (*ref)[0];
        // Any non-zero number marks a modem channel, even -1; text without leading digits reads as
        // 0 and does not.
        if (const auto modem = value(intFile, section, "UseModem")) map.modem[channel] = leadingNumber(*modem) != 0;
    }
    return map;
}

std::string configurationFileName(unsigned driverNumber) {
    char name[32];
    // The number is padded to two digits: driver 7 gives KDXLMR07.INT.
    std::snprintf(name, sizeof name, "KDXLMR%02u.INT", driverNumber);
    return name;
}

} // namespace kdxhost
