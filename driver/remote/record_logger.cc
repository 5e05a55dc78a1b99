#include "driver/remote/record_logger.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "driver/core/data_handlers.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace kdx {
namespace {

using kernel::kLevelDetail;
using kernel::kLevelNormal;
using kernel::log;

// The raw value of a digital gate that is on: 16-bit values travel in the upper half.
constexpr std::uint32_t kDigitalOn = 0x10000u;

std::uint16_t lookUp(const CTvxDrv &driver, const char *address, std::uint32_t &gate) {
    const auto function = kernel::functions().getGateIdByAddressStr;
    if (function == nullptr) {
        return kernel::kUnavailable;
    }
    return function(driver.clientId, static_cast<std::uint8_t>(driver.driverNumber), address, &gate);
}

// The gate letter of a record's data type; false for a type no gate resource stands for.
bool gateLetterOf(std::uint16_t dataType, char &letter) {
    switch (dataType) {
    case 'C':
    case 'R':
    case 'T':
    case 'F':
    case 'I':
    case 'O': letter = static_cast<char>(dataType); return true;
    case 'P': letter = 'E'; return true;
    default: letter = static_cast<char>(dataType & 0xFF); return false;
    }
}

// Writes "%s%0*u" of prefix, digits and number into `out` (which has room for any prefix of a
// gate address and any 32-bit number): the prefix up to its first zero character, then the
// number with at least `digits` digits. Records are many; this is the per-record formatting.
void formatNumbered(char (&out)[kGateAddressSize], const char *prefix, std::uint32_t number, int digits) {
    std::size_t length = 0;
    while (prefix[length] != '\0' && length < kGateAddressSize - 11) {
        out[length] = prefix[length];
        ++length;
    }
    char reversed[10];
    int count = 0;
    do {
        reversed[count++] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    for (int pad = count; pad < digits; ++pad) {
        out[length++] = '0';
    }
    while (count > 0) {
        out[length++] = reversed[--count];
    }
    out[length] = '\0';
}

constexpr std::size_t kGatePrefixSize = 8;

// "%c%c" of reference and letter, or "%03d%c" of channel (0-255) and letter.
void gatePrefix(const CTvxDrv &driver, const DriverContext &context, int channel, char letter,
                char (&prefix)[kGatePrefixSize]) {
    if (driver.singleReferenceChar != 0) {
        prefix[0] = context.channels[channel].referenceChar;
        prefix[1] = letter;
    } else {
        prefix[0] = static_cast<char>('0' + channel / 100);
        prefix[1] = static_cast<char>('0' + channel / 10 % 10);
        prefix[2] = static_cast<char>('0' + channel % 10);
        prefix[3] = letter;
    }
}

// The record's local time in seconds of the epoch; false after its line when it names no time.
bool recordTime(const TimeStampRecord &record, int number, std::int64_t &seconds) {
    const unsigned hour = record.timeOfDay / 10000000u % 100u;
    const unsigned minute = record.timeOfDay / 100000u % 100u;
    const unsigned second = record.timeOfDay / 1000u % 100u;
    const unsigned year = record.date / 10000u % 100u;
    const unsigned month = record.date / 100u % 100u;
    const unsigned day = record.date % 100u;
    std::tm broken{};
    broken.tm_sec = static_cast<int>(second);
    broken.tm_min = static_cast<int>(minute);
    broken.tm_hour = static_cast<int>(hour);
    broken.tm_mday = static_cast<int>(day);
    broken.tm_mon = static_cast<int>(month) - 1;
    broken.tm_year = static_cast<int>(year < 50 ? year + 100 : year);
    broken.tm_isdst = -1; // the conversion decides about daylight saving
    const unsigned yearsSince1900 = static_cast<unsigned>(broken.tm_year);
    seconds = platform::makeTime(broken);
    if (seconds == -1) {
        log(kLevelDetail, "KDXLMR%02d: LogRecord() illegal time in record, %02u/%02u/%02u %02u:%02u:%02u", number, day,
            month, yearsSince1900, hour, minute, second);
        return false;
    }
    return true;
}

// The record's value as the gate's raw value; false after its line for an FFP value that is no
// number.
bool rawValueOf(DriverContext &context, const TimeStampRecord &record, char letter, int number, std::uint32_t &raw) {
    switch (letter) {
    case 'F':
    case 'I':
    case 'O': raw = (record.value & 0xFFFFu) != 0 ? kDigitalOn : 0; break;
    case 'E': {
        char text[kFfpTextSize] = {};
        FFP_To_A(context, record.value, text);
        float value = 0;
        if (text[0] == '?' || text[1] == '?' || text[3] == '?' || std::sscanf(text, "%f", &value) != 1) {
            log(kLevelDetail, "KDXLMR%02d: LogRecord() illegal float (FFP) value in record", number);
            return false;
        }
        std::memcpy(&raw, &value, sizeof raw);
        break;
    }
    default: raw = record.value; break;
    }
    return true;
}

} // namespace

std::uint16_t findNumberedGate(const CTvxDrv &driver, const char *prefix, std::uint32_t number,
                               char (&address)[kGateAddressSize], std::uint32_t &gate) {
    const bool longAddressing = driver.longAddressing == 1;
    formatNumbered(address, prefix, number, longAddressing ? 5 : 4);
    const std::uint16_t result = lookUp(driver, address, gate);
    if (result != TVX_NOT_FOUND || !longAddressing || number > 9999) {
        return result;
    }
    char fourDigits[kGateAddressSize];
    formatNumbered(fourDigits, prefix, number, 4);
    return lookUp(driver, fourDigits, gate);
}

std::uint16_t LogRecord(CTvxDrv &driver, DriverContext &context, const KdxBlockRecord &tag,
                        const TimeStampRecord &record) {
    const int number = context.driverNumber;
    const auto dataType = static_cast<std::uint16_t>(record.gate >> 16);
    const auto gateNumber = static_cast<std::uint16_t>(record.gate & 0xFFFFu);
    char letter = 0;
    const bool supported = gateLetterOf(dataType, letter);
    if (!supported) {
        log(kLevelDetail, "KDXLMR%02d: LogRecord() unsupported data type in record (%u, %c)", number,
            static_cast<unsigned>(dataType), letter);
    }

    const int channel = tagChannel(tag);
    if (!isChannelNumber(channel)) {
        return kHostRefused;
    }
    char prefix[kGatePrefixSize] = {};
    gatePrefix(driver, context, channel, letter, prefix);
    char address[kGateAddressSize];
    std::uint32_t gate = 0;
    const std::uint16_t found = findNumberedGate(driver, prefix, gateNumber, address, gate);
    if (found == TVX_NOT_FOUND) {
        log(kLevelDetail, "KDXLMR%02d: LogRecord() gate '%s' not defined", number, address);
        return kHostOk;
    }
    if (found != TVX_OK) {
        log(kLevelDetail, "KDXLMR%02d: LogRecord() ERROR, TvxGetGateIdByAddressStr('%s'), rc %u", number, address,
            static_cast<unsigned>(found));
        return kHostRefused;
    }
    if (!supported) {
        return kHostRefused; // the record carries no value this gate could take
    }

    std::int64_t seconds = 0;
    if (!recordTime(record, number, seconds)) {
        return kHostRefused;
    }
    const auto milliseconds = static_cast<std::uint16_t>(record.timeOfDay % 1000u);
    std::uint32_t raw = 0;
    if (!rawValueOf(context, record, letter, number, raw)) {
        return kHostRefused;
    }

    double cooked = 0;
    if (const auto cook = kernel::functions().cook) {
        cook(driver.clientId, gate, raw, &cooked);
    }
    const auto put = kernel::functions().putGateVal;
    const std::uint16_t stored =
        put != nullptr ? put(driver.clientId, gate, 2, cooked, seconds, milliseconds) : kernel::kUnavailable;
    if (stored != TVX_OK) {
        log(kLevelNormal, "KDXLMR%02d: LogRecord() ERROR, TvxPutGateVal('%s') failed, rc %u", number, address,
            static_cast<unsigned>(stored));
        return kHostRefused;
    }
    platform::sleepMs(0); // lets the host take the value before the next record
    return kHostOk;
}

} // namespace kdx
