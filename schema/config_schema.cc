/*
 * Moves values between the text of a channel section and the fields of a ChannelRecord, led by the
 * key table in the header. On the way in, applyChannelValue picks a parser by the key's kind and
 * stores the result at the key's byte offset; formatChannelValue reads the same field back as
 * text. Both go through the field accessors, which check the key before touching memory.
 * setChannelDefaults fills a record from the same table and belongs before any values, because a
 * refused value can leave its field as it was. The section names built on first use are the one
 * piece of state kept between calls.
 */
#include "schema/config_schema.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

namespace kdx::config {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
// ASCII only, as the profile reader compares section names; the schema uses no locale.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// One number the way a formatted-input "%d" takes it: blanks, a sign, at least one digit.
// Advances `position` past it; false without a digit.
bool scanNumber(std::string_view text, std::size_t &position, std::uint32_t &value) {
    // Scans on a copy, so a failed scan leaves the caller's position and value untouched.
    std::size_t i = position;
    while (i < text.size() && isBlank(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // A digit must follow the sign directly: "-5" passes, while "-", "- 5" and an empty text fail.
    if (i >= text.size() || !isDigit(text[i])) {
        return false;
    }
    std::uint32_t number = 0;
    while (i < text.size() && isDigit(text[i])) {
        // Unsigned arithmetic wraps modulo 2^32 instead of overflowing: "4294967297" gives 1.
        number = number * 10u + static_cast<std::uint32_t>(text[i] - '0');
        ++i;
    }
    // Negation keeps the two's complement pattern: "-1" becomes 0xFFFFFFFF, whose low half a
    // Signed16 field reads back as -1.
    value = negative ? 0u - number : number;
    position = i;
    return true;
}

// The caller checks fieldIsValid first; nothing here bounds the offset.
unsigned char *fieldAddress(ChannelRecord &record, const ChannelKey &key) {
    return reinterpret_cast<unsigned char *>(&record) + key.offset;
}
const unsigned char *fieldAddress(const ChannelRecord &record, const ChannelKey &key) {
    return reinterpret_cast<const unsigned char *>(&record) + key.offset;
}

// Fields sit at the record's packed offsets, so they are copied out rather than read in place.
template <typename T>
T loadField(const unsigned char *field) {
    T value;
    std::memcpy(&value, field, sizeof value);
    return value;
}

// Looks at where the field starts, not where it ends, so a key must pair its offset with the width
// or size of the member it names. The separator is ruled out by kind because its offset of 0 would
// otherwise pass as the record's first field.
bool fieldIsValid(const ChannelKey &key) {
    return key.kind != KeyKind::Separator && key.offset < sizeof(ChannelRecord);
}

// Settles an enumeration value that matched no name. Fallback and Otherwise both store the
// fallback code but report differently: an unknown OlanMode stores 2 and is Refused, while an
// unknown ModemSample stores 8 and is Set with the IN_MONITOR line.
Applied refuse(ChannelRecord &record, const ChannelKey &key, Unaccepted rule, std::int32_t fallback) {
    switch (rule) {
    case Unaccepted::Never:
    case Unaccepted::Keep: return {Applied::Outcome::Refused, key.refusedLine};
    case Unaccepted::Fallback:
        setFieldNumber(record, key, static_cast<std::uint32_t>(fallback));
        return {Applied::Outcome::Refused, key.refusedLine};
    case Unaccepted::Otherwise: {
        setFieldNumber(record, key, static_cast<std::uint32_t>(fallback));
        const ValueName *name = findValueCode(key, fallback);
        return {Applied::Outcome::Set, name != nullptr ? name->line : nullptr};
    }
    }
    return {};
}

} // namespace

// The width of two is a minimum: driver 1 gives "01", and 65535 takes five digits, still well
// within the buffer. 65537 names the same file as 1.
std::string fileName(std::uint32_t driverNumber) {
    char name[kFileNameSize];
    std::snprintf(name, sizeof name, kFileNameFormat, static_cast<int>(driverNumber & 0xFFFFu));
    return name;
}

std::string channelSectionName(int channel) {
    // A cold start asks for every one of them: each is formatted once.
    static const auto names = [] {
        std::array<std::array<char, 8>, kChannelCount> table{};
        for (int k = 0; k < kChannelCount; ++k) {
            std::snprintf(table[k].data(), table[k].size(), kChannelSectionFormat, k);
        }
        return table;
    }();
    // Numbers outside the table still get a name, formatted on the spot; the longest int fits the
    // 16 bytes.
    if (isChannelNumber(channel)) {
        return names[channel].data();
    }
    char name[16];
    std::snprintf(name, sizeof name, kChannelSectionFormat, channel);
    return name;
}

int channelOfSectionName(std::string_view name) {
    // Every channel's name has the same length and its number in the last three places.
    const std::string first = channelSectionName(0);
    if (name.size() != first.size() || name.size() < 3) {
        return -1;
    }
    int channel = 0;
    for (const char c : name.substr(name.size() - 3)) {
        if (!isDigit(c)) {
            return -1;
        }
        channel = channel * 10 + (c - '0');
    }
    // The digits alone prove nothing about the prefix, so the whole name is compared with the one
    // generated for that number: "ch007" gives 7, "Xh007" and "Ch300" give -1.
    return isChannelNumber(channel) && std::ranges::equal(name, channelSectionName(channel), {}, lowerAscii, lowerAscii)
               ? channel
               : -1;
}

// The pointer refers to the static table and stays valid for the whole run. "IpAddress" and
// "IPAddress" are separate entries that share one field.
const ChannelKey *findChannelKey(std::string_view name) {
    for (const ChannelKey &key : kChannelKeys) {
        if (key.name == name) {
            return &key;
        }
    }
    return nullptr;
}

const ValueName *findValueName(const ChannelKey &key, std::string_view value) {
    for (const ValueName &name : key.values) {
        if (name.name == value) {
            return &name;
        }
    }
    return nullptr;
}

const ValueName *findValueCode(const ChannelKey &key, std::int32_t code) {
    for (const ValueName &name : key.values) {
        if (name.code == code) {
            return &name;
        }
    }
    return nullptr;
}

std::uint32_t parseDecimal(std::string_view value) {
    std::size_t position = 0;
    std::uint32_t number = 0;
    return scanNumber(value, position, number) ? number : 0u;
}

// Blanks may precede a number but not a dot: "10. 0.0.1" is accepted, "10 .0.0.1" is refused.
std::optional<std::uint32_t> parseIpAddress(std::string_view value) {
    std::uint32_t address = 0;
    std::size_t position = 0;
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (position >= value.size() || value[position] != '.') {
                return std::nullopt;
            }
            ++position;
        }
        std::uint32_t number = 0;
        if (!scanNumber(value, position, number)) {
            return std::nullopt;
        }
        // Only the low 16 bits are judged, so 65537 counts as 1, while -1 becomes 65535 and is
        // refused.
        const std::uint32_t low = number & 0xFFFFu;
        if (low > 255u) {
            return std::nullopt;
        }
        address = (address << 8) | low;
    }
    return address;
}

