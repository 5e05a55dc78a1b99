/*
 * Turns the host's values into the form the controller takes and writes them. DoBlockWrite hands
 * modem tags over, refuses status tags, checks and connects the channel, and runs a Writer for the
 * rest. Writer::write first turns away letters that cannot be written, then tests the buffer, then
 * calls the routine for the letter. Where a tag covers only part of what is stored, the routine
 * reads the whole, changes the part and writes the whole back. Results return as an Outcome, so a
 * failure already logged in full is not logged twice.
 */
#include "driver/data/block_write.h"

#include <cstdio>
#include <cstring>

#include "driver/core/channel_connection.h"
#include "driver/core/driver_context.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/remote_handlers.h"
#include "driver/core/tag_text.h"
#include "driver/data/bcd.h"
#include "driver/data/controller_access.h"
#include "driver/data/value_buffer.h"
#include "schema/address_vocabulary.h"

namespace kdx {
namespace {

using kernel::kLevelDetail;
using kernel::kLevelNormal;
using kernel::log;

// What a write came to; `logged` when its failure has been reported in full already.
struct Outcome {
    std::uint16_t result;
    // The default lets `{result}` stand for a failure that DoBlockWrite still has to log.
    bool logged = false;
};

// Returns the element with one bit changed: 0x24 with bit 0 on gives 0x25, with bit 2 off 0x20.
// `bit` must be 0 to 31, since a wider shift of a 32-bit value is undefined.
std::uint32_t withBit(std::uint32_t element, unsigned bit, bool on) {
    return on ? element | (1u << bit) : element & ~(1u << bit);
}

// Carries what one write needs. It keeps references only, so the record, the context and the tag
// text must outlive it; DoBlockWrite uses it as a temporary within one statement.
class Writer {
public:
    Writer(CTvxDrv &driver, DriverContext &context, KdxBlockRecord &record, const TagText &text)
        : driver_(driver), context_(context), record_(record), text_(text), number_(context.driverNumber) {}

    Outcome write(char letter, char subLetter);

private:
    // The result of the failed read is dropped: the host gets kHostRefused whatever the read
    // returned. `logged` is set so that no second line follows.
    Outcome refusedReadBeforeWrite(bool dataBlock) {
        if (dataBlock) {
            log(kLevelNormal, "KDXLMR%02d: DoBlockWrite() failed Tag '%s' ReadBeforeWrite() failed", number_,
                text_.c_str());
        } else {
            log(kLevelNormal, "KDXLMR%02d: DoBlocWrite() failed Tag '%s' ReadBeforeWrite() failed", number_,
                text_.c_str());
        }
        return {kHostRefused, true};
    }
    // Any nonzero value means on, unlike writeBits, where only 1 does.
    bool singleValueOn() const { return get16(record_, kSingleValueOffset) != 0; }

    Outcome writeDataBlock();
    Outcome writeWords(char letter);
    // The host's 32-bit values, each made a register value by `convert`, written to R registers.
    template <typename Convert>
    Outcome writeRegisters(Convert convert);
    Outcome writeFloats();
    Outcome writeBcd();
    Outcome writeBits(char letter);
    Outcome writeClock();

