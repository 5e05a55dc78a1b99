/*
 * Serves reads and writes on one simulated controller: word and bit memories picked by letter,
 * data blocks, a clock and time-stamp rings. Word, bit and block accesses look up the memory,
 * check the range against its present size and then copy. Time is kept as an offset from the
 * computer's clock, so it runs on by itself after being set. A ring has no storage of its own:
 * declareRing lays its header into the first items of a data block, and appendTimeStamp reads that
 * header back on each call before it adds a record.
 */
#include "sim/plc/controller.h"

#include <algorithm>
#include <ctime>

#include "platform/clock.h"

namespace vektdll {
namespace {

// A range [first, first + count) of a resource of `size` elements, count at least 1.
bool inRange(std::size_t size, std::uint32_t first, std::uint32_t count) {
    // Subtracting instead of adding first and count avoids a wrap in 32 bits, and the test of
    // first before it keeps the difference from going below zero. With size 100 and first 98, a
    // count of 2 passes and 3 fails.
    return count != 0 && first < size && count <= size - first;
}

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month indexes the table, so callers check it for 1 to 12 first.
    return month == 2 && isLeapYear(year) ? 29 : kDays[month - 1];
}

int weeksInYear(int year) {
    // p gives the weekday of 31 December, 0 being Sunday. An ISO year has 53 weeks when it ends on
    // a Thursday, or when the year before ended on a Wednesday so that it starts on a Thursday.
    // For 2020 the sum is 2510, which leaves 4, hence 53 weeks.
    auto p = [](int y) { return (y + y / 4 - y / 100 + y / 400) % 7; };
    return p(year) == 4 || p(year - 1) == 3 ? 53 : 52;
}

// A two-digit year as controllers keep it: 00-49 in the 2000s, 50-99 in the 1900s.
int fullYear(int twoDigits) { return twoDigits < 50 ? 2000 + twoDigits : 1900 + twoDigits; }

// A ring pointer of 8 or less stands for the start of the record area.
std::uint32_t ringPosition(std::uint32_t pointer) { return pointer <= kRingFirstRecord ? kRingStart : pointer; }

// The day is held against 31 whatever the month, and second 60 is refused here although writeClock
// takes it.
bool validTime(const TmxSimTime &t) {
    return t.year >= 0 && t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour >= 0 && t.hour <= 23 &&
           t.minute >= 0 && t.minute <= 59 && t.second >= 0 && t.second <= 59 && t.millisecond >= 0 &&
           t.millisecond <= 999;
}

} // namespace

int isoWeek(int year, int dayInYear, int dayInWeek) {
    const int isoDay = dayInWeek == 0 ? 7 : dayInWeek;
    // Days around New Year can belong to a neighbouring ISO year. Friday 1 January 2021 gives (1 -
    // 5 + 10) / 7 = 0 and so takes the last week of 2020, 53. Monday 30 December 2024 gives (365 -
    // 1 + 10) / 7 = 53, more than the 52 weeks of 2024, and becomes week 1.
    const int week = (dayInYear + 1 - isoDay + 10) / 7;
    if (week < 1) return weeksInYear(year - 1);
    if (week > weeksInYear(year)) return 1;
    return week;
}

Controller::Controller()
    : registers(kDefaultElements), counters(kDefaultElements), timers(kDefaultElements), inputs(kDefaultElements),
      outputs(kDefaultElements), flags(kDefaultElements) {}

// Letters are matched in upper case. The pointer leads into this controller, and null for another
// letter is what the read and write methods turn into TMX_BADPARM.
std::vector<std::int32_t> *Controller::words(char letter) {
    switch (letter) {
    case 'R': return &registers;
    case 'C': return &counters;
    case 'T': return &timers;
    default: return nullptr;
    }
}

std::vector<std::uint8_t> *Controller::bits(char letter) {
    switch (letter) {
    case 'I': return &inputs;
    case 'O': return &outputs;
    case 'F': return &flags;
    default: return nullptr;
    }
}

std::int32_t Controller::readWords(char letter, std::uint32_t first, std::uint32_t count, std::int32_t *values) {
    const std::vector<std::int32_t> *memory = words(letter);
    // The null test comes first because the range check needs the memory's size. A refused call
    // leaves the caller's buffer as it was.
    if (memory == nullptr || values == nullptr || !inRange(memory->size(), first, count)) return TMX_BADPARM;
    std::copy_n(memory->begin() + first, count, values);
    return TMX_OK;
}

std::int32_t Controller::writeWords(char letter, std::uint32_t first, std::uint32_t count, const std::int32_t *values) {
    std::vector<std::int32_t> *memory = words(letter);
    if (memory == nullptr || values == nullptr || !inRange(memory->size(), first, count)) return TMX_BADPARM;
    std::copy_n(values, count, memory->begin() + first);
    return TMX_OK;
}