// The 64-bit result holds both the signed and the unsigned 32-bit range. A character is
// zero-extended, so byte 0xE9 gives 233 rather than a negative number.
std::int64_t fieldNumber(const ChannelRecord &record, const ChannelKey &key) {
    if (!fieldIsValid(key)) {
        return 0;
    }
    const unsigned char *field = fieldAddress(record, key);
    switch (key.width) {
    case Width::Char: return loadField<unsigned char>(field);
    case Width::Signed16: return loadField<std::int16_t>(field);
    case Width::Unsigned16: return loadField<std::uint16_t>(field);
    case Width::Signed32: return loadField<std::int32_t>(field);
    case Width::Unsigned32: return loadField<std::uint32_t>(field);
    case Width::None: break;
    }
    return 0;
}

// Excess high bits are dropped: 70000 in a 16-bit field is stored as 4464. Signed and unsigned
// widths share a branch because the sign matters only when the field is loaded.
void setFieldNumber(ChannelRecord &record, const ChannelKey &key, std::uint32_t value) {
    if (!fieldIsValid(key)) {
        return;
    }
    unsigned char *field = fieldAddress(record, key);
    switch (key.width) {
    case Width::Char: {
        const char c = static_cast<char>(value & 0xFFu);
        std::memcpy(field, &c, sizeof c);
        break;
    }
    case Width::Signed16:
    case Width::Unsigned16: {
        const std::uint16_t v = static_cast<std::uint16_t>(value);
        std::memcpy(field, &v, sizeof v);
        break;
    }
    case Width::Signed32:
    case Width::Unsigned32: std::memcpy(field, &value, sizeof value); break;
    case Width::None: break;
    }
}

// The view points into the record, so it must not outlive the record or a later write to the
// field.
std::string_view fieldText(const ChannelRecord &record, const ChannelKey &key) {
    if (key.kind != KeyKind::Text || !fieldIsValid(key) || key.size == 0) {
        return {};
    }
    const char *field = reinterpret_cast<const char *>(fieldAddress(record, key));
    const void *end = std::memchr(field, '\0', key.size);
    return std::string_view(field, end != nullptr ? static_cast<const char *>(end) - field : key.size);
}

// `value` must not be a view of the same field, since the copy does not allow overlap. Bytes after
// the new terminator keep their old content.
void setFieldText(ChannelRecord &record, const ChannelKey &key, std::string_view value, std::size_t size) {
    if (key.kind != KeyKind::Text || !fieldIsValid(key)) {
        return;
    }
    // A size of 0 means the key's full size, and a larger one is cut to it. The configurator's 81
    // for "Comment" therefore keeps 80 characters and the terminator.
    const std::size_t limit = size == 0 || size > key.size ? key.size : size;
    if (limit == 0) {
        return;
    }
    char *field = reinterpret_cast<char *>(fieldAddress(record, key));
    const std::size_t count = std::min(value.size(), limit - 1);
    std::memcpy(field, value.data(), count);
    field[count] = '\0';
}