    CTvxDrv &driver_;
    DriverContext &context_;
    KdxBlockRecord &record_;
    const TagText &text_;
    int number_;
};

Outcome Writer::writeDataBlock() {
    if (isBitTag(record_)) {
        // The rest of the element is kept: read it, change the one bit, write it whole.
        KdxBlockRecord element = record_;
        // The count is changed in a copy because `work` has room for one element, and the host's
        // record has to keep its own count.
        element.count = 1;
        std::uint32_t work = 0;
        if (ReadDBItem(context_, element, &work) != 0) {
            return refusedReadBeforeWrite(true);
        }
        // The host's value is fetched before put32 stores anything. The merged element then
        // replaces the start of the host's buffer, because the write below takes its data from
        // there.
        put32(record_, 0, withBit(work, bitOf(record_), singleValueOn()));
    }
    return {WriteDBItem(context_, record_, static_cast<const std::uint32_t *>(record_.values))};
}

Outcome Writer::writeWords(char letter) {
    if (isBitTag(record_)) {
        // Same sequence as in writeDataBlock: one element is read into `work`, using a copy of the
        // record.
        KdxBlockRecord element = record_;
        element.count = 1;
        std::int32_t work = 0;
        if (ReadRTCData(context_, element, letter, &work) != 0) {
            return refusedReadBeforeWrite(false);
        }
        put32(record_, 0, withBit(static_cast<std::uint32_t>(work), bitOf(record_), singleValueOn()));
    }
    return {WriteRTCData(context_, record_, letter, static_cast<const std::int32_t *>(record_.values))};
}

template <typename Convert>
Outcome Writer::writeRegisters(Convert convert) {
    const std::uint32_t count = record_.count;
    // `work` has room for 3000 registers. Conversion goes into it, not into the host's buffer, so
    // the host's values stay as given.
    if (count > kWriteWorkElements) {
        return {kHostRefused};
    }
    std::int32_t work[kWriteWorkElements] = {};
    for (std::uint32_t k = 0; k < count; ++k) {
        work[k] = convert(get32(record_, std::size_t{4} * k));
    }
    // E and Z tags are stored in R registers, so the letter sent is 'R' for both.
    return {WriteRTCData(context_, record_, 'R', work)};
}

Outcome Writer::writeFloats() {
    return writeRegisters([this](std::uint32_t bits) {
        float value = 0;
        std::memcpy(&value, &bits, sizeof value);
        char decimal[64];
        // The conversion goes through text because A_To_FFP takes a decimal string: 12.5 becomes
        // "1.250000E+01". %E keeps six digits after the point, so seven significant digits reach
        // the controller.
        std::snprintf(decimal, sizeof decimal, "%E", static_cast<double>(value));
        return static_cast<std::int32_t>(A_To_FFP(context_, decimal));
    });
}

Outcome Writer::writeBcd() {
    return writeRegisters([this](std::uint32_t value) {
        if (value >= kBcdEncodeLimit) {
            // Not encodable: the controller receives 0 for this element, the others as given.
            log(kLevelNormal, "KDXLMR%02d: DoBlockWrite() Value %u too big for BCD", number_, value);
            // A value too large does not stop the block, and the write can still report success;
            // the log line is the sign that an element was replaced.
            return std::int32_t{0};
        }
        return static_cast<std::int32_t>(encodeBcd(value));
    });
}

Outcome Writer::writeBits(char letter) {
    const std::uint32_t count = record_.count;
    if (count > kWriteWorkElements) {
        return {kHostRefused};
    }
    // The extra zeroed place keeps the text terminated even with 3000 bits.
    char text[kWriteWorkElements + 1] = {};
    if (count == 1) {
        // Only the value 1 gives '1'; 2 or 0xFFFF is sent as '0'.
        text[0] = get16(record_, kSingleValueOffset) == 1 ? '1' : '0';
    } else {
        for (std::uint32_t k = 0; k < count; ++k) {
            text[k] = get16(record_, std::size_t{2} * k) == 1 ? '1' : '0';
        }
    }
    return {WriteOFData(context_, record_, letter, text)};
}

Outcome Writer::writeClock() {
    const std::uint32_t count = record_.count;
    const auto first = static_cast<std::uint32_t>(record_.tag.address);
    ClockRecord clock{};
    if (count == 8 && first == 0) {
        std::memcpy(&clock, record_.values, sizeof clock); // the whole clock: nothing to keep
        return {WriteClock(context_, record_, clock)};
    }
    // The library writes the clock only as a whole, so fields the tag does not cover must first be
    // fetched, or they would be sent as zeros.
    if (ReadClock(context_, record_, clock) != 0) {
        return refusedReadBeforeWrite(false);
    }
    std::uint16_t fields[8];
    static_assert(sizeof fields == sizeof clock);
    std::memcpy(fields, &clock, sizeof fields);
    if (count == 1) {
        // An index past the last field changes nothing, and the clock is written back as it was
        // read.
        if (first < 8) {
            fields[first] = get16(record_, kSingleValueOffset);
        }
    } else {
        // Values for fields past the eighth are dropped.
        for (std::uint32_t k = 0; k < count && std::uint64_t{first} + k < 8; ++k) {
            // With first 6 and count 4, fields 6 and 7 are set and the loop stops at 8. The 64-bit
            // sum in the condition keeps a huge first index from wrapping into range.
            fields[first + k] = get16(record_, std::size_t{2} * k);
        }
    }
    std::memcpy(&clock, fields, sizeof clock);
    return {WriteClock(context_, record_, clock)};
}

Outcome Writer::write(char letter, char subLetter) {
    switch (letter) {
    case 'D':
    case 'I':
        log(kLevelNormal, "KDXLMR%02d: DoBlockWrite() failed. No write allowed to tag '%s'", number_, text_.c_str());
        return {kHostRefused};
    case address::kSpecialLetter:
        if (subLetter == address::kTimeStampReadSub || subLetter == address::kTimeStampStatusSub) {
            log(kLevelDetail, "KDXLMR%02d: DoBlockWrite() Error, time-stamps gates should not be written, '%s'",
                number_, text_.c_str());
            return {kHostRefused};
        }
        // ClockSync gets the record before the value test below, so that test does not apply to
        // this tag.
        if (subLetter == 'C') {
            return {ClockSync(driver_, record_)};
        }
        return {kHostRefused};
    case 'B':
    case 'R':
    case 'C':
    case 'T':
    case 'E':
    case 'Z':
    case 'F':
    case 'O':
    case 'K': break;
    default: return {kHostRefused};
    }
    // Needed before the routines below, which read record_.values without testing it.
    if (record_.values == nullptr || record_.count == 0) {
        return {kHostRefused}; // no value to write
    }
    switch (letter) {
    case 'B': return writeDataBlock();
    case 'R':
    case 'C':
    case 'T': return writeWords(letter);
    case 'E': return writeFloats();
    case 'Z': return writeBcd();
    case 'F':
    case 'O': return writeBits(letter);
    // Only 'K' can arrive here; the first switch has returned for the other letters not listed.
    default: return writeClock();
    }
}

} // namespace

std::uint16_t DoBlockWrite(CTvxDrv &driver, KdxBlockRecord &record) {
    const TagText text(record.addressText);
    const int number = static_cast<int>(driver.driverNumber & 0xFFFFu);
    const char letter = address::letterOf(record.tag.kind);
    const char subLetter = address::subLetterOf(record.tag.kind);
    // Handed over before the context and channel are looked at, so ModemCommand runs without the
    // checks and the connect below.
    if (letter == address::kModemLetter) {
        return ModemCommand(driver, record);
    }
    if (letter == 'S') {
        log(kLevelNormal, "KDXLMR%02d: DoBlockWrite() failed. No write allowed to tag '%s'", number, text.c_str());
        return kHostRefused;
    }
    const auto finish = [&](std::uint16_t result) {
        if (result != 0) {
            log(kLevelNormal, "KDXLMR%02d: DoBlockWrite() failed Tag '%s' rc %d", number, text.c_str(), result);
        }
        return result;
    };
    DriverContext *context = liveContext(driver);
    const int channel = tagChannel(record);
    // Both tests must pass before context->channels is indexed.
    if (context == nullptr || !isChannelNumber(channel)) {
        return finish(kHostRefused);
    }
    ChannelRecord &channelRecord = context->channels[channel];
    // Display and input tags are refused later, inside Writer::write, so a write to one of them
    // can still connect the channel first.
    if (!isConnected(channelRecord) && channelRecord.setup.useModem == 0) {
        const std::uint16_t connected = ConnectChannel(*context, channel, TMX_CONNECT_ON_DEMAND);
        if (connected != kChannelOk) {
            return connected;
        }
    }
    const Outcome outcome = Writer(driver, *context, record, text).write(letter, subLetter);
    return outcome.logged ? outcome.result : finish(outcome.result);
}

} // namespace kdx