std::int32_t Controller::readBits(char letter, std::uint32_t first, std::uint32_t count, char *text) {
    const std::vector<std::uint8_t> *memory = bits(letter);
    if (memory == nullptr || text == nullptr || !inRange(memory->size(), first, count)) return TMX_BADPARM;
    for (std::uint32_t k = 0; k < count; ++k) text[k] = (*memory)[first + k] != 0 ? '1' : '0';
    // The terminator goes after the last character, so the caller's buffer needs room for count +
    // 1.
    text[count] = '\0';
    return TMX_OK;
}

std::int32_t Controller::writeBits(char letter, std::uint32_t first, std::uint32_t count, const char *text) {
    std::vector<std::uint8_t> *memory = bits(letter);
    if (memory == nullptr || text == nullptr || !inRange(memory->size(), first, count)) return TMX_BADPARM;
    // Any character but '1' clears its element. No terminator is looked for, so the text must hold
    // at least count characters.
    for (std::uint32_t k = 0; k < count; ++k) (*memory)[first + k] = text[k] == '1' ? 1 : 0;
    return TMX_OK;
}

std::int32_t Controller::readCpuStatus(std::int32_t cpu, std::uint32_t *status) const {
    if (cpu < 0 || cpu >= kCpuCount || status == nullptr) return TMX_BADPARM;
    *status = cpuStatus[static_cast<std::size_t>(cpu)];
    return TMX_OK;
}

std::vector<std::uint32_t> *Controller::block(std::int32_t number) {
    if (number < 0 || number > kLastBlock) return nullptr;
    auto found = blocks.find(number);
    // Only a missing block gets the full size; one the plant declared smaller keeps its own. Map
    // entries do not move, so a returned pointer stays good when other blocks are added.
    if (found == blocks.end()) found = blocks.emplace(number, std::vector<std::uint32_t>(kBlockItems)).first;
    return &found->second;
}

std::int32_t Controller::checkItems(std::int32_t number, std::uint32_t first, std::uint32_t count,
                                    const std::uint32_t *items) {
    // The block number is tested first, which decides the status when several arguments are bad
    // and lets the next line use block() without a null test.
    if (number < 0 || number > kLastBlock) return TMX_NOTDEF;
    if (items == nullptr || !inRange(block(number)->size(), first, count)) return TMX_BADPARM;
    return TMX_OK;
}

std::int32_t Controller::readItems(std::int32_t number, std::uint32_t first, std::uint32_t count,
                                   std::uint32_t *items) {
    const std::int32_t status = checkItems(number, first, count, items);
    if (status != TMX_OK) return status;
    // checkItems has accepted the number and created the block if it was missing, so this pointer
    // is not null.
    const std::vector<std::uint32_t> &memory = *block(number);
    std::copy_n(memory.begin() + first, count, items);
    return TMX_OK;
}

std::int32_t Controller::writeItems(std::int32_t number, std::uint32_t first, std::uint32_t count,
                                    const std::uint32_t *items) {
    const std::int32_t status = checkItems(number, first, count, items);
    if (status != TMX_OK) return status;
    std::vector<std::uint32_t> &memory = *block(number);
    std::copy_n(items, count, memory.begin() + first);
    return TMX_OK;
}

std::int64_t Controller::clockSeconds() const { return platform::wallClockSeconds() + clockOffsetSeconds; }

std::int32_t Controller::readClock(ClockRecord &clock) const {
    std::tm local{};
    if (!platform::localTime(clockSeconds(), local)) return TMX_BUG;
    // isoWeek needs the full year for its leap-year sums, while tm_year counts from 1900.
    clock.week = static_cast<std::uint16_t>(isoWeek(local.tm_year + 1900, local.tm_yday, local.tm_wday));
    clock.dayInWeek = static_cast<std::uint16_t>(local.tm_wday == 0 ? 7 : local.tm_wday);
    // Only two digits are kept: a tm_year of 124, the year 2024, is stored as 24.
    clock.year = static_cast<std::uint16_t>(local.tm_year % 100);
    clock.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    clock.day = static_cast<std::uint16_t>(local.tm_mday);
    clock.hour = static_cast<std::uint16_t>(local.tm_hour);
    clock.minute = static_cast<std::uint16_t>(local.tm_min);
    clock.second = static_cast<std::uint16_t>(local.tm_sec);
    return TMX_OK;
}

std::int32_t Controller::writeClock(const ClockRecord &clock) {
    // The week and the day in the week follow from the date; the fields are not examined.
    if (clock.year > 99 || clock.month < 1 || clock.month > 12 || clock.day < 1 || clock.hour > 23 ||
        clock.minute > 59 || clock.second > 60)
        return TMX_BADPARM;
    const int year = fullYear(clock.year);
    // The length of the month depends on the full year: year 0 means 2000, a leap year, so 29
    // February is accepted. The month was checked above because daysInMonth uses it as an index.
    if (clock.day > daysInMonth(year, clock.month)) return TMX_BADPARM;
    std::tm broken{};
    broken.tm_year = year - 1900;
    broken.tm_mon = clock.month - 1;
    broken.tm_mday = clock.day;
    broken.tm_hour = clock.hour;
    broken.tm_min = clock.minute;
    broken.tm_sec = clock.second; // a leap second 60 runs into the next minute
    // A negative value leaves it to the conversion to find out whether daylight saving time
    // applies on that date.
    broken.tm_isdst = -1;
    const std::int64_t seconds = platform::makeTime(broken);
    if (seconds == -1) return TMX_BADPARM;
    // Keeping the difference instead of the time lets the clock run on. Setting it one hour ahead
    // stores 3600.
    clockOffsetSeconds = seconds - platform::wallClockSeconds();
    return TMX_OK;
}

