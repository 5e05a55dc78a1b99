/*
 * Keeps the state behind the address browser: list entries and selections, the three number fields
 * with their ranges and labels, and which controls are enabled. initialise() resets it and, when
 * given an address that parses, preset() spreads that address over the fields. The choose, edit,
 * spin and click methods then change the state, and accept() reads it back in the order of the
 * address text. After initialisation, field texts are changed through setText(), which also moves
 * the offset range of a data block. Labels do not follow a range by themselves; writeRangeLabel()
 * has to be called after setRange().
 */
#include "driver/browser/browse_model.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <utility>

#include "driver/core/config_loader.h"
#include "driver/core/driver_context.h"
#include "driver/core/number_field.h"
#include "driver/core/tag_text.h"
#include "driver/data/address_parser.h"
#include "schema/address_vocabulary.h"

namespace kdx {
namespace {

// An entry's first character is its resource letter: resourceLetter() and preset() read it there.
// The order matters too, since initialise() selects entry 0.
constexpr std::array<const char *, 14> kResources{
    "I: Input",
    "O: Output",
    "F: Flag",
    "R: Register (32-bit signed)",
    "E: Register (Floating point)",
    "D: Display",
    "Z: 32-bit BCD",
    "C: Counter",
    "T: Timer",
    "B: DataBlock",
    "S: Status (TMX status)",
    "K: Time",
    "M: Modem (Special modem tag)",
    "X: Other special tags",
};
// The first four characters are what accept() puts behind the letter K, so "0005 - Hour" gives
// K0005.
constexpr std::array<const char *, 8> kTimeFields{
    "0000 - Week number",  "0001 - Day in week", "0002 - Year",   "0003 - Month number",
    "0004 - Day in month", "0005 - Hour",        "0006 - Minute", "0007 - Second",
};
// The words the browser offers, in its own order (the words of no use to a user left out).
constexpr std::array<const char *, 5> kModemWords{address::kConnect.text.data(), address::kDisconnect.text.data(),
                                                  address::kSample.text.data(), address::kTimeStamp.text.data(),
                                                  address::kStatus.text.data()};
// The first character selects the kind of tag in accept(), and presetSpecial() finds an entry by
// that character and the colon.
constexpr std::array<const char *, 3> kSpecialTags{"C: Clock (Only Write)", "R: Read time-stamp",
                                                   "S: Status of time-stamp"};
constexpr std::string_view kTimeStamp = address::kTimeStamp.text;

// Both ends of a range are valid values: check() refuses what lies below the minimum or above the
// maximum.
constexpr BrowseRange kInitialAddressRange{0, 8191};
constexpr BrowseRange kInitialOffsetRange{0, 16384};
constexpr BrowseRange kBitRange{0, static_cast<int>(address::kLastBit)};
constexpr BrowseRange kTimeStampBufferRange{0, static_cast<int>(address::kLastTimeStampBuffer)};
// Blocks from this number on use the large offset range.
constexpr int kFirstLargeBlock = static_cast<int>(address::kLastSmallBlock) + 1;
constexpr BrowseRange kSmallBlockOffsets{0, static_cast<int>(address::kSmallBlockLastOffset)};
constexpr BrowseRange kLargeBlockOffsets{0, static_cast<int>(address::kLargeBlockLastOffset)};

using address::kBitDigits;
using address::kChannelDigits;
using address::kOffsetDigits;
constexpr std::size_t kTimeFieldDigits = 4;

// The labels' texts before the first range is written (the address one is not the range then
// in force).
constexpr const char *kAddressLabelTemplate = "0 - 4095";
constexpr const char *kOffsetLabelTemplate = "0 - 16384";
constexpr const char *kBitLabelTemplate = "0 - 31";

// A text shorter than the prefix does not match, but an empty prefix matches any text, so a caller
// whose prefix may be empty has to rule that out.
bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// The address range a resource letter sets; nothing for M and X, which keep theirs.
std::optional<BrowseRange> letterAddressRange(char letter, bool longAddressing) {
    switch (letter) {
    case 'B':
    case 'F':
    case 'I':
    case 'O': return BrowseRange{0, 8191};
    case 'C':
    case 'T': return BrowseRange{0, 1599};
    case 'D':
    case 'E':
    case 'R':
    // With long addressing the address field has five digits and these letters reach 16383;
    // without it there are four digits and the limit is 4095.
    case 'Z': return BrowseRange{0, longAddressing ? 16383 : 4095};
    case 'S': return BrowseRange{0, 6};
    case 'K': return BrowseRange{0, 7};
    default: return std::nullopt;
    }
}

// Has to name the same letters for which chooseResource() enables the bit box, since it decides
// whether an existing tick survives there.
bool hasBitBox(char letter) {
    switch (letter) {
    case 'C':
    case 'D':
    case 'E':
    case 'R':
    case 'T':
    case 'Z': return true;
    default: return false;
    }
}

// Formats into a fixed buffer; a result that does not fit is cut, with the terminator kept. The
// arguments must match the format's types exactly, as for printf.
template <typename... Values>
std::string printed(const char *format, Values... values) {
    char text[kBrowseAddressSize];
    std::snprintf(text, sizeof text, format, values...);
    return text; // a zero character printed by %c ends it, as in a C buffer
}

BrowseRange blockOffsetRange(long block) { return block < kFirstLargeBlock ? kSmallBlockOffsets : kLargeBlockOffsets; }

} // namespace

BrowseModel::BrowseModel(const CTvxDrv &driver, MessageSink show) : driver_(driver), show_(std::move(show)) {}

int BrowseModel::addressDigits() const { return driver_.longAddressing != 0 ? 5 : 4; }

// A zero character stands for "no resource selected". check() and accept() report it, and it
// matches no case in the letter switches.
char BrowseModel::resourceLetter() const {
    if (resourceSelection_ < 0 || resourceSelection_ >= static_cast<int>(resourceEntries_.size())) {
        return '\0';
    }
    return resourceEntries_[static_cast<std::size_t>(resourceSelection_)][0];
}

// Pads with zeros to the field's width, so 12 becomes "0012" in a four-digit address field and
// "00012" in a five-digit one. A number with more digits than the field takes loses its last ones.
std::string BrowseModel::format(BrowseField f, long value) const {
    const int digits = f == BrowseField::Address  ? addressDigits()
                       : f == BrowseField::Offset ? kOffsetDigits
                                                  : kBitDigits;
    std::string text = printed("%0*ld", digits, value);
    if (text.size() > textLimit(f)) {
        text.resize(textLimit(f));
    }
    return text;
}

// Gives nothing for an empty text or one with any character other than a digit, including signs
// and spaces. Leading zeros are fine: "0012" is 12. The length limit in setText() keeps the sum
// far from overflowing.
std::optional<long> BrowseModel::value(BrowseField f) const {
    const std::string &t = text(f);
    if (t.empty()) {
        return std::nullopt;
    }
    long number = 0;
    for (const char c : t) {
        if (c < '0' || c > '9') {
            return std::nullopt; // the field takes digits only; anything else counts as no number
        }
        number = number * 10 + (c - '0');
    }
    return number;
}

void BrowseModel::setText(BrowseField f, std::string t) {
    if (t.size() > textLimit(f)) {
        t.resize(textLimit(f));
    }
    // The text must be stored before the offset range is worked out, because
    // applyBlockOffsetRange() reads the address back from this field.
    field(f).text = std::move(t);
    // Every change of the address text, the user's or ours, moves a data block's offset range.
    if (f == BrowseField::Address && resourceLetter() == 'B') {
        applyBlockOffsetRange();
        writeRangeLabel(BrowseField::Offset);
    }
}

// Changes neither text nor label. A text that was valid before may now be out of range, which
// shows up at the next check().
void BrowseModel::setRange(BrowseField f, BrowseRange r) { field(f).range = r; }

void BrowseModel::writeRangeLabel(BrowseField f) {
    field(f).label = printed("%d - %d", range(f).minimum, range(f).maximum);
}

void BrowseModel::enable(BrowseControl control, bool on) {
    enabled_[static_cast<std::size_t>(control)] = on;
    // A disabled bit box is a cleared one: its tick must not come back with the next resource.
    if (control == BrowseControl::BitBox && !on) {
        bitChecked_ = false;
    }
}

void BrowseModel::applyBlockOffsetRange() {
    // An empty or unreadable address counts as block 0, so the offset range is then that of the
    // small blocks.
    setRange(BrowseField::Offset, blockOffsetRange(value(BrowseField::Address).value_or(0)));
}

// Clears first, so letters other than K, M and X end up with an empty list. The selection is
// dropped as well, since an old index would point into different entries.
void BrowseModel::fillSubTypes(char letter) {
    subTypeEntries_.clear();
    subTypeSelection_ = -1;
    if (letter == 'K') {
        subTypeEntries_.assign(kTimeFields.begin(), kTimeFields.end());
    } else if (letter == 'M') {
        subTypeEntries_.assign(kModemWords.begin(), kModemWords.end());
    } else if (letter == 'X') {
        subTypeEntries_.assign(kSpecialTags.begin(), kSpecialTags.end());
    }
}

// The pointer leads into subTypeEntries_ and is invalid once fillSubTypes() runs again. Null means
// nothing is selected.
const std::string *BrowseModel::chosenSubType() const {
    if (subTypeSelection_ < 0 || subTypeSelection_ >= static_cast<int>(subTypeEntries_.size())) {
        return nullptr;
    }
    return &subTypeEntries_[static_cast<std::size_t>(subTypeSelection_)];
}

// Returns true when the address was parsed and preset. Otherwise the defaults stand, with the
// address field enabled beside the two lists. Everything is reset first, so nothing of an earlier
// run remains.
bool BrowseModel::initialise(const char *address) {
    channelEntries_.clear();
    channelNumbers_.clear();
    if (const DriverContext *context = driver_.context; context != nullptr) {
        for (int channel = 0; channel < kChannelCount; ++channel) {
            const ChannelRecord &record = context->channels[channel];
            // Undefined channels are left out, so a list index is not a channel number: with
            // channels 0 and 5 defined, index 1 is channel 5.
            if (record.defined == 0) {
                continue;
            }
            // The comment is a fixed field of the file reader; never read past it.
            const std::string comment(record.comment, strnlen(record.comment, sizeof record.comment));
            // The three-digit number has to stay at the front: presetChannel() searches for it and
            // accept() reads the channel back from it.
            channelEntries_.push_back(driver_.singleReferenceChar != 0
                                          ? printed("%03d: Ref=%c, OlanStation=%d, (%s)", channel, record.referenceChar,
                                                    static_cast<int>(record.setup.olanStation), comment.c_str())
                                          : printed("%03d: OlanStation=%d, (%s)", channel,
                                                    static_cast<int>(record.setup.olanStation), comment.c_str()));
            channelNumbers_.push_back(channel);
        }
    }
    resourceEntries_.assign(kResources.begin(), kResources.end());
    subTypeEntries_.clear();

    // The fields are written directly instead of through setText(), because the length limit it
    // cuts to is being set here.
    field(BrowseField::Address) =
        Field{std::string(static_cast<std::size_t>(addressDigits()), '0'), static_cast<std::size_t>(addressDigits()),
              kInitialAddressRange, kAddressLabelTemplate};
    field(BrowseField::Offset) = Field{"00000", kOffsetDigits, kInitialOffsetRange, kOffsetLabelTemplate};
    field(BrowseField::Bit) = Field{"00", kBitDigits, kBitRange, kBitLabelTemplate};

    channelSelection_ = channelEntries_.empty() ? -1 : 0;
    resourceSelection_ = 0;
    subTypeSelection_ = -1; // the sub-type list is empty until a K, M or X tag fills it

    enabled_.fill(false);
    bitChecked_ = false;
    enable(BrowseControl::ChannelList);
    enable(BrowseControl::ResourceList);

    // The null test comes first, so the parser is not called without an address.
    if (address == nullptr || !ParseAddressForBrowseAddr(driver_, address)) {
        enable(BrowseControl::AddressField);
        return false;
    }
    preset(address);
    return true;
}

// The address being preset, cut as the grammar cuts it: the channel part of p characters, the
// resource letter, n address digits (A = p + 1 + n characters) and what follows.
struct BrowseModel::Preset {
    // Members are initialised in the order they are declared: `view` looks into `text`, and
    // plainLength uses p, so those declarations must not be swapped. With a reference character
    // and four address digits, plainLength is 1 + 1 + 4 = 6.
    Preset(const char *address, const CTvxDrv &driver, int digits)
        : text(address, true), view(text.view()), p(driver.singleReferenceChar != 0 ? 1 : kChannelDigits), n(digits),
          plainLength(p + 1 + static_cast<std::size_t>(digits)) {}

