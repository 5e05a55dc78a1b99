// The reader keeps one rule above all: a record is either stored in its gate or logged as failed,
// and the controller's read pointer only moves past records that were handed to LogRecord. A
// failed library call hands nothing on and writes nothing back; a read that delivers fewer items
// than asked hands on the whole records it did deliver and moves the pointer past those only.
//
// The local copy belongs to the driver object. Two reads of one object at the same time would
// share it, so each read holds a mutex chosen by the object's address from a small fixed table:
// a second read of the same object waits for the first and then sees the pointer it wrote back.
// Two objects that share a table entry merely take turns. The table needs no registration and
// nothing to release when an object ends.
#include "driver/core/remote_handlers.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>

#include "driver/core/channel_connection.h"
#include "driver/core/data_handlers.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/library_loader.h"
#include "driver/core/number_field.h"
#include "driver/core/tag_text.h"
#include "driver/remote/modem_procedures.h"
#include "driver/remote/record_logger.h"

namespace kdx {
namespace {

using kernel::kLevelDetail;
using kernel::kLevelNormal;
using kernel::log;

constexpr std::uint32_t kInitialItems = 64;
// The largest data block the address grammar allows has 16385 items; a header that announces
// more than this is refused rather than allocated.
constexpr std::uint32_t kMaxItems = 65536;
constexpr std::uint32_t kHeaderItems = 8;
constexpr std::uint32_t kExaminedHeaderItems = 5; // version and type, size, pointers, status
constexpr std::uint32_t kFirstRecord = 8;
// A pointer at or below this marks the start of the record area.
constexpr std::uint32_t kRingStart = 8;
constexpr int kTries = 3;

enum HeaderItem : std::uint32_t { kVersionType = 0, kSize = 1, kReadPointer = 2, kWritePointer = 3, kStatus = 4 };

constexpr std::size_t kGuardCount = 61;
std::mutex g_copyGuards[kGuardCount];

std::mutex &copyGuard(const CTvxDrv &driver) {
    return g_copyGuards[reinterpret_cast<std::uintptr_t>(&driver) / alignof(CTvxDrv) % kGuardCount];
}

struct ReadResult {
    std::uint16_t status;    // of the last try
    std::uint32_t delivered; // items in place from the first one asked for
    bool missing;            // the library lacks the function (its line is logged)
};

class Reader {
public:
    Reader(CTvxDrv &driver, DriverContext &context, KdxBlockRecord &record, int channel, std::int32_t block)
        : driver_(driver), context_(context), record_(record), text_(record.addressText), number_(context.driverNumber),
          channel_(channel), block_(block), handle_(channelHandleOf(context.channels[channel])) {}

    std::uint16_t run();

private:
    std::uint32_t *items() const { return driver_.timeStampBuffer; }
    bool ensureCopy();
    ReadResult read(std::uint32_t first, std::uint32_t count);
    // Reads `count` items from `first`. On a failure logs the `part` that failed and gives the
    // result to return; nothing when the read succeeded (perhaps with fewer items).
    std::optional<std::uint16_t> readPart(std::uint32_t first, std::uint32_t count, const char *part,
                                          ReadResult &result);
    std::optional<std::uint16_t> readHeader();
    // Grows the copy to the size the header announces.
    bool growCopy();
    bool headerIsSound() const;
    // The new records of a ring that has not wrapped (r < w) or has (r > w), handed on; then the
    // read pointer written back past what was handed on.
    std::uint16_t readStraight(std::uint32_t r, std::uint32_t w);
    std::uint16_t readWrapped(std::uint32_t r, std::uint32_t w, std::uint32_t size);
    std::uint16_t writeBack(bool complete, std::uint32_t handed, std::uint32_t w);
    std::uint16_t writeReadPointer(std::uint32_t pointer);
    std::uint16_t failed(std::uint16_t status);
    void updateStatusGate();
    // Hands the records from item `first` on whose last item is at most `last` to LogRecord; the
    // last item of the last record handed on, or 0 when there was none.
    std::uint32_t handOn(std::uint32_t first, std::uint32_t last);