bool Controller::declareRing(std::int32_t number, std::uint32_t size) {
    // The size is the index of the last item, not a count. The smallest, 11, leaves room for one
    // record in items 8 to 11; the largest is 16384, the last item of a full block.
    if (size < kRingFirstRecord + 3 || size >= kBlockItems) return false;
    if (number < 0 || number > kLastBlock) return false;
    // The ring fills its block unless the plant declared the block larger.
    std::vector<std::uint32_t> &items = blocks[number];
    // The added 1 turns the last index into a number of items. A larger block is not cut down, and
    // items behind the header keep their contents.
    if (items.size() < size + 1u) items.resize(size + 1u);
    // The version sits in the low byte and the type in the next one: 10 + 256 = 266.
    items[0] = kRingVersion | kRingType << 8;
    items[1] = size;
    items[2] = kRingStart;
    items[3] = kRingStart;
    items[4] = 0;
    return true;
}

std::int32_t Controller::appendTimeStamp(std::int32_t number, char dataType, std::uint16_t gateAddress,
                                         const TmxSimTime &time, std::uint32_t value) {
    if (!validTime(time)) return TMXSIM_BAD_ARGUMENT;
    // A plain lookup is used because block() would create a missing block, where this call has to
    // answer TMXSIM_NO_BUFFER.
    const auto found = blocks.find(number);
    if (found == blocks.end() || found->second.size() < kRingFirstRecord) return TMXSIM_NO_BUFFER;
    std::vector<std::uint32_t> &items = found->second;
    const std::uint32_t size = items[1];
    // The header lies in ordinary items that writeItems can change, so it is checked anew for each
    // record. The size must lie inside the block, or the writes below would leave it.
    if ((items[0] >> 8 & 0xFFu) != kRingType || (items[0] & 0xFFu) < kRingVersion || size < kRingFirstRecord + 3 ||
        size >= items.size())
        return TMXSIM_NO_BUFFER;
    const std::uint32_t read = ringPosition(items[2]);
    const std::uint32_t write = ringPosition(items[3]);
    // Apart from the start value 7, a pointer names the last of a record's four items: 11, 15, 19
    // and so on, each leaving 3 when divided by 4.
    auto validPointer = [size](std::uint32_t p) { return p == kRingStart || (p <= size && p % 4 == 3); };
    if (!validPointer(read) || !validPointer(write)) return TMXSIM_NO_BUFFER;

    std::uint32_t next = write + 1;
    // A record is not split across the end. With size 20, after the record in items 16 to 19 the
    // next would need item 23, so it goes to item 8 and item 20 stays unused.
    if (next + 3 > size) next = kRingFirstRecord;
    const std::uint32_t last = next + 3;
    // The record must stay before the read pointer, never reach it: equal pointers would read
    // as an empty ring. Unread items run from the read pointer to the write pointer, around the
    // end when the read pointer is ahead.
    const bool fits = read <= write ? next > write || last < read : next > write && last < read;
    // With size 20, read pointer 7 and write pointer 19, the next record would take items 8 to 11,
    // which hold unread data, so the ring is full. Once the read pointer is at 15 the record fits,
    // as 11 is below 15.
    if (!fits) return TMXSIM_RING_FULL;

    // The cast through unsigned char keeps a negative char from spreading its sign into the upper
    // bits. 'R' with address 100 gives 0x00520064.
    items[next] = static_cast<std::uint32_t>(static_cast<unsigned char>(dataType)) << 16 | gateAddress;
    // Packed as decimal digits: 13:05:09.250 becomes 130509250. The largest value, 235959999, fits
    // in 32 bits.
    items[next + 1] = static_cast<std::uint32_t>(time.hour) * 10000000u +
                      static_cast<std::uint32_t>(time.minute) * 100000u +
                      static_cast<std::uint32_t>(time.second) * 1000u + static_cast<std::uint32_t>(time.millisecond);
    // The date is packed the same way with a two-digit year: 7 March 2024 becomes 240307.
    items[next + 2] = static_cast<std::uint32_t>(time.year % 100) * 10000u +
                      static_cast<std::uint32_t>(time.month) * 100u + static_cast<std::uint32_t>(time.day);
    items[next + 3] = value;
    items[3] = last; // the pointer last, as a controller program does
    return TMXSIM_OK;
}

} // namespace vektdll
