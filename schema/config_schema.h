// The driver configuration file ".\KDXLMRnn.INT", defined once for every program that reads or
// writes it (the driver, the address browser, the configurator): sections, keys, the value
// names with their codes, the driver's defaults and fallbacks, buffer sizes and the order in
// which the configurator writes a channel section.
//
// Reading conventions: every key is read with the default text "FAIL", so a key whose value is
// "FAIL" counts as absent; numbers are decimal (leading blanks, a sign, digits; the first other
// character ends them; no digit gives 0) stored in the field's width; texts longer than their
// field are cut to it. Key names compare exactly, case included, and so do values.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "schema/channel_record.h"
#include "schema/status_table.h"

namespace kdx::config {

// ---- the file -------------------------------------------------------------------------------

// Relative to the process's current directory; formatted with the driver number.
inline constexpr char kFileNameFormat[] = ".\\KDXLMR%02d.INT";
inline constexpr std::size_t kFileNameSize = 32;
// The file name of a driver number (its low 16 bits), in the form above.
std::string fileName(std::uint32_t driverNumber);

// The default text every read passes: a value equal to it counts as absent.
inline constexpr char kFail[] = "FAIL";

// Buffer sizes of the readers, terminators included.
inline constexpr std::size_t kGeneralValueSize = 1000;
inline constexpr std::size_t kLibraryDirectoryValueSize = 260; // at most 259 characters kept
inline constexpr std::size_t kKeyListSize = 1000;              // names of one channel section
inline constexpr std::size_t kChannelValueSize = 300;
inline constexpr std::size_t kTextFieldSize = 64; // the setup block's texts
inline constexpr std::size_t kConfiguratorCommentLength = 80;

// ---- sections -------------------------------------------------------------------------------

inline constexpr char kGeneralSection[] = "General";
inline constexpr char kErrorsSection[] = "Errors";        // the configurator's, never read by the driver
inline constexpr char kChannelSectionFormat[] = "Ch%03d"; // channels 0 to 255
std::string channelSectionName(int channel);
// The channel whose section name this is (compared as the profile reader compares section
// names, without regard to case), or -1.
int channelOfSectionName(std::string_view name);

// ---- keys of "General", in the order the configurator writes them ------------------------

struct GeneralKey {
    std::string_view name;
    std::string_view onValue; // the value that switches the option on; empty: a free text
    bool readByDriver;
};

inline constexpr GeneralKey kAddressKey{"ADDRESS", "CHAR", true};
inline constexpr GeneralKey kLongAddressingKey{"ENABLE_LONG_ADDRESSING", "YES", true};
inline constexpr GeneralKey kLibraryDirectoryKey{"VEKT", "", true};
inline constexpr GeneralKey kErrorsHandlingKey{"ENABLE_ERRORS_HANDLING", "YES", false};
inline constexpr std::array<GeneralKey, 4> kGeneralKeys{kAddressKey, kLongAddressingKey, kLibraryDirectoryKey,
                                                        kErrorsHandlingKey};

// ---- the error classes of section "Errors" -------------------------------------------------

struct ErrorClassName {
    std::string_view name;
    std::int32_t code;
};
inline constexpr std::array<ErrorClassName, 3> kErrorClassNames{
    {{"NO_ERROR", status::NO_ERROR}, {"TEMP_ERROR", status::TEMP_ERROR}, {"RECOVERY_ERROR", status::RECOVERY_ERROR}}};

// The characters a channel may use as its reference, in the order new channels take them.
inline constexpr std::string_view kReferenceCharacters = "0123456789abcdefghijklmnopqrstuwxyzABCDEFGHIJKLMNOPQRSTUWXYZ";

// The channel a reference character names, given each channel's reference (zero for a channel
// that is not defined or has none): the lowest whose reference is exactly c; when none has it,
// the lowest whose reference is c in the other case; -1 when none. The configurator's reference
// set holds 'a' and 'A' as two references, so the exact character wins; the other case only
// serves files whose tags were written in it.
template <typename ReferenceOf>
int findChannelByReference(char c, int channelCount, ReferenceOf referenceOf) {
    if (c == '\0') {
        return -1;
    }
    const auto u = static_cast<unsigned char>(c);
    const char otherCase = static_cast<char>(u >= 'a' && u <= 'z'   ? u - 'a' + 'A'
                                             : u >= 'A' && u <= 'Z' ? u - 'A' + 'a'
                                                                    : u);
    int otherCaseChannel = -1;
    for (int channel = 0; channel < channelCount; ++channel) {
        const char reference = referenceOf(channel);
        if (reference == c) {
            return channel;
        }
        if (otherCaseChannel == -1 && otherCase != c && reference == otherCase) {
            otherCaseChannel = channel;
        }
    }
    return otherCaseChannel;
}

// ---- keys of a channel section --------------------------------------------------------------

// The configurator's first key of a section, with an empty value; readers ignore it.
inline constexpr std::string_view kSeparatorKey = "****************************************";

enum class KeyKind : std::uint8_t {
    Separator,   // no field
    Text,        // a zero-terminated text, cut to the field
    Reference,   // the first character of the value (zero for an empty value)
    Decimal,     // a decimal number in the field's width
    Enumeration, // one of the key's value names
    IpAddress,   // four numbers separated by dots, the first in the most significant byte
};

enum class Width : std::uint8_t { None, Char, Signed16, Unsigned16, Signed32, Unsigned32 };

// What a reader does with a value that is not accepted.
enum class Unaccepted : std::uint8_t {
    Never,     // every value is accepted
    Keep,      // the field keeps its value; the refusal line names the value
    Fallback,  // the field takes the fallback code; the refusal line names the value
    Otherwise, // the field takes the fallback code as though its name had been read
};

// How the configurator writes a field.
enum class WriteForm : std::uint8_t {
    Empty,         // the separator: an empty value
    Text,          // the text
    Reference,     // the character as a one-character text, empty for the zero character
    Signed,        // signed decimal
    Unsigned,      // unsigned decimal
    Flag,          // "1" when non-zero, else "0"
    Name,          // the value's name; nothing is written for a code without one
    NameOtherwise, // the value's name, else the name of the configurator's fallback code
    Dotted,        // a.b.c.d, the most significant byte first
    NotWritten,    // a key only the readers know
};

// When the driver logs the key's line after a decimal value was applied.
enum class LineWhen : std::uint8_t { Always, NonZero };

// Which rules apply a value: the driver's (also the address browser's) or the configurator's.
enum class Reader : std::uint8_t { Driver, Configurator };

struct ValueName {
    std::string_view name;
    std::int32_t code;
    const char *line; // the driver's log line when the value is set (argument: driver number)
};

struct ChannelKey {
    std::string_view name;
    KeyKind kind;
    std::size_t offset = 0; // of the field within ChannelRecord
    Width width = Width::None;
    std::size_t size = 0; // text fields: bytes, terminator included
    // SetChannelDefaults writes defaultCode (numbers) or defaultText (texts) when set. Of two
    // keys that share a field only one carries the default.
    bool hasDefault = false;
    std::int32_t defaultCode = 0;
    const char *defaultText = "";
    std::span<const ValueName> values{};
    Unaccepted driverUnaccepted = Unaccepted::Never;
    std::int32_t driverFallback = 0;
    Unaccepted configuratorUnaccepted = Unaccepted::Never;
    std::int32_t configuratorFallback = 0;
    // The driver's line once the key is applied. Texts, decimals and addresses: arguments
    // driver number and the value as read. References: driver number, the character and the
    // channel number. Enumerations log their value's line instead. Null: no line.
    const char *line = nullptr;
    LineWhen lineWhen = LineWhen::Always;
    const char *refusedLine = nullptr; // arguments: driver number, the value as read
    WriteForm writeForm = WriteForm::NotWritten;
    bool configuratorReads = true;
    std::size_t configuratorSize = 0; // texts: the configurator's limit when smaller than size
};

#define KDX_SETUP_FIELD(member) (offsetof(::kdx::ChannelRecord, setup) + offsetof(TmxChannelSetup, member))
#define KDX_RECORD_FIELD(member) offsetof(::kdx::ChannelRecord, member)

inline constexpr ValueName kPortNames[] = {
    {"TMX_COM", 0, "KDXLMR%02d: Channel is set up for Serial communication"},
    {"TMX_TAPI", 1, "KDXLMR%02d: Channel is set up for TAPI Modem communication"},
    {"TMX_RAS", 2, "KDXLMR%02d: Channel is set up for RAS+TCP/IP Modem communication"},
    {"TMX_PC104", 3, "KDXLMR%02d: Channel is set up for Dual-port RAM for PC/104 communication"},
    {"TMX_DOVO", 4, "KDXLMR%02d: Channel is set up for OBSOLETE DOVO TCP/IP communication"},
    {"TMX_SOCKET", 5, "KDXLMR%02d: Channel is set up for TCP/IP (Socket) communication"},
    {"TMX_OLAN_USB", 6, "KDXLMR%02d: Channel is set up for Olan over USB"},
    {"TMX_PROFI_OLAN", 7, "KDXLMR%02d: Channel is set up for Profi-Onet communication"},
};
inline constexpr ValueName kOlanModeNames[] = {
    {"TMX_PARITY", 0, "KDXLMR%02d: OLAN mode TMX_PARITY will be used"},
    {"TMX_BREAK", 1, "KDXLMR%02d: OLAN mode TMX_BREAK will be used"},
    {"TMX_DATA", 2, "KDXLMR%02d: OLAN mode TMX_DATA will be used"},
};
inline constexpr ValueName kProtocolNames[] = {
    {"TMX_R410", 0, "KDXLMR%02d: TMX_R410 Protocol will be used"},
    {"TMX_OLAN", 1, "KDXLMR%02d: TMX_OLAN Protocol will be used"},
};
inline constexpr ValueName kModeToTryNames[] = {
    {"TMX_MODEDATA", 1, "KDXLMR%02d: Will try TMX_MODEDATA for connection"},
    {"TMX_MODEBREAK", 2, "KDXLMR%02d: Will try TMX_MODEBREAK for connection"},
    {"TMX_MODEPARITY", 4, "KDXLMR%02d: Will try TMX_MODEPARITY for connection"},
};
inline constexpr ValueName kModemSampleNames[] = {
    {"ALWAYS", 4, "KDXLMR%02d: ModemSample is set to ALWAYS"},
    {"IN_MONITOR", 8, "KDXLMR%02d: ModemSample is set to IN_MONITOR"},
};
inline constexpr ValueName kModemClockSyncNames[] = {
    {"ALWAYS", 3, "KDXLMR%02d: ModemClockSync is set to ALWAYS"},
    {"TIMESTAMP", 2, "KDXLMR%02d: ModemClockSync is set to TIMESTAMP"},
    {"NEVER", 1, "KDXLMR%02d: ModemClockSync is set to NEVER"},
};
inline constexpr ValueName kModemIncomingCallSampleNames[] = {
    {"YES", 1, "KDXLMR%02d: ModemIncomingCallSample is set to YES"},
    {"NO", 0, "KDXLMR%02d: ModemIncomingCallSample is set to NO"},
};
inline constexpr ValueName kChannelTypeNames[] = {
    {"CHANNEL_PGU", 1, "KDXLMR%02d: Chanel type is set to CHANNEL_PGU"},
    {"CHANNEL_OLAN", 2, "KDXLMR%02d: Chanel type is set to CHANNEL_OLAN"},
    {"CHANNEL_PC104", 3, "KDXLMR%02d: Chanel type is set to CHANNEL_PC104"},
    {"CHANNEL_DOVO", 4, "KDXLMR%02d: Chanel type is set to CHANNEL_DOVO"},
    {"CHANNEL_OLAN_MODEM", 5, "KDXLMR%02d: Chanel type is set to CHANNEL_OLAN_MODEM"},
    {"CHANNEL_SOCKET", 6, "KDXLMR%02d: Chanel type is set to CHANNEL_SOCKET"},
    {"CHANNEL_OLAN_USB", 7, "KDXLMR%02d: Chanel type is set to CHANNEL_OLAN_USB"},
    {"CHANNEL_PROFI_OLAN", 8, "KDXLMR%02d: Chanel type is set to CHANNEL_PROFI_OLAN"},
};

namespace detail {
constexpr ChannelKey decimal(std::string_view name, std::size_t offset, Width width, std::int32_t defaultCode,
                             const char *line, WriteForm form = WriteForm::Signed, LineWhen when = LineWhen::Always) {
    return ChannelKey{.name = name,
                      .kind = KeyKind::Decimal,
                      .offset = offset,
                      .width = width,
                      .hasDefault = true,
                      .defaultCode = defaultCode,
                      .line = line,
                      .lineWhen = when,
                      .writeForm = form};
}
constexpr ChannelKey flag(std::string_view name, std::size_t offset, const char *line) {
    return decimal(name, offset, Width::Signed32, 0, line, WriteForm::Signed, LineWhen::NonZero);
}
constexpr ChannelKey text(std::string_view name, std::size_t offset, const char *defaultText, const char *line) {
    return ChannelKey{.name = name,
                      .kind = KeyKind::Text,
                      .offset = offset,
                      .size = kTextFieldSize,
                      .hasDefault = true,
                      .defaultText = defaultText,
                      .line = line,
                      .writeForm = WriteForm::Text};
}
constexpr ChannelKey enumeration(std::string_view name, std::size_t offset, Width width, std::int32_t defaultCode,
                                 std::span<const ValueName> values, Unaccepted driver, std::int32_t driverFallback,
                                 Unaccepted configurator, std::int32_t configuratorFallback, const char *refusedLine,
                                 WriteForm form) {
    return ChannelKey{.name = name,
                      .kind = KeyKind::Enumeration,
                      .offset = offset,
                      .width = width,
                      .hasDefault = true,
                      .defaultCode = defaultCode,
                      .values = values,
                      .driverUnaccepted = driver,
                      .driverFallback = driverFallback,
                      .configuratorUnaccepted = configurator,
                      .configuratorFallback = configuratorFallback,
                      .refusedLine = refusedLine,
                      .writeForm = form};
}
constexpr ChannelKey modemWord(std::string_view name, std::size_t offset, std::int32_t otherwise,
                               std::span<const ValueName> values) {
    return enumeration(name, offset, Width::Unsigned16, otherwise, values, Unaccepted::Otherwise, otherwise,
                       Unaccepted::Otherwise, otherwise, nullptr, WriteForm::NameOtherwise);
}
constexpr ChannelKey ipAddress(std::string_view name, bool hasDefault, WriteForm form) {
    return ChannelKey{.name = name,
                      .kind = KeyKind::IpAddress,
                      .offset = KDX_SETUP_FIELD(ipAddress),
                      .width = Width::Unsigned32,
                      .hasDefault = hasDefault,
                      .defaultCode = 0,
                      .line = "KDXLMR%02d: IpAddress is set to %s",
                      .refusedLine = "KDXLMR%02d: Invalid IP address '%s' entered",
                      .writeForm = form};
}
} // namespace detail

// Every key of a channel section: first the 41 the configurator writes, in its order, then the
// keys only the readers know.
inline constexpr std::size_t kConfiguratorKeyCount = 41;
inline constexpr std::array<ChannelKey, 44> kChannelKeys{
    ChannelKey{.name = kSeparatorKey, .kind = KeyKind::Separator, .writeForm = WriteForm::Empty},
    ChannelKey{.name = "Comment",
               .kind = KeyKind::Text,
               .offset = KDX_RECORD_FIELD(comment),
               .size = kCommentSize,
               .line = "KDXLMR%02d: Channel commented as: %s",
               .writeForm = WriteForm::Text,
               .configuratorSize = kConfiguratorCommentLength + 1},
    ChannelKey{.name = "Ref",
               .kind = KeyKind::Reference,
               .offset = KDX_RECORD_FIELD(referenceChar),
               .width = Width::Char,
               .line = "KDXLMR%02d: '%c' will be used as reference character for channel %03d",
               .writeForm = WriteForm::Reference},
    detail::enumeration("Port", KDX_SETUP_FIELD(port), Width::Unsigned16, TMX_COM, kPortNames, Unaccepted::Keep, 0,
                        Unaccepted::Keep, 0, "KDXLMR%02d: Invalid communication settings (%s) Serial comms wil be used",
                        WriteForm::Name),
    detail::decimal("Device", KDX_SETUP_FIELD(device), Width::Signed16, 1, "KDXLMR%02d: Port number is set to %s"),
    detail::decimal("PguMode", KDX_SETUP_FIELD(pguMode), Width::Signed32, 0,
                    "KDXLMR%02d: PGU Mode (OLAN/R410) will be used", WriteForm::Flag, LineWhen::NonZero),
    detail::enumeration("OlanMode", KDX_SETUP_FIELD(olanMode), Width::Signed32, 2, kOlanModeNames, Unaccepted::Fallback,
                        2, Unaccepted::Fallback, 2, "KDXLMR%02d: INVALID OLAN mode setting (%s) TMX_DATA will be used",
                        WriteForm::Name),
    detail::enumeration("Protocol", KDX_SETUP_FIELD(protocol), Width::Signed32, 1, kProtocolNames, Unaccepted::Fallback,
                        1, Unaccepted::Fallback, 0, "KDXLMR%02d: INVALID Prototol setting (%s). TMX_OLAN will be used",
                        WriteForm::Name),
    detail::decimal("BaudRate", KDX_SETUP_FIELD(baudRate), Width::Signed32, 19200,
                    "KDXLMR%02d: Baud rate is set to %s"),
    detail::decimal("TsDelay", KDX_SETUP_FIELD(tsDelay), Width::Signed32, 0, "KDXLMR%02d: TsDelay is set to %s"),
    detail::decimal("TnDelay", KDX_SETUP_FIELD(tnDelay), Width::Signed32, 1, "KDXLMR%02d: TnDelay is set to %s"),
    detail::decimal("Timeout", KDX_SETUP_FIELD(timeout), Width::Signed32, 200, "KDXLMR%02d: Timeout is set to %s"),
    detail::decimal("BreakLen", KDX_SETUP_FIELD(breakLen), Width::Signed32, 4, "KDXLMR%02d: Break Len is set to %s"),
    detail::decimal("UartFifoLen", KDX_SETUP_FIELD(uartFifoLen), Width::Signed32, 0,
                    "KDXLMR%02d: UART Fifo Len is set to %s"),
    detail::flag("DontClose", KDX_SETUP_FIELD(dontClose), "KDXLMR%02d: Don't Close is ON"),
    detail::text("Channel", KDX_SETUP_FIELD(channel), "Olan", "KDXLMR%02d: Channel name is set to '%s'"),
    detail::text("Section", KDX_SETUP_FIELD(section), "", "KDXLMR%02d: Section name is set to '%s'"),
    detail::enumeration("ModeToTry", KDX_SETUP_FIELD(modeToTry), Width::Signed32, 1, kModeToTryNames,
                        Unaccepted::Fallback, 1, Unaccepted::Fallback, 1,
                        "KDXLMR%02d: Invalid MODE TO TRY setting (%s) TMX_MODEDATA will be used", WriteForm::Name),
    detail::decimal("Cpu", KDX_SETUP_FIELD(cpu), Width::Signed32, 0, "KDXLMR%02d: CPU number is set to %s"),
    detail::decimal("OlanStation", KDX_SETUP_FIELD(olanStation), Width::Unsigned16, 1,
                    "KDXLMR%02d: OlanStation number is set to %s", WriteForm::Unsigned),
    detail::decimal("FdlStation", KDX_SETUP_FIELD(fdlStation), Width::Unsigned16, 1,
                    "KDXLMR%02d: FdlStation number is set to %s", WriteForm::Unsigned),
    detail::flag("AutoStation", KDX_SETUP_FIELD(autoStation), "KDXLMR%02d: AutoStation is ON"),
    detail::decimal("Retry", KDX_SETUP_FIELD(retry), Width::Signed32, 3, "KDXLMR%02d: No of retries is set to %s"),
    detail::text("DeviceName", KDX_SETUP_FIELD(deviceName), "", "KDXLMR%02d: DeviceName is set to '%s'"),
    detail::flag("UseModem", KDX_SETUP_FIELD(useModem), "KDXLMR%02d: Channel is set up for modem connection"),
    detail::flag("AutoAnswer", KDX_SETUP_FIELD(autoAnswer), "KDXLMR%02d: Auto Answer is ON"),
    detail::text("PhoneNumber", KDX_SETUP_FIELD(phoneNumber), "", "KDXLMR%02d: Phone number is set to %s"),
    detail::decimal("CountryCode", KDX_SETUP_FIELD(countryCode), Width::Signed32, 0,
                    "KDXLMR%02d: Country code is set to %s"),
    detail::decimal("AreaCode", KDX_SETUP_FIELD(areaCode), Width::Signed32, 0, "KDXLMR%02d: Area code is set to %s"),
    detail::text("Location", KDX_SETUP_FIELD(location), "", "KDXLMR%02d: Location name set to '%s'"),
    detail::flag("UseDialing", KDX_SETUP_FIELD(useDialing), "KDXLMR%02d: UseDialing is ON"),
    detail::decimal("DialRetry", KDX_SETUP_FIELD(dialRetry), Width::Signed32, 0,
                    "KDXLMR%02d: No of DIAL retries is set to %s"),
    detail::flag("Dovo", KDX_SETUP_FIELD(dovo), "KDXLMR%02d: Dovo is on"),
    detail::ipAddress("IpAddress", true, WriteForm::Dotted),
    detail::decimal("TcpPort", KDX_SETUP_FIELD(tcpPort), Width::Unsigned16, 5050,
                    "KDXLMR%02d: Tcp Port no. is set to %s", WriteForm::Unsigned),
    detail::modemWord("ModemSample", KDX_RECORD_FIELD(modemSample), 8, kModemSampleNames),
    detail::modemWord("ModemClockSync", KDX_RECORD_FIELD(modemClockSync), 1, kModemClockSyncNames),
    detail::modemWord("ModemIncomingCallSample", KDX_RECORD_FIELD(modemIncomingCallSample), 0,
                      kModemIncomingCallSampleNames),
    detail::decimal("SrcSap", KDX_SETUP_FIELD(srcSap), Width::Signed16, 12, "KDXLMR%02d: SrcSap is set to %s"),
    detail::decimal("DstSap", KDX_SETUP_FIELD(dstSap), Width::Signed16, 10, "KDXLMR%02d: DstSap is set to %s"),
    detail::decimal("BDstSap", KDX_SETUP_FIELD(bDstSap), Width::Signed16, 11, "KDXLMR%02d: BDstSap is set to %s"),
    // Known to the readers only.
    ChannelKey{.name = "Station",
               .kind = KeyKind::Decimal,
               .offset = KDX_SETUP_FIELD(olanStation),
               .width = Width::Unsigned16,
               .line = "KDXLMR%02d: OlanStation number is set to %s",
               .writeForm = WriteForm::NotWritten},
    detail::ipAddress("IPAddress", false, WriteForm::NotWritten),
    ChannelKey{.name = "ChannelType",
               .kind = KeyKind::Enumeration,
               .offset = KDX_SETUP_FIELD(channelType),
               .width = Width::Signed32,
               .hasDefault = true,
               .defaultCode = 2,
               .values = kChannelTypeNames,
               .driverUnaccepted = Unaccepted::Fallback,
               .driverFallback = 2,
               .refusedLine = "KDXLMR%02d: Invalid chanel type is set (%s); CHANNEL_OLAN will be used",
               .writeForm = WriteForm::NotWritten,
               .configuratorReads = false},
};

#undef KDX_SETUP_FIELD
#undef KDX_RECORD_FIELD

// The configurator's keys, in the order it writes them.
inline constexpr std::span<const ChannelKey> configuratorKeys() {
    return std::span<const ChannelKey>(kChannelKeys.data(), kConfiguratorKeyCount);
}

// The key of that exact name (case included); null for a name no reader knows.
const ChannelKey *findChannelKey(std::string_view name);
// The value name of a key that matches `value` exactly, or of `code`; null when none.
const ValueName *findValueName(const ChannelKey &key, std::string_view value);
const ValueName *findValueCode(const ChannelKey &key, std::int32_t code);

// A decimal value as the readers take it, as a 32-bit pattern: the caller's field keeps its low
// bits. Overlong numbers wrap.
std::uint32_t parseDecimal(std::string_view value);
// Four numbers separated by dots, each at most 255 in its low 16 bits; the first number in the
// most significant byte. Text after the fourth number is ignored. Empty when refused.
std::optional<std::uint32_t> parseIpAddress(std::string_view value);

// A number field of a record, sign- or zero-extended from its width.
std::int64_t fieldNumber(const ChannelRecord &record, const ChannelKey &key);
void setFieldNumber(ChannelRecord &record, const ChannelKey &key, std::uint32_t value);
// A text field of a record (up to its terminator, never beyond the field).
std::string_view fieldText(const ChannelRecord &record, const ChannelKey &key);
void setFieldText(ChannelRecord &record, const ChannelKey &key, std::string_view value, std::size_t size);

// The outcome of applying one value.
struct Applied {
    enum class Outcome : std::uint8_t { Ignored, Set, Refused } outcome = Outcome::Ignored;
    // The driver's line for the outcome (arguments as documented at ChannelKey); null: none.
    const char *line = nullptr;
};

// Applies a value read from the file to the key's field by the reader's rules. Separators,
// and keys the reader does not read, are ignored.
Applied applyChannelValue(ChannelRecord &record, const ChannelKey &key, std::string_view value, Reader reader);

// The driver's defaults of a channel record: every keyed setup field, the open flag,
// `connected` and bytes 408 to 423, the three modem options; `defined` cleared. The reference
// character, the comment, the handle and the modem state are left alone.
void setChannelDefaults(ChannelRecord &record);

// The value the configurator writes for a key, or nothing when the key is not written for this
// record (a code without a name, a reader-only key).
std::optional<std::string> formatChannelValue(const ChannelRecord &record, const ChannelKey &key);

} // namespace kdx::config