    CTvxDrv &driver_;
    DriverContext &context_;
    KdxBlockRecord &record_;
    const TagText text_;
    const int number_;
    const int channel_;
    const std::int32_t block_;
    const TmxHandle handle_;
};

bool Reader::ensureCopy() {
    if (driver_.timeStampBuffer != nullptr) {
        return true;
    }
    auto *copy = static_cast<std::uint32_t *>(std::calloc(kInitialItems, sizeof(std::uint32_t)));
    if (copy == nullptr) {
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() ERROR, allocating time-stamps buffer", number_);
        return false;
    }
    driver_.timeStampBuffer = copy;
    driver_.timeStampItemCount = kInitialItems;
    return true;
}

ReadResult Reader::read(std::uint32_t first, std::uint32_t count) {
    if (libraryFunction<TmxRdDBItemFunction>(context_, "TmxRdDBItem", {"ReadDBItem"}) == nullptr) {
        return {kHostRefused, 0, true};
    }
    std::uint32_t left = count;
    std::uint32_t asked = count;
    std::uint16_t status = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // A repeated try passes the count as the library left it, never more than there is room
        // for: whatever the library leaves there is outside input.
        asked = std::min(left, count);
        left = asked;
        status = ReadDBItemRaw(context_, handle_, block_, first, &left, items() + first);
        if (status == 0 && left == count) {
            break;
        }
    }
    return {status, status == 0 ? std::min(left, asked) : 0, false};
}

std::uint16_t Reader::writeReadPointer(std::uint32_t pointer) {
    if (libraryFunction<TmxWrDBItemFunction>(context_, "TmxWrDBItem", {"WriteDBItem"}) == nullptr) {
        return kHostRefused;
    }
    std::uint16_t status = 0;
    for (int attempt = 0; attempt < kTries; ++attempt) {
        status = WriteDBItemRaw(context_, handle_, block_, kReadPointer, 1, &pointer);
        if (status == 0) {
            return kHostOk;
        }
    }
    log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() failed to write read-pointer, TMX: %s", number_,
        statusText(context_, status));
    return failed(status);
}

// The class of a failed call; a lost line on a modem channel is hung up on a thread of its own.
std::uint16_t Reader::failed(std::uint16_t status) {
    switch (status) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 10:
    case 44: return kHostRefused;
    case 6:
    case 8: break;
    default: return kHostRecovery;
    }
    ChannelRecord &channel = context_.channels[channel_];
    if (channel.setup.useModem != 0) {
        log(kLevelNormal, "KDXLMR%02d: COMERR read time-stamps, closing modem to station %u", number_,
            static_cast<unsigned>(channel.setup.olanStation));
        auto hangUp = std::make_unique<ModemThreadRecord>(context_, static_cast<std::uint16_t>(channel_),
                                                          static_cast<std::uint16_t>(number_), 0u);
        if (!StartModemProcedure(DisonnectThread, std::move(hangUp))) {
            log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() Error, starting Disconnect thread, gate '%s'", number_,
                text_.c_str());
        }
    }
    return kHostRecovery;
}

void Reader::updateStatusGate() {
    char prefix[8];
    if (driver_.singleReferenceChar != 0) {
        std::snprintf(prefix, sizeof prefix, "%cXS", text_.at(0));
    } else {
        std::snprintf(prefix, sizeof prefix, "%c%c%cXS", text_.at(0), text_.at(1), text_.at(2));
    }
    char address[kGateAddressSize];
    std::uint32_t gate = 0;
    if (findNumberedGate(driver_, prefix, static_cast<std::uint32_t>(block_), address, gate) != TVX_OK) {
        return; // no status gate in the host
    }
    const auto &kernel = kernel::functions();
    double value = 0;
    if (kernel.cook == nullptr || kernel.cook(driver_.clientId, gate, items()[kStatus], &value) != TVX_OK) {
        return;
    }
    if (kernel.putGateVal == nullptr || kernel.putGateVal(driver_.clientId, gate, 2, value, 0, 0) != TVX_OK) {
        log(kLevelDetail, "KDXLMR%02d: AutoAnswer() error, updating time-stamps buffer status gate, '%s'", number_,
            address);
    }
}

