/*
 * Reads a tag or block from the controller and converts it into the host's layout. DoBlockRead
 * settles the channel, connects it if necessary, and picks a reader by the tag's letter; the
 * readers call the access operations and convert what comes back. The record passes through them
 * all: its tag and count say what to read, and its value buffer takes the result. Readers that
 * convert use a local buffer first, so a failed read stores nothing converted. The result code
 * returns through finish, which logs failures not yet reported.
 */
#include "driver/data/block_read.h"

#include <cstring>

#include "driver/core/channel_connection.h"
#include "driver/core/driver_context.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/remote_handlers.h"
#include "driver/core/tag_text.h"
#include "driver/core/text_channel.h"
#include "driver/data/bcd.h"
#include "driver/data/controller_access.h"
#include "driver/data/value_buffer.h"
#include "schema/address_vocabulary.h"

namespace kdx {
namespace {

using kernel::kLevelNormal;
using kernel::log;

// Replaces the single value by bit `bitNumber` of the first element read.
void deliverBit(const KdxBlockRecord &record) {
    // The shift binds tighter than the mask, so this is (element >> bit) & 1: element 0x24 gives 1
    // for bit 5 and 0 for bit 4. The element must already lie at offset 0, so call this only after
    // a successful read.
    put16(record, kSingleValueOffset, static_cast<std::uint16_t>(get32(record, 0) >> bitOf(record) & 1u));
}

// Answers from the driver's own channel record, without a call to the controller. One sub-letter
// has a readable value; the listed letters and unknown ones are both refused and differ only in
// the log line.
std::uint16_t readModemTag(DriverContext &context, const KdxBlockRecord &record, LazyTagText &text, int channel,
                           char subLetter) {
    const int number = context.driverNumber;
    switch (subLetter) {
    case address::kStatus.subLetter:
        // Modem tags do not pass through readValues and its null test, so the buffer is tested
        // here before the state is stored.
        if (record.values == nullptr) {
            return kHostRefused;
        }
        put16(record, kSingleValueOffset, modemStateOf(context.channels[channel]).load());
        return kHostOk;
    case 'A':
    case 'C':
    case 'D':
    case 'R':
    case 'S':
    case 'T':
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead() Tag '%s' should not be sampled", number, text.c_str());
        return kHostRefused;
    default:
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead(): tag '%s' - invalid modem tag", number, text.c_str());
        return kHostRefused;
    }
}

// Only the time-stamp read tag yields data, and the result of ReadTimeStamps is passed on as it
// is.
std::uint16_t readSpecialTag(CTvxDrv &driver, DriverContext &context, KdxBlockRecord &record, LazyTagText &text,
                             char subLetter) {
    const int number = context.driverNumber;
    switch (subLetter) {
    case address::kTimeStampReadSub: return ReadTimeStamps(driver, record);
    case address::kTimeStampStatusSub:
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead() Error, time-stamps status gate '%s' should not be read", number,
            text.c_str());
        return kHostRefused;
    case address::kClockSyncSub:
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead() Error, time-stamps clock sync gate '%s' should not be read",
            number, text.c_str());
        return kHostRefused;
    default:
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead() Error, unknown time-stamps gate '%s'", number, text.c_str());
        return kHostRefused;
    }
}

// The words of a register, counter, timer, display or data block tag; a bit tag gets its bit.
std::uint16_t readWords(DriverContext &context, KdxBlockRecord &record, char letter) {
    std::uint16_t result = kHostRefused;
    // The host's buffer is handed over directly. Even for a bit tag the whole 32-bit element lands
    // at offset 0 first, so four bytes are needed there although one bit is delivered.
    if (letter == 'B') {
        result = ReadDBItem(context, record, static_cast<std::uint32_t *>(record.values));
    } else if (letter == 'D') {
        result = ReadDisplayRegister(context, record, static_cast<std::int32_t *>(record.values));
    } else {
        result = ReadRTCData(context, record, letter, static_cast<std::int32_t *>(record.values));
    }
    if (result == 0 && isBitTag(record)) {
        deliverBit(record);
    }
    return result;
}

