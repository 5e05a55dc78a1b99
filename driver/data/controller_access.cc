/*
 * Calls the communication library on behalf of the block reads and writes. Most operations go
 * through access(), which finds the library function, calls it on the channel of the tag and has
 * HandleTmxStatus turn the status into the host's result. ReadStatusRegister takes its channel
 * from the address text and so does these steps itself. The two Raw operations work on a handle
 * given by the caller and return the library's status unclassified. The FFP conversions need no
 * channel, only the library. Functions are looked up on each call, and a failed look-up ends the
 * operation before the library is entered.
 */
#include "driver/data/controller_access.h"

#include <atomic>
#include <cstring>

#include "driver/core/channel_connection.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/library_loader.h"
#include "driver/core/tag_text.h"
#include "driver/core/text_channel.h"
#include "driver/data/handle_tmx_status.h"

namespace kdx {
namespace {

using kernel::kLevelNormal;
using kernel::log;

constexpr int kRetryNumber = 1; // the library repeats calls itself, by the channel's "Retry"

// Keeps the low half of the bits: 0x000A0014 gives 0x0014, and -1 gives 0xFFFF.
std::uint16_t low16(std::int32_t value) { return static_cast<std::uint16_t>(value & 0xFFFF); }

// One operation: look the function up, call it once on the tag's channel, log a failure and
// classify the status. `shownName` spells the function in the look-up line (null: its name).
template <typename Function, typename Call>
std::uint16_t access(DriverContext &context, const KdxBlockRecord &record, const char *operation,
                     const char *functionName, const char *shownName, Call call) {
    const int channel = tagChannel(record);
    // Guards the indexing of context.channels below.
    if (!hasChannelRecord(channel)) {
        return kHostRefused;
    }
    // `Function` must match the signature of the function named, since the pointer is called
    // through that type.
    const auto function = libraryFunction<Function>(context, functionName, {operation, shownName});
    if (function == nullptr) {
        return kHostRefused;
    }
    // `call` adds the arguments particular to the operation. It runs before access returns, so the
    // lambdas below can capture their caller's parameters by reference.
    const std::int32_t status = call(function, channelHandleOf(context.channels[channel]));
    if (status != TMX_OK) {
        // The tag text is built only for a failure, so a successful call does not pay for it.
        const TagText text(record.addressText);
        log(kLevelNormal, "KDXLMR%02d: %s() Failed. Tag '%s' Retry %d TMX Error: %s", context.driverNumber, operation,
            text.c_str(), kRetryNumber, statusText(context, status));
    }
    // Success goes through here as well, so HandleTmxStatus sees the outcome of each call made,
    // good or bad.
    return HandleTmxStatus(context, status, channel);
}

// For a data block tag this half of the address is the element: 0x000A0014 means element 20 of
// block 10.
std::uint16_t first16(const KdxBlockRecord &record) { return low16(record.tag.address); }
std::uint16_t count16(const KdxBlockRecord &record) { return static_cast<std::uint16_t>(record.count & 0xFFFFu); }
// The upper half of the same address: 0x000A0014 >> 16 is 10.
std::int32_t dataBlock(const KdxBlockRecord &record) { return record.tag.address >> 16; }

} // namespace

// `values` needs room for record.count elements. A caller with a single variable, such as the bit
// path of writeWords, must pass a record whose count is 1.
std::uint16_t ReadRTCData(DriverContext &context, const KdxBlockRecord &record, char letter, std::int32_t *values) {
    return access<TmxRdRTCFunction>(context, record, "ReadRTCData", "TmxRdRTC", nullptr,
                                    [&](TmxRdRTCFunction function, TmxHandle handle) {
                                        return function(handle, letter, first16(record), count16(record), values);
                                    });
}

std::uint16_t WriteRTCData(DriverContext &context, const KdxBlockRecord &record, char letter,
                           const std::int32_t *values) {
    return access<TmxWrRTCFunction>(context, record, "WriteRTCData", "TmxWrRTC", nullptr,
                                    [&](TmxWrRTCFunction function, TmxHandle handle) {
                                        return function(handle, letter, first16(record), count16(record), values);
                                    });
}

// `text` receives one character per bit, so it must hold at least record.count of them; readBits
// brings 3001.
std::uint16_t ReadIOFData(DriverContext &context, const KdxBlockRecord &record, char letter, char *text) {
    return access<TmxRdIOFFunction>(context, record, "ReadIOFData", "TmxRdIOF", nullptr,
                                    [&](TmxRdIOFFunction function, TmxHandle handle) {
                                        return function(handle, letter, first16(record), count16(record), text);
                                    });
}

std::uint16_t WriteOFData(DriverContext &context, const KdxBlockRecord &record, char letter, const char *text) {
    // The last name, with its ')', appears only in the look-up line; the function is found by
    // "TmxWrOF".
    return access<TmxWrOFFunction>(context, record, "WriteOFData", "TmxWrOF", "TmxWrOF)",
                                   [&](TmxWrOFFunction function, TmxHandle handle) {
                                       return function(handle, letter, first16(record), count16(record), text);
                                   });
}

// Neither index nor count is sent: the record serves only to name the channel and the tag.
// Choosing single fields is left to the caller.
std::uint16_t ReadClock(DriverContext &context, const KdxBlockRecord &record, ClockRecord &clock) {
    return access<TmxRdClockFunction>(
        context, record, "ReadClock", "TmxRdClock", nullptr,
        [&](TmxRdClockFunction function, TmxHandle handle) { return function(handle, &clock); });
}

// Replaces the whole clock, so `clock` must be complete; writeClock fills it from ReadClock when
// the host gives only some fields.
std::uint16_t WriteClock(DriverContext &context, const KdxBlockRecord &record, const ClockRecord &clock) {
    return access<TmxWrClockFunction>(
        context, record, "WriteClock", "TmxWrClock", nullptr,
        [&](TmxWrClockFunction function, TmxHandle handle) { return function(handle, &clock); });
}

// Delivers one 32-bit value whatever record.count says, as the library function takes no count.
std::uint16_t ReadDisplayRegister(DriverContext &context, const KdxBlockRecord &record, std::int32_t *value) {
    return access<TmxRdDispRegFunction>(
        context, record, "ReadDisplayRegister", "TmxRdDispReg", nullptr,
        [&](TmxRdDispRegFunction function, TmxHandle handle) { return function(handle, value); });
}

std::uint16_t ReadDBItem(DriverContext &context, const KdxBlockRecord &record, std::uint32_t *items) {
    return access<TmxRdDBItemFunction>(context, record, "ReadDBItem", "TmxRdDBItem", nullptr,
                                       [&](TmxRdDBItemFunction function, TmxHandle handle) {
                                           // The library may change the count it is given; the
                                           // record's stays as the host set it.
                                           std::uint32_t count = record.count;
                                           // Block and element come from the two halves of one
                                           // address, while the count goes as a full 32-bit
                                           // number, not cut to 16 bits as in ReadRTCData.
                                           return function(handle, dataBlock(record), first16(record), &count, items);
                                       });
}

std::uint16_t WriteDBItem(DriverContext &context, const KdxBlockRecord &record, const std::uint32_t *items) {
    return access<TmxWrDBItemFunction>(
        context, record, "WriteDBItem", "TmxWrDBItem", nullptr, [&](TmxWrDBItemFunction function, TmxHandle handle) {
            return function(handle, dataBlock(record), first16(record), record.count, items);
        });
}

std::uint16_t ReadStatusRegister(DriverContext &context, const KdxBlockRecord &record, std::uint32_t *status) {
    const int number = context.driverNumber;
    const TagText text(record.addressText);
    // Status tags do not carry their channel in the address, so access(), which relies on
    // tagChannel, cannot be used here.
    const TextChannelResult named = channelFromText(context, text);
    switch (named.outcome) {
    case TextChannel::Found: break;
    case TextChannel::ReferenceNotFound:
        log(kLevelNormal, "KDXLMR%02d: ReadStatusRegister() failed Tag '%s' Reference char '%c' not found", number,
            text.c_str(), text.at(0));
        return kHostRefused;
    case TextChannel::InvalidStation:
        log(kLevelNormal, "KDXLMR%02d: ReadStatusRegister() failed Tag '%s' invalid station address", number,
            text.c_str());
        return kHostRefused;
    case TextChannel::StationExceeds:
        log(kLevelNormal, "KDXLMR%02d: ReadStatusRegister() failed Tag '%s' station address exceeds '%d'", number,
            text.c_str(), kLastChannel);
        return kHostRefused;
    case TextChannel::NotDefined:
        log(kLevelNormal, "KDXLMR%02d: ReadStatusRegister() failed Tag '%s' station '%d' not defined via init file",
            number, text.c_str(), named.channel);
        return kHostRefused;
    }
    const auto function = libraryFunction<TmxRdStatusFunction>(context, "TmxRdStatus", {"ReadStatusRegister"});
    if (function == nullptr) {
        return kHostRefused;
    }
    // Only Found gets this far, so named.channel is a usable index. The address is passed whole,
    // not split into halves as for data blocks. A bad status gets no line with the tag here; for a
    // block read, finish in DoBlockRead writes it.
    const std::int32_t result = function(channelHandleOf(context.channels[named.channel]), record.tag.address, status);
    return HandleTmxStatus(context, result, named.channel);
}

// `count` goes to the library directly, so a change the library makes to it is seen by the caller,
// unlike in ReadDBItem.
std::uint16_t ReadDBItemRaw(DriverContext &context, TmxHandle handle, std::int32_t block, std::uint32_t first,
                            std::uint32_t *count, std::uint32_t *items) {
    const auto function = libraryFunction<TmxRdDBItemFunction>(context, "TmxRdDBItem", {"ReadDBItem"});
    if (function == nullptr) {
        return kHostRefused;
    }
    // The status is cut to 16 bits and bypasses HandleTmxStatus, so callers must interpret it
    // themselves: -1 arrives as 0xFFFF.
    return low16(function(handle, block, first, count, items));
}

// As in ReadDBItemRaw, the caller supplies the handle and gets the low 16 bits of the library's
// own status.
std::uint16_t WriteDBItemRaw(DriverContext &context, TmxHandle handle, std::int32_t block, std::uint32_t first,
                             std::uint32_t count, const std::uint32_t *items) {
    const auto function = libraryFunction<TmxWrDBItemFunction>(context, "TmxWrDBItem", {"WriteDBItem"});
    if (function == nullptr) {
        return kHostRefused;
    }
    return low16(function(handle, block, first, count, items));
}

float FFPToIEEE(DriverContext &context, std::uint32_t ffp) {
    // The look-up is reported under ReadRTCData, the operation that fetched the registers being
    // converted.
    const auto function = libraryFunction<TmxFFPToIEEEFunction>(context, "TmxFFPToIEEE", {"ReadRTCData"});
    if (function == nullptr) {
        // A float result leaves no room for an error code, so a failed look-up is answered with
        // this fixed value.
        return -1.0e-27f;
    }
    return function(ffp);
}

std::uint32_t A_To_FFP(DriverContext &context, const char *text) {
    const int number = context.driverNumber;
    const auto function = libraryFunction<TmxAToFFPFunction>(context, "TmxAToFFP", {"A_To_FFP"});
    if (function == nullptr) {
        return 0;
    }
    std::int32_t code = 0;
    // A null text is passed as an empty one, so the library is not given a null pointer.
    const std::uint32_t value = function(text != nullptr ? text : "", &code);
    switch (code) {
    case 0: return value;
    // Overflow and underflow keep the value the library chose. The cases below return 0 instead,
    // so a number that could not be converted is written as 0.
    case 1: log(kLevelNormal, "KDXLMR%02d: A_To_FFP() overflow. Returning max. value", number); return value;
    case 2: log(kLevelNormal, "KDXLMR%02d: A_To_FFP() underflow. Returning 0", number); return value;
    case 3: log(kLevelNormal, "KDXLMR%02d: A_To_FFP() Conversion fail. Invalid format", number); return 0;
    default: log(kLevelNormal, "KDXLMR%02d: A_To_FFP() Conversion fail. Invalid iStatus (%d)", number, code); return 0;
    }
}

std::int32_t FFP_To_A(DriverContext &context, std::uint32_t ffp, char (&text)[kFfpTextSize]) {
    const auto function = libraryFunction<TmxFFPToAFunction>(context, "TmxFFPToA", {"FFP_To_A"});
    // `text` is left untouched on this path, so a caller must not read it after a 0 unless it was
    // filled beforehand.
    if (function == nullptr) {
        return 0;
    }
    const std::int32_t result = function(ffp, text);
    // Guarantees a terminated string whatever the library wrote; at most kFfpTextSize - 1
    // characters remain. The reference to an array makes the compiler reject a buffer of another
    // size.
    text[kFfpTextSize - 1] = '\0';
    return result;
}

} // namespace kdx