std::uint32_t Reader::handOn(std::uint32_t first, std::uint32_t last) {
    std::uint32_t handed = 0;
    for (std::uint64_t item = first; item + (kTimeStampRecordItems - 1) <= last; item += kTimeStampRecordItems) {
        TimeStampRecord record{};
        std::memcpy(&record, items() + item, sizeof record);
        LogRecord(driver_, context_, record_, record); // a failure is logged there; the next record follows
        handed = static_cast<std::uint32_t>(item + (kTimeStampRecordItems - 1));
    }
    return handed;
}

std::optional<std::uint16_t> Reader::readPart(std::uint32_t first, std::uint32_t count, const char *part,
                                              ReadResult &result) {
    result = read(first, count);
    if (result.missing) {
        return kHostRefused;
    }
    if (result.status != 0) {
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() failed to read %s, TMX: %s", number_, part,
            statusText(context_, result.status));
        return failed(result.status);
    }
    return std::nullopt;
}

std::optional<std::uint16_t> Reader::readHeader() {
    ReadResult header{};
    if (const auto stop = readPart(0, kHeaderItems, "header", header)) {
        return stop;
    }
    if (header.delivered < kExaminedHeaderItems) {
        // Pointers that were not delivered are whatever the copy held before.
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() failed to read header, %u of %u items delivered", number_,
            static_cast<unsigned>(header.delivered), static_cast<unsigned>(kHeaderItems));
        return kHostRefused;
    }
    return std::nullopt;
}

bool Reader::growCopy() {
    const std::uint64_t needed = std::uint64_t{items()[kSize]} + 1;
    if (driver_.timeStampItemCount >= needed) {
        return true;
    }
    const std::uint64_t bytes = needed * sizeof(std::uint32_t);
    void *grown = needed <= kMaxItems ? std::realloc(driver_.timeStampBuffer, bytes) : nullptr;
    if (grown == nullptr) {
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() ERROR, reallocating time-stamps buffer, size %" PRIu64, number_,
            bytes);
        return false;
    }
    auto *copy = static_cast<std::uint32_t *>(grown);
    std::fill(copy + driver_.timeStampItemCount, copy + needed, 0u);
    driver_.timeStampBuffer = copy;
    driver_.timeStampItemCount = static_cast<std::uint32_t>(needed);
    return true;
}

bool Reader::headerIsSound() const {
    const std::uint32_t versionType = items()[kVersionType];
    const std::uint32_t type = versionType >> 8 & 0xFFu;
    const std::uint32_t version = versionType & 0xFFu;
    const std::uint32_t size = items()[kSize];
    const std::uint32_t r = items()[kReadPointer];
    const std::uint32_t w = items()[kWritePointer];
    if (type != 1) {
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() ERROR, wrong buffer type in PLC (type %u)", number_,
            static_cast<unsigned>(type));
        return false;
    }
    if (version < 10) {
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() ERROR, wrong buffer version in PLC (version %u)", number_,
            static_cast<unsigned>(version));
        return false;
    }
    if (r > size || w > size) {
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() ERROR, corrupted information in buffer header", number_);
        return false;
    }
    if (r > kRingStart && r % 4 != 3) {
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() ERROR, corrupted last read pointer in buffer, %u", number_,
            static_cast<unsigned>(r));
        return false;
    }
    if (w > kRingStart && w % 4 != 3) {
        log(kLevelNormal, "KDXLMR%02d: ReadTimeStamps() ERROR, corrupted last write pointer in buffer, %u", number_,
            static_cast<unsigned>(w));
        return false;
    }
    return true;
}