// The absent marker kFail gets no special treatment here, so the caller has to drop such values
// beforehand.
Applied applyChannelValue(ChannelRecord &record, const ChannelKey &key, std::string_view value, Reader reader) {
    if (reader == Reader::Configurator && !key.configuratorReads) {
        return {};
    }
    switch (key.kind) {
    case KeyKind::Separator: return {};
    case KeyKind::Text:
        setFieldText(record, key, value, reader == Reader::Configurator ? key.configuratorSize : key.size);
        return {Applied::Outcome::Set, key.line};
    case KeyKind::Reference:
        // An empty value stores zero, which findChannelByReference never matches.
        setFieldNumber(record, key, value.empty() ? 0u : static_cast<unsigned char>(value.front()));
        return {Applied::Outcome::Set, key.line};
    case KeyKind::Decimal: {
        setFieldNumber(record, key, parseDecimal(value));
        // Tests the field after the store: a flag given as "0" or "abc" is set to 0 and yields no
        // line.
        const bool log = key.lineWhen == LineWhen::Always || fieldNumber(record, key) != 0;
        return {Applied::Outcome::Set, log ? key.line : nullptr};
    }
    case KeyKind::Enumeration: {
        if (const ValueName *name = findValueName(key, value)) {
            setFieldNumber(record, key, static_cast<std::uint32_t>(name->code));
            return {Applied::Outcome::Set, name->line};
        }
        // The two readers can store different codes for the same bad text: an unknown Protocol
        // becomes 1 for the driver and 0 for the configurator.
        return reader == Reader::Configurator
                   ? refuse(record, key, key.configuratorUnaccepted, key.configuratorFallback)
                   : refuse(record, key, key.driverUnaccepted, key.driverFallback);
    }
    case KeyKind::IpAddress:
        if (const auto address = parseIpAddress(value)) {
            setFieldNumber(record, key, *address);
            return {Applied::Outcome::Set, key.line};
        }
        // The field keeps its earlier address.
        return {Applied::Outcome::Refused, key.refusedLine};
    }
    return {};
}

void setChannelDefaults(ChannelRecord &record) {
    for (const ChannelKey &key : kChannelKeys) {
        // "Station" and "IPAddress" are skipped here; their fields get their defaults through
        // "OlanStation" and "IpAddress".
        if (!key.hasDefault) {
            continue;
        }
        if (key.kind == KeyKind::Text) {
            setFieldText(record, key, key.defaultText, key.size);
        } else {
            setFieldNumber(record, key, static_cast<std::uint32_t>(key.defaultCode));
        }
    }
    // The fields no key names: the open flag and `connected` (44, 48) and bytes 420 to 423.
    record.setup.openFlag = 0;
    // Stored through the atomic view because other threads may be reading the flag.
    connectedFlag(record).store(0);
    record.setup.reserved420 = 0;
    record.defined = 0;
}

// An empty string and no value differ: the first writes the key with nothing after it, the second
// leaves the key out.
std::optional<std::string> formatChannelValue(const ChannelRecord &record, const ChannelKey &key) {
    switch (key.writeForm) {
    case WriteForm::Empty: return std::string();
    case WriteForm::Text: return std::string(fieldText(record, key));
    case WriteForm::Reference: {
        const auto c = static_cast<char>(fieldNumber(record, key));
        return c == '\0' ? std::string() : std::string(1, c);
    }
    case WriteForm::Signed:
    case WriteForm::Unsigned:
        // The field's own signedness decides; the two forms differ by field, not by value.
        return std::to_string(fieldNumber(record, key));
    case WriteForm::Flag: return std::string(fieldNumber(record, key) != 0 ? "1" : "0");
    case WriteForm::Name:
    case WriteForm::NameOtherwise: {
        const auto code = static_cast<std::int32_t>(fieldNumber(record, key));
        const ValueName *name = findValueCode(key, code);
        // A modemSample of 6 has no name, so the fallback code 8 is looked up and "IN_MONITOR" is
        // written; under plain Name the key would be left out.
        if (name == nullptr && key.writeForm == WriteForm::NameOtherwise) {
            name = findValueCode(key, key.configuratorFallback);
        }
        return name != nullptr ? std::optional<std::string>(std::string(name->name)) : std::nullopt;
    }
    case WriteForm::Dotted: {
        const auto address = static_cast<std::uint32_t>(fieldNumber(record, key));
        char text[16];
        std::snprintf(text, sizeof text, "%u.%u.%u.%u", (address >> 24) & 0xFFu, (address >> 16) & 0xFFu,
                      (address >> 8) & 0xFFu, address & 0xFFu);
        return std::string(text);
    }
    case WriteForm::NotWritten: break;
    }
    return std::nullopt;
}

} // namespace kdx::config
