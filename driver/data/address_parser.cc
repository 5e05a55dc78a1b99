/*
 * Checks tag addresses and breaks them into channel, kind, element address, bit number and value
 * width. Four entry points build a short-lived Parser, two for the host and two for the browser,
 * and run either the full grammar or only its bit step. The full run settles the channel first,
 * because the letter behind it selects the branch: special tag, modem command, word with bit, or
 * plain element, with data blocks getting a further offset step. The steps share the text copy and
 * the TagAddress, which they fill as they go, so their order matters. A failing step logs its
 * reason and returns false.
 */
#include "driver/data/address_parser.h"

#include <cstdarg>
#include <cstdio>
#include <optional>
#include <string_view>

#include "driver/core/config_loader.h"
#include "driver/core/driver_context.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/number_field.h"
#include "driver/core/tag_text.h"
#include "kdx_export.h"
#include "schema/address_vocabulary.h"

namespace kdx {
namespace {

using address::kBitDigits;
using address::kindOf;
using address::kLargeBlockLastOffset;
using address::kLastBit;
using address::kLastClockField;
using address::kLastCpu;
using address::kLastSmallBlock;
using address::kLastTimeStampBuffer;
using address::kModemLetter;
using address::kOffsetDigits;
using address::kSmallBlockLastOffset;
using address::kSpecialLetter;
using address::kStatusTagChannel;

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Selects which tests run as well as the wording of several refusal lines; the grammar's path
// through the steps is otherwise common to both.
enum class Mode { Host, Browse };

// One run of the grammar over one address. The host's run fills the record's TagAddress; the
// browser's fills a local one that nobody reads.
class Parser {
public:
    // Keeps a reference to `tag` and a pointer to the context, so both must outlive the parser,
    // whereas the text is copied. A null address text gives an empty copy and a zero reference
    // character.
    Parser(Mode mode, int number, const DriverContext *context, bool singleReferenceChar, bool longAddressing,
           const char *addressText, TagAddress &tag, std::uint32_t dataType, bool forBlock)
        : mode_(mode), number_(number), context_(context), text_(addressText, true), tag_(tag), dataType_(dataType),
          forBlock_(forBlock), channelLength_(singleReferenceChar ? 1 : address::kChannelDigits),
          digits_(address::addressDigits(longAddressing)), plainLength_(channelLength_ + 1 + digits_),
          singleReferenceChar_(singleReferenceChar), reference_(addressText != nullptr ? addressText[0] : '\0') {}

    bool parse();
    bool parseBit();

private:
    bool host() const { return mode_ == Mode::Host; }
    const char *operation() const { return host() ? "ParseAddress" : "ParseAddressForBrowseAddr"; }
    const char *bitOperation() const { return host() ? "ParseBitNoField" : "ParseBitNoFieldForBrowseAddr"; }

    bool parseChannel();
    bool parseSpecial();
    bool parseModem();
    bool parseBlockOffset();
    bool isBitForm(char letter) const;
    bool parsePlain(char letter);
    bool checkLengthAndType(char letter);
    const char *requiredType(char letter) const;
    bool fitResource(char letter);
    // Without a context no channel counts as defined, so parseChannel refuses every address.
    bool channelDefined(std::uint32_t channel) const {
        return context_ != nullptr && isDefinedChannel(*context_, static_cast<int>(channel));
    }

    // One refusal line: "KDXLMRnn: <operation>() failed" and the rest.
    void fail(const char *operation, const char *format, ...) const KDX_PRINTF_FORMAT(3, 4);