std::uint16_t Reader::readStraight(std::uint32_t r, std::uint32_t w) {
    // A read pointer of exactly 8 stands before the record at item 8, not on it.
    const std::uint32_t first = r == kRingStart ? kFirstRecord : r + 1;
    const std::uint32_t count = w - first + 1;
    ReadResult part{};
    if (const auto stop = readPart(first, count, "time-stamps", part)) {
        return *stop;
    }
    const std::uint32_t handed = handOn(std::max(first, kFirstRecord), std::min(w, first - 1 + part.delivered));
    return writeBack(part.delivered == count, handed, w);
}

// Wrapped: r lies past the start here, so its records are aligned and end by `size`.
std::uint16_t Reader::readWrapped(std::uint32_t r, std::uint32_t w, std::uint32_t size) {
    const std::uint32_t firstCount = size - r;
    ReadResult first{0, 0, false};
    if (firstCount > 0) {
        if (const auto stop = readPart(r + 1, firstCount, "1st part time-stamps", first)) {
            return *stop;
        }
    }
    const bool firstComplete = first.delivered == firstCount;
    // The second part follows only when the first is whole: its records are newer.
    const std::uint32_t secondCount = firstComplete && w >= kFirstRecord ? w - (kFirstRecord - 1) : 0;
    ReadResult second{0, 0, false};
    if (secondCount > 0) {
        if (const auto stop = readPart(kFirstRecord, secondCount, "2nd part time-stamps", second)) {
            return *stop;
        }
    }
    std::uint32_t handed = handOn(r + 1, std::min(size, r + first.delivered));
    if (firstComplete) {
        const std::uint32_t more = handOn(kFirstRecord, std::min(w, kFirstRecord - 1 + second.delivered));
        handed = more != 0 ? more : handed;
    }
    return writeBack(firstComplete && second.delivered == secondCount, handed, w);
}

std::uint16_t Reader::writeBack(bool complete, std::uint32_t handed, std::uint32_t w) {
    if (complete) {
        return writeReadPointer(w);
    }
    if (handed != 0) {
        return writeReadPointer(handed);
    }
    return kHostOk;
}

std::uint16_t Reader::run() {
    if (!ensureCopy()) {
        return kHostRefused;
    }
    if (const auto stop = readHeader()) {
        return *stop;
    }
    if (!growCopy() || !headerIsSound()) {
        return kHostRefused;
    }
    updateStatusGate();

    const std::uint32_t r = items()[kReadPointer];
    const std::uint32_t w = items()[kWritePointer];
    // Pointers at the start of the record area are all the same place.
    if (r == w || (r <= kRingStart && w <= kRingStart)) {
        return kHostOk;
    }
    return r < w ? readStraight(r, w) : readWrapped(r, w, items()[kSize]);
}

} // namespace

std::uint16_t ReadTimeStamps(CTvxDrv &driver, KdxBlockRecord &record) {
    DriverContext *context = liveContext(driver);
    const int channel = tagChannel(record);
    if (context == nullptr || !isChannelNumber(channel)) {
        return kHostRefused;
    }
    // The data block: the digits after the channel part and "XR".
    const TagText text(record.addressText);
    const std::size_t channelPart = driver.singleReferenceChar != 0 ? 1 : 3;
    const int digits = driver.longAddressing == 1 ? 5 : 4;
    const std::optional<std::uint32_t> block = readUnsignedField(text.view(), channelPart + 2, digits);
    if (!block) {
        return kHostRefused;
    }
    std::lock_guard<std::mutex> lock(copyGuard(driver));
    return Reader(driver, *context, record, channel, static_cast<std::int32_t>(*block)).run();
}

} // namespace kdx