// Registers read as FFP floating point ('E') or BCD ('Z'), delivered converted.
std::uint16_t readConvertedRegisters(DriverContext &context, KdxBlockRecord &record, char letter) {
    const std::uint32_t count = record.count;
    // `work` has kReadWorkElements places and the library fills `count` of them: 1000 is accepted,
    // 1001 is refused before the controller is asked.
    if (count > kReadWorkElements) {
        return kHostRefused;
    }
    std::int32_t work[kReadWorkElements] = {};
    // E and Z are two views of the R registers, so the controller is asked for 'R' whichever
    // letter the tag has.
    const std::uint16_t result = ReadRTCData(context, record, 'R', work);
    if (result != 0) {
        return result;
    }
    for (std::uint32_t k = 0; k < count; ++k) {
        const auto raw = static_cast<std::uint32_t>(work[k]);
        if (letter == 'E') {
            const float value = FFPToIEEE(context, raw);
            std::uint32_t bits = 0;
            // The bit pattern is copied rather than the number converted: 1.0 reaches the host as
            // 0x3F800000.
            std::memcpy(&bits, &value, sizeof bits);
            put32(record, std::size_t{4} * k, bits);
        } else {
            put32(record, std::size_t{4} * k, static_cast<std::uint32_t>(decodeBcd(raw)));
        }
    }
    return kHostOk;
}

// Inputs, outputs and flags: the library's '0'/'1' text, one 16-bit value per bit.
std::uint16_t readBits(DriverContext &context, KdxBlockRecord &record, char letter) {
    const std::uint32_t count = record.count;
    // `text` holds one character per bit plus a terminator, so 3000 bits fit and 3001 are refused.
    if (count > kWorkCharacters) {
        return kHostRefused;
    }
    char text[kWorkCharacters + 1] = {};
    const std::uint16_t result = ReadIOFData(context, record, letter, text);
    if (result != 0) {
        return result;
    }
    text[kWorkCharacters] = '\0';
    // A lone bit goes to the single-value place, while a block is packed two bytes apart, so its
    // element 3 is at offset 6. A character other than '1' counts as 0.
    if (count == 1) {
        put16(record, kSingleValueOffset, text[0] == '1' ? 1 : 0);
    } else {
        for (std::uint32_t k = 0; k < count; ++k) {
            put16(record, std::size_t{2} * k, text[k] == '1' ? 1 : 0);
        }
    }
    return kHostOk;
}

// Fields of the controller clock from the tag's index on.
std::uint16_t readClockFields(DriverContext &context, KdxBlockRecord &record) {
    const std::uint32_t count = record.count;
    ClockRecord clock{};
    // The clock is read whole whatever the tag asks for; index and count choose the fields
    // afterwards.
    const std::uint16_t result = ReadClock(context, record, clock);
    if (result != 0) {
        return result;
    }
    std::uint16_t fields[8];
    static_assert(sizeof fields == sizeof clock);
    // This copy lets the fields be reached by index. The size check above stops the build if
    // ClockRecord is no longer 16 bytes.
    std::memcpy(fields, &clock, sizeof fields);
    // Fields past the eighth do not exist: those elements are delivered as 0.
    const auto field = [&](std::uint64_t index) -> std::uint16_t { return index < 8 ? fields[index] : 0; };
    const auto first = static_cast<std::uint32_t>(record.tag.address);
    if (count == 1) {
        put16(record, kSingleValueOffset, field(first));
    } else {
        for (std::uint32_t k = 0; k < count; ++k) {
            // The sum is 64 bits wide so that a huge first index cannot wrap round to a valid
            // field: 0xFFFFFFFF + 1 stays out of range. With first 6 and count 4 the host gets
            // fields 6 and 7, then 0 and 0.
            put16(record, std::size_t{2} * k, field(std::uint64_t{first} + k));
        }
    }
    return kHostOk;
}

std::uint16_t readCpuStatus(DriverContext &context, KdxBlockRecord &record) {
    std::uint32_t status = 0;
    // ReadStatusRegister works out the channel again from the address text, so no channel is
    // passed to it.
    const std::uint16_t result = ReadStatusRegister(context, record, &status);
    if (result != 0) {
        return result;
    }
    // The status is delivered in two forms: all 32 bits at offset 0 and the low half at the
    // single-value place, which for 0x00012345 is 0x2345.
    put32(record, 0, status);
    put16(record, kSingleValueOffset, static_cast<std::uint16_t>(status & 0xFFFFu));
    return kHostOk;
}