    // Digits that cannot be read count as 0. The mask keeps the low 16 bits, so 70000 would become
    // 4464.
    long number(std::size_t position, int width) const {
        return static_cast<long>(readUnsignedField(view, position, width).value_or(0) & 0xFFFFu);
    }
    // `after` skips characters between the resource letter and the digits, such as the kind letter
    // of an X tag or the word of a modem tag.
    long address(std::size_t after = 0) const { return number(p + 1 + after, n); }

    const TagText text;
    const std::string_view view;
    const std::size_t p;
    const int n;
    const std::size_t plainLength;
};

void BrowseModel::preset(const char *address) {
    const Preset form(address, driver_, addressDigits());
    presetChannel(address, form);
    const char letter = form.text.at(form.p);
    // The resource has to be selected before a field is filled: setText() asks resourceLetter()
    // whether the address belongs to a data block. A letter that is not in the list leaves entry 0
    // selected.
    for (std::size_t i = 0; i < resourceEntries_.size(); ++i) {
        if (resourceEntries_[i][0] == letter) {
            resourceSelection_ = static_cast<int>(i);
            break;
        }
    }

    bool timeStampBuffer = false;
    switch (letter) {
    case 'B': presetBlock(form); break;
    case 'C':
    case 'D':
    case 'R':
    case 'T':
    case 'E':
    case 'Z':
    case 'F':
    case 'I':
    case 'O':
    case 'S': presetWord(form, letter); break;
    case 'K':
        fillSubTypes('K');
        enable(BrowseControl::SubTypeList);
        // The entries carry four digits: with long addressing no entry begins with five.
        selectSubType(format(BrowseField::Address, form.address()));
        break;
    case 'M': timeStampBuffer = presetModem(form); break;
    case 'X': timeStampBuffer = presetSpecial(form); break;
    default: break;
    }

    // M and X tags have a number only when it names a time-stamp buffer; without one the initial
    // address range stays. For other letters the range depends on the letter alone.
    if (letter == 'M' || letter == 'X') {
        if (timeStampBuffer) {
            setRange(BrowseField::Address, kTimeStampBufferRange);
        }
    } else if (const auto r = letterAddressRange(letter, driver_.longAddressing != 0)) {
        setRange(BrowseField::Address, *r);
    }
    if (letter == 'B') {
        applyBlockOffsetRange();
    }
    // Written last, once both ranges are final.
    writeRangeLabel(BrowseField::Address);
    writeRangeLabel(BrowseField::Offset);
}

// Selects the list entry of the address's channel, found by its reference character or by its
// leading number. If that channel is not in the list, the selection made by initialise() stays.
void BrowseModel::presetChannel(const char *address, const Preset &form) {
    int channel = -1;
    if (driver_.singleReferenceChar != 0) {
        if (driver_.context != nullptr) {
            channel = FindChannelByReference(*driver_.context, address[0]); // as written, not upper-cased
        }
    } else if (const auto number = readNumberField(form.view, 0, kChannelDigits)) {
        channel = *number;
    }
    const std::string channelPrefix = printed("%03d", channel);
    for (std::size_t i = 0; i < channelEntries_.size(); ++i) {
        // A channel of -1 would print as "-01"; the test keeps such a failed lookup out of the
        // comparison.
        if (channel >= 0 && startsWith(channelEntries_[i], channelPrefix)) {
            channelSelection_ = static_cast<int>(i);
            break;
        }
    }
}

void BrowseModel::presetBlock(const Preset &form) {
    enable(BrowseControl::AddressField);
    enable(BrowseControl::AddressSpin);
    enable(BrowseControl::OffsetField);
    enable(BrowseControl::OffsetSpin);
    // The address goes first, because setting it also decides which offset range the block has.
    setText(BrowseField::Address, format(BrowseField::Address, form.address()));
    const std::size_t length = form.text.length;
    // The total length tells whether an offset was written, with or without bit digits behind it.
    // For any other length the offset keeps its initial zeros.
    if (length == form.plainLength + kOffsetDigits || length == form.plainLength + kOffsetDigits + kBitDigits) {
        setText(BrowseField::Offset, format(BrowseField::Offset, form.number(form.plainLength, kOffsetDigits)));
    }
}

// A resource of numbered elements: the words with a bit form, the registers with a bit box and
// the rest with an address only.
void BrowseModel::presetWord(const Preset &form, char letter) {
    const bool bitForm = letter == 'C' || letter == 'D' || letter == 'R' || letter == 'T';
    // A bit number is recognised by length alone: the text is longer than the plain form by
    // exactly the bit digits. They are its last characters, so they are read from the end.
    if (bitForm && form.text.length == form.plainLength + kBitDigits) {
        enable(BrowseControl::BitField);
        enable(BrowseControl::BitSpin);
        bitChecked_ = true;
        setText(BrowseField::Bit, format(BrowseField::Bit, form.number(form.text.length - kBitDigits, kBitDigits)));
    }
    // E and Z get the bit box too, but it starts without a tick.
    if (bitForm || letter == 'E' || letter == 'Z') {
        enable(BrowseControl::BitBox);
    }
    enable(BrowseControl::AddressField);
    enable(BrowseControl::AddressSpin);
    setText(BrowseField::Address, format(BrowseField::Address, form.address()));
}

// True for a modem TIMESTAMP tag, whose address is a buffer number.
bool BrowseModel::presetModem(const Preset &form) {
    fillSubTypes('M');
    enable(BrowseControl::SubTypeList);
    const std::string_view word = form.text.tail(form.p + 1);
    // A time-stamp tag has a buffer number behind its word, so here the tag is tested for
    // beginning with the word.
    if (startsWith(word, kTimeStamp)) {
        enable(BrowseControl::AddressField);
        enable(BrowseControl::AddressSpin);
        setText(BrowseField::Address, format(BrowseField::Address, form.address(kTimeStamp.size())));
        selectSubType(kTimeStamp);
        return true;
    }
    for (std::size_t i = 0; i < subTypeEntries_.size(); ++i) {
        // The comparison runs the other way round here: the entry must begin with what the tag
        // holds, so a shortened word finds the first entry it fits. An empty word would fit any
        // entry and is excluded.
        if (startsWith(subTypeEntries_[i], word) && !word.empty()) {
            subTypeSelection_ = static_cast<int>(i);
            break;
        }
    }
    return false;
}

// True for the time-stamp read and status tags, whose address is a buffer number.
bool BrowseModel::presetSpecial(const Preset &form) {
    fillSubTypes('X');
    enable(BrowseControl::SubTypeList);
    const char kind = form.text.at(form.p + 1);
    const bool timeStampBuffer = kind == 'R' || kind == 'S';
    if (timeStampBuffer) {
        enable(BrowseControl::AddressField);
        enable(BrowseControl::AddressSpin);
        // The buffer number starts one character later than a plain address, behind the kind
        // letter.
        setText(BrowseField::Address, format(BrowseField::Address, form.address(1)));
    }
    // Kind R gives "R:", which finds "R: Read time-stamp".
    const char prefix[] = {kind, ':', '\0'};
    selectSubType(prefix);
    return timeStampBuffer;
}

// Picks the first match; without one the selection stays as fillSubTypes() left it, at none.
void BrowseModel::selectSubType(std::string_view prefix) {
    for (std::size_t i = 0; i < subTypeEntries_.size(); ++i) {
        if (startsWith(subTypeEntries_[i], prefix)) {
            subTypeSelection_ = static_cast<int>(i);
            return;
        }
    }
}

void BrowseModel::chooseChannel(int index) {
    // An index outside the list, such as the -1 of an empty selection, is stored as -1, and
    // accept() then asks for a channel.
    channelSelection_ = index >= 0 && index < static_cast<int>(channelEntries_.size()) ? index : -1;
}

void BrowseModel::chooseResource(int index) {
    resourceSelection_ = index >= 0 && index < static_cast<int>(resourceEntries_.size()) ? index : -1;
    const char letter = resourceLetter();

    // Everything that depends on the resource is switched off first and then switched on again by
    // letter, so no control stays enabled from the previous resource.
    for (const BrowseControl control :
         {BrowseControl::SubTypeList, BrowseControl::AddressField, BrowseControl::AddressSpin,
          BrowseControl::OffsetField, BrowseControl::OffsetSpin, BrowseControl::BitBox, BrowseControl::BitField,
          BrowseControl::BitSpin}) {
        // The bit box keeps its tick where it stays enabled; the rows below say which.
        if (control == BrowseControl::BitBox && hasBitBox(letter)) {
            continue;
        }
        enable(control, false);
    }

    switch (letter) {
    case 'B':
        enable(BrowseControl::AddressField);
        enable(BrowseControl::AddressSpin);
        enable(BrowseControl::OffsetField);
        enable(BrowseControl::OffsetSpin);
        // The address text is carried over from the previous resource, so the offset range has to
        // be derived from it now and not at the next edit.
        applyBlockOffsetRange();
        break;
    case 'C':
    case 'T':
    case 'D':
    case 'E':
    case 'R':
    case 'Z':
        enable(BrowseControl::AddressField);
        enable(BrowseControl::AddressSpin);
        enable(BrowseControl::BitBox);
        enable(BrowseControl::BitField, bitChecked_);
        enable(BrowseControl::BitSpin, bitChecked_);
        break;
    case 'F':
    case 'I':
    case 'O':
    case 'S':
        enable(BrowseControl::AddressField);
        enable(BrowseControl::AddressSpin);
        break;
    case 'K':
    case 'M':
    case 'X':
        // Must run before the user can choose a sub-type, as it replaces the entries and drops the
        // selection.
        fillSubTypes(letter);
        enable(BrowseControl::SubTypeList);
        break;
    default: break;
    }
    // M and X give no range here; theirs is set when a sub-type with a buffer number is chosen.
    if (const auto r = letterAddressRange(letter, driver_.longAddressing != 0)) {
        setRange(BrowseField::Address, *r);
    }
    writeRangeLabel(BrowseField::Address);
    writeRangeLabel(BrowseField::Offset);
}

void BrowseModel::chooseSubType(int index) {
    subTypeSelection_ = index >= 0 && index < static_cast<int>(subTypeEntries_.size()) ? index : -1;
    const char letter = resourceLetter();
    const std::string *entry = chosenSubType();
    // A K entry already contains its whole number, so its selection needs no further change.
    if ((letter != 'M' && letter != 'X') || entry == nullptr) {
        return;
    }
    // These sub-types are followed by a buffer number; for the others, such as the clock, the
    // address field and its spin are switched off.
    const bool buffer = *entry == kTimeStamp || startsWith(*entry, "R:") || startsWith(*entry, "S:");
    enable(BrowseControl::AddressField, buffer);
    enable(BrowseControl::AddressSpin, buffer);
    if (buffer) {
        setRange(BrowseField::Address, kTimeStampBufferRange);
        writeRangeLabel(BrowseField::Address);
    }
    if (letter == 'M') {
        setRange(BrowseField::Address, kTimeStampBufferRange);
        writeRangeLabel(BrowseField::Offset);
    } else {
        const BrowseRange r = range(BrowseField::Address);
        // A text that is not a number counts as 0. The value is brought into the range and written
        // back with leading zeros.
        long v = value(BrowseField::Address).value_or(0);
        v = v < r.minimum ? r.minimum : v > r.maximum ? r.maximum : v;
        setText(BrowseField::Address, format(BrowseField::Address, v));
    }
}

// Stores the text as typed, apart from the length limit. Range and digits are judged later by
// check(), so a half-typed number raises no message.
void BrowseModel::editText(BrowseField f, const std::string &t) { setText(f, t); }

// Tests in order for a resource, a number and the range, and shows one message for the first that
// fails. A refused text stays as it is, for the user to correct.
bool BrowseModel::check(BrowseField f) {
    const char letter = resourceLetter();
    if (letter == '\0') {
        show_(BrowseMessage{"Please select resource type"});
        return false;
    }
    const std::optional<long> v = value(f);
    if (!v) {
        switch (f) {
        case BrowseField::Address:
            show_(BrowseMessage{printed("Please put %d digit address in 'Addess' field", addressDigits()),
                                BrowseMessage::Icon::Information});
            break;
        case BrowseField::Offset:
            show_(BrowseMessage{"Please put 5 digit offset in 'Offset' field", BrowseMessage::Icon::Information});
            break;
        case BrowseField::Bit: show_(BrowseMessage{"Please put 2 digit bit number"}); break;
        }
        return false;
    }
    const BrowseRange r = range(f);
    if (*v < r.minimum || *v > r.maximum) {
        // The offset message names the address range as well as the offset's own.
        const BrowseRange a = range(BrowseField::Address);
        std::string message;
        switch (f) {
        case BrowseField::Address:
            message = printed("Address field for gate type '%c': \nshould be in range: %d - %d", letter, r.minimum,
                              r.maximum);
            break;
        case BrowseField::Offset:
            message = printed("Offset field for gate type '%c' in addres %d - %d: \nshould be in range: %d - %d",
                              letter, a.minimum, a.maximum, r.minimum, r.maximum);
            break;
        case BrowseField::Bit:
            message =
                printed("Bit field for gate type '%c': \nshould be in range: %d - %d", letter, r.minimum, r.maximum);
            break;
        }
        show_(BrowseMessage{message, BrowseMessage::Icon::Warning, BrowseMessage::Buttons::OkCancel});
        return false;
    }
    // Writes the number back with leading zeros, so that "12" becomes "0012". accept() relies on
    // this: the parts of an address are told apart by their fixed widths.
    setText(f, format(f, *v));
    return true;
}

// The result is not needed: check() has already shown its message, and the focus is not moved
// back.
void BrowseModel::leaveField(BrowseField f) { check(f); }

void BrowseModel::spin(BrowseField f, int step) {
    const BrowseControl control = f == BrowseField::Address  ? BrowseControl::AddressSpin
                                  : f == BrowseField::Offset ? BrowseControl::OffsetSpin
                                                             : BrowseControl::BitSpin;
    // The model decides for itself and does not rely on the dialog having disabled the arrows.
    if (!enabled(control)) {
        return;
    }
    const BrowseRange r = range(f);
    // Only the sign of `step` counts. The value stops at the ends instead of wrapping: for a timer
    // at 1599 one step up gives 1600, which is brought back to 1599. An empty field counts as 0,
    // so a step up makes it 1.
    long v = value(f).value_or(0) + (step > 0 ? 1 : step < 0 ? -1 : 0);
    v = v < r.minimum ? r.minimum : v > r.maximum ? r.maximum : v;
    setText(f, format(f, v));
}

void BrowseModel::clickBitBox(bool checked) {
    if (!enabled(BrowseControl::BitBox)) {
        return;
    }
    // The tick has to be kept as well as the two enabled states, because chooseResource() uses it
    // for the next resource with a bit box.
    bitChecked_ = checked;
    enable(BrowseControl::BitField, checked);
    enable(BrowseControl::BitSpin, checked);
}

// Joins channel, letter, sub-type, address, offset and bit, leaving out what the resource does not
// use. Channel 5, resource D, address 12 and bit 3 give "005D001203" with four address digits. The
// first missing or refused part shows a message and ends with nothing; fields checked before it
// keep their padded texts.
std::optional<std::string> BrowseModel::accept() {
    if (channelSelection_ < 0 || channelSelection_ >= static_cast<int>(channelEntries_.size())) {
        show_(BrowseMessage{"Please select channel/ref/station"});
        return std::nullopt;
    }
    const char letter = resourceLetter();
    if (letter == '\0') {
        show_(BrowseMessage{"Please select resource type"});
        return std::nullopt;
    }
    const std::string &entry = channelEntries_[static_cast<std::size_t>(channelSelection_)];
    // Read from the entry's leading digits, because the list position skips undefined channels.
    const int channel = readNumberField(entry, 0, kChannelDigits).value_or(-1);
    std::string address;
    if (driver_.singleReferenceChar != 0) {
        // The channel number is tested before it is used as an index; the -1 of an unreadable
        // entry must not reach the array.
        const char reference = driver_.context != nullptr && isChannelNumber(channel)
                                   ? driver_.context->channels[channel].referenceChar
                                   : '\0';
        if (reference != '\0') {
            address += reference; // a channel without one gives no prefix, as appending to a C text does
        }
    } else {
        address = printed("%03d", channel);
    }
    address += letter;

    const std::string *subType = chosenSubType();
    bool needsAddress = true;
    if (letter == 'X') {
        if (subType == nullptr) {
            show_(BrowseMessage{"Please select type of special gate"});
            return std::nullopt;
        }
        const char kind = (*subType)[0];
        // CLOCK completes the tag, while R and S still need the buffer number from the address
        // field.
        address += kind == 'C' ? "CLOCK" : kind == 'R' ? "R" : "S";
        needsAddress = kind != 'C';
    } else if (letter == 'M') {
        if (subType == nullptr) {
            show_(BrowseMessage{"Please select type of modem gate"});
            return std::nullopt;
        }
        address += *subType;
        needsAddress = *subType == kTimeStamp;
    } else if (letter == 'K') {
        if (subType == nullptr) {
            show_(BrowseMessage{"Please select type of Time gate"});
            return std::nullopt;
        }
        // Returns at once, since the four digits come from the entry and the address field plays
        // no part.
        return address + subType->substr(0, kTimeFieldDigits);
    }

    if (needsAddress) {
        // The check has to come before the text is read, as it pads the number to full width.
        if (!check(BrowseField::Address)) {
            return std::nullopt;
        }
        address += text(BrowseField::Address);
    }
    if (letter == 'B') {
        // Follows the address check, so the offset is measured against the range of the block that
        // goes into the result.
        if (!check(BrowseField::Offset)) {
            return std::nullopt;
        }
        address += text(BrowseField::Offset);
    }
    // A tick counts only while its box is enabled. The bit digits go last, which is where
    // presetWord() looks for them.
    if (bitChecked_ && enabled(BrowseControl::BitBox)) {
        if (!check(BrowseField::Bit)) {
            return std::nullopt;
        }
        address += text(BrowseField::Bit);
    }
    return address;
}

} // namespace kdx