    Mode mode_;
    int number_;
    const DriverContext *context_;
    TagText text_; // the upper-case copy the grammar works on and the lines print
    // Written step by step, so after a refusal it holds whatever the earlier steps stored.
    TagAddress &tag_;
    std::uint32_t dataType_;
    bool forBlock_;
    std::size_t channelLength_; // P
    int digits_;                // n
    // With a three-digit channel and n = 4, A is 3 + 1 + 4 = 8, the length of "001R0012". It is
    // computed from the two members above, which must stay declared before it because members are
    // initialised in declaration order.
    std::size_t plainLength_;   // A = P + 1 + n
    bool singleReferenceChar_;
    // The reference as written: 'a' and 'A' may name two channels, so it is not upper-cased.
    char reference_;
};

// Formats in two steps: the finished text goes to the log as a %s argument, so a percent sign in a
// tag is not read as a conversion. `rest` follows "failed" directly, so each format has to bring
// its own leading space or comma. Text beyond 511 characters is cut.
void Parser::fail(const char *operation, const char *format, ...) const {
    char rest[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(rest, sizeof rest, format, arguments);
    va_end(arguments);
    kernel::log(kernel::kLevelNormal, "KDXLMR%02d: %s() failed%s", number_, operation, rest);
}

bool Parser::parseChannel() {
    const char *s = text_.c_str();
    if (singleReferenceChar_) {
        // The lookup takes the character as written, whereas the refusal line below prints it from
        // the upper-case copy.
        const int channel = context_ != nullptr ? FindChannelByReference(*context_, reference_) : -1;
        if (channel == -1) {
            fail(operation(), " Tag '%s', Reference char '%c' not found", s, text_.at(0));
            return false;
        }
        tag_.channel = channel;
        if (!channelDefined(static_cast<std::uint32_t>(channel))) {
            if (host()) {
                fail(operation(), " Tag '%s', Channel '%03d' not defined in init file", s, channel);
            } else {
                fail(operation(), " Tag '%s' station '%d' not defined via init file", s, channel);
            }
            return false;
        }
        return true;
    }
    std::uint32_t channel = 0;
    if (host()) {
        // at() gives the zero character past the end, so an address shorter than three characters
        // fails here without a separate length test.
        if (!isDigit(text_.at(0)) || !isDigit(text_.at(1)) || !isDigit(text_.at(2))) {
            fail(operation(), " Tag '%s' invalid channel address (should be digits)", s);
            return false;
        }
        // "012" gives 0 * 100 + 1 * 10 + 2 = 12. The digit test above keeps the result within 0 to
        // 999, and isChannelNumber then narrows it.
        channel =
            static_cast<std::uint32_t>((text_.at(0) - '0') * 100 + (text_.at(1) - '0') * 10 + (text_.at(2) - '0'));
        if (!isChannelNumber(static_cast<int>(channel))) {
            fail(operation(), " Tag '%s' channel address exceeds '%d'", s, kLastChannel);
            return false;
        }
        if (!channelDefined(channel)) {
            fail(operation(), " Tag '%s' channel '%d' not defined in init file", s, static_cast<int>(channel));
            return false;
        }
    } else {
        const std::optional<std::uint32_t> read = readUnsignedField(text_.view(), 0, 3);
        if (!read) {
            fail(operation(), " Tag '%s' invalid station address", s);
            return false;
        }
        channel = *read;
        if (!isChannelNumber(static_cast<int>(channel))) {
            fail(operation(), " Tag '%s' station address exceeds '%d'", s, kLastChannel);
            return false;
        }
        if (!channelDefined(channel)) {
            fail(operation(), " Tag '%s' station '%d' not defined via init file", s, static_cast<int>(channel));
            return false;
        }
    }
    tag_.channel = static_cast<std::int32_t>(channel);
    return true;
}

bool Parser::parse() {
    const char *s = text_.c_str();
    if (text_.cut) {
        // Every valid address is far shorter; a longer one is refused before anything is read.
        fail(operation(), " Tag '%s' address longer than %d chars", s, static_cast<int>(kTagTextLength));
        return false;
    }
    // Defaults for the forms that do not set these themselves: bit number -1 means a whole
    // element, and 32 is the width unless fitResource lowers it. The element address is left to
    // the branches that have one.
    tag_.channel = 0;
    tag_.kind = 0;
    tag_.valueWidth = 32;
    tag_.bitNumber = -1;
    if (!parseChannel()) {
        return false;
    }

    // Special and modem tags have to branch off before the number is read, since words follow
    // their letters instead of an element number. The kind stored here is provisional for them;
    // their own steps replace it with one that includes the sub-letter.
    const char letter = text_.at(channelLength_);
    tag_.kind = kindOf(letter);
    if (letter == kSpecialLetter) {
        return parseSpecial();
    }
    if (letter == kModemLetter) {
        return parseModem();
    }

    const std::optional<std::uint32_t> element = readUnsignedField(text_.view(), channelLength_ + 1, digits_);
    if (!element) {
        fail(operation(), " Tag '%s' illegal gate address (%s)", s, digits_ == 5 ? "zzzzz" : "zzzz");
        return false;
    }
    // Only the low 16 bits are kept, so a block number fits the upper half that parseBlockOffset
    // shifts it into.
    tag_.address = static_cast<std::int32_t>(*element & 0xFFFFu);
    // A bit form goes around parsePlain and with it the data type table there; parseBit applies
    // its own type test instead.
    if (isBitForm(letter)) {
        if (!parseBit()) {
            return false;
        }
    } else if (!parsePlain(letter)) {
        return false;
    }
    // Both forms of a data block end here, because the offset follows the block number whether or
    // not a bit number comes after it.
    return letter == 'B' ? parseBlockOffset() : true;
}

// A word with a bit number: two more digits after the address, or after a data block's offset.
bool Parser::isBitForm(char letter) const {
    // Length alone decides. With A = 8, "001R001205" has 10 characters and is register 12, bit 5;
    // "001B00020001005" has 15 and is block 2, offset 10, bit 5.
    switch (letter) {
    case 'R':
    case 'C':
    case 'T':
    case 'D': return text_.length == plainLength_ + 2;
    case 'B': return text_.length == plainLength_ + 7;
    default: return false;
    }
}

// A whole element of any resource. The host's checks and the resource's own each log every
// fault they find; the first line says what is wrong, the others may follow.
bool Parser::parsePlain(char letter) {
    // Letters unknown to the grammar arrive here too, as isBitForm answers false for them, but
    // only if a readable number followed the letter.
    if (address::kPlainLetters.find(letter) == std::string_view::npos) {
        fail(operation(), host() ? " Tag '%s' invaild memory type" : " Tag '%s' invaild memory. type", text_.c_str());
        return false;
    }
    // Two variables instead of one joined condition, since && would skip fitResource after a
    // failed check, and with it the width and channel it stores.
    const bool checked = !host() || checkLengthAndType(letter);
    const bool fits = fitResource(letter);
    return checked && fits;
}

bool Parser::checkLengthAndType(char letter) {
    const char *s = text_.c_str();
    const bool wordWithBit = letter == 'R' || letter == 'C' || letter == 'T' || letter == 'D';
    // The bit forms have already branched off, so the limit is that of the plain form, while the
    // line names the longest form the letter allows. With A = 8 a register address of 9 characters
    // is refused, and the line says 10.
    const std::size_t limit = letter == 'B' ? plainLength_ + 5 : plainLength_;
    const std::size_t longest = letter == 'B' ? plainLength_ + 7 : wordWithBit ? plainLength_ + 2 : plainLength_;
    if (letter != 'Z' && text_.length > limit) {
        fail(operation(), " Tag '%s' address should be =< %d chars long", s, static_cast<int>(longest));
        return false;
    }
    // Clock and status tags keep their type test even inside a block. Modem tags never get here;
    // parseModem tests their type itself.
    if (forBlock_ && letter != 'K' && letter != 'S') {
        return true; // a block's data type is checked by the block
    }
    const char *required = requiredType(letter);
    if (required != nullptr) {
        fail(operation(), " Tag '%s' must be '%s'", s, required);
        return false;
    }
    return true;
}

// The data type the resource needs, named as the refusal names it; null when the tag has it.
const char *Parser::requiredType(char letter) const {
    // Either 32-bit type satisfies the letters that use this, although the refusal names just one
    // of them: signed for D and Z, unsigned for C, T and B.
    const bool anyWord = dataType_ == KDX_TYPE_SIGNED32 || dataType_ == KDX_TYPE_UNSIGNED32;
    switch (letter) {
    case 'I':
    case 'O':
    case 'F': return dataType_ == KDX_TYPE_DIGITAL ? nullptr : "digital";
    case 'R': return dataType_ == KDX_TYPE_SIGNED32 ? nullptr : "32-bit signed";
    case 'E': return dataType_ == KDX_TYPE_FLOAT ? nullptr : "float";
    case 'D':
    case 'Z': return anyWord ? nullptr : "32-bit signed";
    case 'C':
    case 'T':
    case 'B': return anyWord ? nullptr : "32-bit unsigned";
    case 'K':
    case 'S': return dataType_ <= 2 ? nullptr : "16-bit unsigned";
    default: return nullptr;
    }
}

// The resource's own range and the width of its values.
bool Parser::fitResource(char letter) {
    const char *s = text_.c_str();
    const auto address = static_cast<std::uint32_t>(tag_.address);
    // Letters without a case here have no range of their own and keep the width of 32 set by
    // parse().
    switch (letter) {
    case 'K':
        tag_.valueWidth = 16;
        if (address > kLastClockField) {
            fail(operation(), " Tag '%s' index of time gate must be <= 7", s);
            return false;
        }
        return true;
    case 'S':
        if (address > kLastCpu) {
            fail(operation(), " Tag '%s' CPU no. status tag address must be <= %d", s, static_cast<int>(kLastCpu));
            return false;
        }
        // Replaces the channel from the text, which parseChannel has still required to be defined.
        // Code that needs the channel of a status tag has to read it from the address again.
        tag_.channel = kStatusTagChannel;
        tag_.valueWidth = 16;
        return true;
    case 'I':
    case 'O':
    case 'F': tag_.valueWidth = 16; return true;
    default: return true;
    }
}

bool Parser::parseBlockOffset() {
    const char *s = text_.c_str();
    const std::size_t length = text_.length;
    // With A = 8 these are 13 and 15 characters. For the host, checkLengthAndType has already
    // refused longer plain forms, so what is left to refuse here is an address that is too short.
    if (length != plainLength_ + 5 && length != plainLength_ + 7) {
        if (!host()) {
            return true; // the browser accepts a data block of any other length unread
        }
        fail(operation(), " Tag '%s' address should be %d or %d chars long", s, static_cast<int>(plainLength_ + 5),
             static_cast<int>(plainLength_ + 7));
        return false;
    }
    const std::optional<std::uint32_t> read = readUnsignedField(text_.view(), plainLength_, kOffsetDigits);
    if (!read) {
        fail(operation(), " Tag '%s' illegal DB dword offset", s);
        return false;
    }
    const std::uint32_t offset = *read & 0xFFFFu;
    // Must be read before the combined value overwrites tag_.address; the block number also
    // decides which offset limit applies.
    const auto block = static_cast<std::uint32_t>(tag_.address);
    if (offset > (block <= kLastSmallBlock ? kSmallBlockLastOffset : kLargeBlockLastOffset)) {
        fail(operation(), " Tag '%s' DB dword offset out of range", s);
        return false;
    }
    // Block in the upper half, offset in the lower: block 2 with offset 10 gives 0x0002000A. Block
    // numbers from 32768 up set the sign bit, so the halves have to be taken from the bits, not
    // from the signed value.
    tag_.address = static_cast<std::int32_t>(block << 16 | offset);
    return true;
}

// Depends only on the last two characters, the data type and the mode, not on the channel or on
// earlier steps, which is why the entry points can run it alone.
bool Parser::parseBit() {
    const char *s = text_.c_str();
    // A single bit has to be a digital tag, except in a block. The browser has no data type to
    // test.
    if (host() && dataType_ != KDX_TYPE_DIGITAL && !forBlock_) {
        fail(bitOperation(), " Tag '%s' type must be 'digital'", s);
        return false;
    }
    const std::size_t length = text_.length;
    // The bit number is located from the end, so the same code serves registers and data blocks. A
    // text shorter than two characters is read from its start, which avoids wrapping the unsigned
    // subtraction.
    const std::optional<std::int32_t> read = readNumberField(text_.view(), length >= 2 ? length - 2 : 0, kBitDigits);
    // Held as a 16-bit unsigned value: a negative number lands far above 31.
    const auto bit = static_cast<std::uint16_t>(read.value_or(0));
    // An unreadable number is reported as 0 in the line, because value_or has supplied that value.
    if (!read || bit > kLastBit) {
        fail(bitOperation(), " Tag '%s' Invalid bit number (%d)", s, static_cast<int>(bit));
        return false;
    }
    tag_.bitNumber = bit;
    return true;
}

bool Parser::parseSpecial() {
    const char *s = text_.c_str();
    tag_.valueWidth = 32;
    const char subLetter = text_.at(channelLength_ + 1);
    switch (subLetter) {
    case address::kClockSyncSub:
        tag_.kind = kindOf(kSpecialLetter, address::kClockSyncSub);
        // The comparison covers everything from the special letter to the end, so extra characters
        // after the word are refused.
        if (text_.tail(channelLength_) != address::kClockSyncWord) {
            fail(operation(), " illegal clock sync Tag '%s'", s);
            return false;
        }
        return true;
    case address::kTimeStampReadSub:
    case address::kTimeStampStatusSub:
        tag_.kind = kindOf(kSpecialLetter, subLetter);
        // The time-stamp buffer's data block; only tested here, read again from the text later.
        if (!readNumberField(text_.view(), channelLength_ + 2, digits_)) {
            fail(operation(), " Tag '%s' illegal DB number in time-stamp", s);
            return false;
        }
        return true;
    default: fail(operation(), " illegal time-stamp tag '%s'", s); return false;
    }
}

bool Parser::parseModem() {
    const char *s = text_.c_str();
    const auto channel = static_cast<std::uint32_t>(tag_.channel);
    // The context can be used without a null test because parseChannel has succeeded, which takes
    // a context and a defined channel. This step must therefore not run before it.
    if (host() && context_->channels[channel].setup.useModem == 0) {
        fail(operation(), ", Channel%03d is not defined as Olan Modem", static_cast<int>(channel));
        return false;
    }
    // A modem tag has no element number, so its address field repeats the channel.
    tag_.address = tag_.channel;
    // Not relaxed for blocks, unlike the type tests of most other letters.
    if (host() && dataType_ != KDX_TYPE_UNSIGNED16) {
        fail(operation(), " tag '%s' must be defined as 'Unsigned16'", s);
        return false;
    }
    constexpr std::string_view kTimeStamp = address::kTimeStamp.text;
    const std::string_view rest = text_.tail(channelLength_ + 1);
    char subLetter = '\0';
    for (const address::ModemWord &keyword : address::kModemWords) {
        // The whole rest must match. The text is in upper case by now, so a keyword with a
        // lower-case letter in the table could never be found.
        if (rest == keyword.text) {
            subLetter = keyword.subLetter;
        }
    }
    // Tried only when no whole word matched, so a table entry that begins with the same text takes
    // precedence.
    if (subLetter == '\0' && rest.starts_with(kTimeStamp)) {
        const std::optional<std::uint32_t> buffer =
            readUnsignedField(text_.view(), channelLength_ + 1 + kTimeStamp.size(), digits_);
        if (!buffer) {
            fail(operation(), " tag '%s' no data buffer no. after TIMESTAMP", s);
            return false;
        }
        // The buffer number is only tested here and is not stored in the tag.
        if (*buffer > kLastTimeStampBuffer) {
            fail(operation(), " tag '%s' TIMESTAMP buffer number out of range", s);
            return false;
        }
        subLetter = address::kTimeStamp.subLetter;
    }
    // The zero character stands for "nothing matched", so no keyword may use it as its sub-letter.
    if (subLetter == '\0') {
        fail(operation(), " illegal modem command tag '%s' d ", s);
        return false;
    }
    tag_.kind = kindOf(kModemLetter, subLetter);
    return true;
}

// Keeps the low 16 bits, for example 0x10003 prints as 3. Used for the log prefix only.
int printedNumber(const CTvxDrv &driver) { return static_cast<int>(driver.driverNumber & 0xFFFFu); }

} // namespace

// Needs communication switched on, a started driver and a live context. If one is lacking, the
// address is refused before the grammar runs and record.tag stays untouched.
std::uint16_t ParseAddress(CTvxDrv &driver, KdxAddressRecord &record, bool forBlock) {
    const DriverContext *context = nullptr;
    if (driver.comOn != 0 && driver.started == 1) {
        context = liveContext(driver);
    }
    if (context == nullptr) {
        kernel::log(kernel::kLevelNormal,
                    "KDXLMR: BlockParse() Driver loaded for 'no communication' (or file KDXLMRxx.INT not loaded)");
        return kHostRefused;
    }
    Parser parser(Mode::Host, printedNumber(driver), context, driver.singleReferenceChar != 0,
                  driver.longAddressing != 0, record.addressText, record.tag, record.dataType, forBlock);
    return parser.parse() ? kHostOk : kHostRefused;
}

// Passes no context and makes no start test, which works because parseBit looks at no channel. On
// success only the bit number in record.tag changes.
std::uint16_t ParseBitNoField(CTvxDrv &driver, KdxAddressRecord &record, bool forBlock) {
    Parser parser(Mode::Host, printedNumber(driver), nullptr, driver.singleReferenceChar != 0,
                  driver.longAddressing != 0, record.addressText, record.tag, record.dataType, forBlock);
    return parser.parseBit() ? kHostOk : kHostRefused;
}

// The data type of 0 is a filler: each test that reads it is limited to the host's mode. The
// result is the return value alone, as the scratch tag is dropped.
bool ParseAddressForBrowseAddr(const CTvxDrv &driver, const char *addressText) {
    TagAddress scratch{};
    Parser parser(Mode::Browse, printedNumber(driver), driver.context, driver.singleReferenceChar != 0,
                  driver.longAddressing != 0, addressText, scratch, 0, false);
    return parser.parse();
}

// Runs the bit step on its own, so an address with an unknown channel or letter still passes if
// its last two characters form a valid bit number.
bool ParseBitNoFieldForBrowseAddr(const CTvxDrv &driver, const char *addressText) {
    TagAddress scratch{};
    Parser parser(Mode::Browse, printedNumber(driver), driver.context, driver.singleReferenceChar != 0,
                  driver.longAddressing != 0, addressText, scratch, 0, false);
    return parser.parseBit();
}

} // namespace kdx