std::uint16_t readValues(DriverContext &context, KdxBlockRecord &record, char letter) {
    // Tested once here for the readers below, which store through record.values without a test of
    // their own.
    if (record.values == nullptr || record.count == 0) {
        return kHostRefused; // nowhere to put a value
    }
    switch (letter) {
    case 'B':
    case 'C':
    case 'T':
    case 'R':
    case 'D': return readWords(context, record, letter);
    case 'E':
    case 'Z': return readConvertedRegisters(context, record, letter);
    case 'I':
    case 'O':
    case 'F': return readBits(context, record, letter);
    case 'K': return readClockFields(context, record);
    case 'S': return readCpuStatus(context, record);
    default: return kHostRefused;
    }
}

// A status tag's TagAddress carries no channel: its address text names it. False after the
// line that says why it names none.
bool statusTagChannel(DriverContext &context, LazyTagText &text, int number, int &channel) {
    // The channel is handed out only for Found. After a false return the caller's variable is
    // unchanged and must not be used as this tag's channel.
    const TextChannelResult named = channelFromText(context, text.get());
    switch (named.outcome) {
    case TextChannel::Found: channel = named.channel; return true;
    case TextChannel::ReferenceNotFound:
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead() failed Tag '%s' Reference char '%c' not found", number,
            text.c_str(), text.get().at(0));
        return false;
    case TextChannel::NotDefined:
        if (context.singleReferenceChar != 0) {
            log(kLevelNormal, "KDXLMR%02d: DoBlockRead() failed Tag '%s' station '%d' not defined via init file",
                number, text.c_str(), named.channel);
        } else {
            log(kLevelNormal, "KDXLMR%02d: DoBlockRead() failed Tag '%s' channel '%d' not defined via init file",
                number, text.c_str(), named.channel);
        }
        return false;
    case TextChannel::InvalidStation:
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead() failed Tag '%s' invalid station address", number, text.c_str());
        return false;
    case TextChannel::StationExceeds:
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead() failed Tag '%s' station address exceeds '%d'", number,
            text.c_str(), kLastChannel);
        return false;
    }
    return false;
}

} // namespace

std::uint16_t DoBlockRead(CTvxDrv &driver, KdxBlockRecord &record) {
    LazyTagText text(record.addressText);
    // Taken from the driver object, not the context, because a refusal is logged even when there
    // is no context.
    const int number = static_cast<int>(driver.driverNumber & 0xFFFFu);
    const auto finish = [&](std::uint16_t result) {
        if (result != 0) {
            log(kLevelNormal, "KDXLMR%02d: DoBlockRead() failed Tag '%s' rc: %d", number, text.c_str(), result);
        }
        return result;
    };
    DriverContext *context = liveContext(driver);
    if (context == nullptr) {
        return finish(kHostRefused);
    }
    const char letter = address::letterOf(record.tag.kind);
    const char subLetter = address::subLetterOf(record.tag.kind);
    int channel = tagChannel(record);

    // This replaces the number from tagChannel, so it has to come before the range test. The
    // reason for a failure is already logged, hence the return without finish.
    if (address::wholeKindOf(record.tag.kind) == address::kindOf('S') &&
        !statusTagChannel(*context, text, number, channel)) {
        return kHostRefused;
    }
    // Must stay ahead of the line that indexes context->channels with this number.
    if (!isChannelNumber(channel)) {
        return finish(kHostRefused); // no channel of the configuration file
    }

    ChannelRecord &channelRecord = context->channels[channel];
    // A modem channel without a connection is not connected here; the read goes on and the
    // reader's result decides.
    if (!isConnected(channelRecord) && channelRecord.setup.useModem == 0) {
        log(kLevelNormal, "KDXLMR%02d: DoBlockRead() Connecting channel %d", number, channel);
        const std::uint16_t connected = ConnectChannel(*context, channel, TMX_CONNECT_ON_DEMAND);
        // The host gets the connect result unchanged, without the line from finish.
        if (connected != kChannelOk) {
            return connected;
        }
    }

    switch (letter) {
    case address::kModemLetter: return finish(readModemTag(*context, record, text, channel, subLetter));
    case address::kSpecialLetter: return finish(readSpecialTag(driver, *context, record, text, subLetter));
    default: return finish(readValues(*context, record, letter));
    }
}

} // namespace kdx
