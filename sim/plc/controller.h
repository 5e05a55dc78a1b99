// One simulated TMX controller: its memory, clock and time-stamp rings. Not thread-safe: the
// library's state lock guards every controller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "tmx.h"
#include "sim/plc/tmxsim.h"

namespace vektdll {

inline constexpr std::size_t kDefaultElements = 65536;
inline constexpr std::int32_t kLastBlock = 8191;
inline constexpr std::size_t kBlockItems = 16385;
inline constexpr std::int32_t kCpuCount = 7;
// Time-stamp ring layout.
inline constexpr std::uint32_t kRingFirstRecord = 8;
inline constexpr std::uint32_t kRingStart = 7; // both pointers of an empty, fresh ring
inline constexpr std::uint32_t kRingVersion = 10;
inline constexpr std::uint32_t kRingType = 1;

struct Controller {
    // Identity and reachability.
    std::string name;
    std::uint16_t port = TMX_COM;
    std::int16_t device = 1;
    std::uint16_t station = 1;
    std::uint32_t ipAddress = 0;
    std::uint16_t tcpPort = 5050;
    bool modem = false;       // reached only over a modem channel
    std::uint32_t dialMs = 0; // how long a dial (connect mode 2) takes
    bool online = true;
    // Offline calls wait out the channel's time-out before they answer 6, as a real link does.
    bool offlineTimeout = false;

    std::vector<std::int32_t> registers, counters, timers;
    std::vector<std::uint8_t> inputs, outputs, flags; // 0 or 1 per element
    std::int32_t display = 0;
    std::array<std::uint16_t, kCpuCount> cpuStatus{};
    std::map<std::int32_t, std::vector<std::uint32_t>> blocks;
    std::int64_t clockOffsetSeconds = 0;

    Controller();

    // The operations below answer controller status codes (0, 10 bad parameter, 29 block not
    // defined); nothing is changed when they refuse.
    std::vector<std::int32_t> *words(char letter);
    std::vector<std::uint8_t> *bits(char letter);
    std::int32_t readWords(char letter, std::uint32_t first, std::uint32_t count, std::int32_t *values);
    std::int32_t writeWords(char letter, std::uint32_t first, std::uint32_t count, const std::int32_t *values);
    // Writes count characters '0'/'1' and a zero.
    std::int32_t readBits(char letter, std::uint32_t first, std::uint32_t count, char *text);
    std::int32_t writeBits(char letter, std::uint32_t first, std::uint32_t count, const char *text);
    std::int32_t readCpuStatus(std::int32_t cpu, std::uint32_t *status) const;

    // A block 0-8191, created with kBlockItems zero items on first use; null outside.
    std::vector<std::uint32_t> *block(std::int32_t number);
    // Whether `count` items from `first` may be read into `items` (status 0, 10 or 29).
    std::int32_t checkItems(std::int32_t block, std::uint32_t first, std::uint32_t count, const std::uint32_t *items);
    std::int32_t readItems(std::int32_t block, std::uint32_t first, std::uint32_t count, std::uint32_t *items);
    std::int32_t writeItems(std::int32_t block, std::uint32_t first, std::uint32_t count, const std::uint32_t *items);

    std::int64_t clockSeconds() const; // local clock plus offset
    std::int32_t readClock(ClockRecord &clock) const;
    std::int32_t writeClock(const ClockRecord &clock);

    // Makes `number` a fresh ring whose last item is `size`: header version 10, type 1, both
    // pointers 7. A new block gets size + 1 items, a smaller one grows to that. False for a bad
    // size or block.
    bool declareRing(std::int32_t number, std::uint32_t size);
    // TMXSIM_OK, TMXSIM_RING_FULL, TMXSIM_NO_BUFFER or TMXSIM_BAD_ARGUMENT.
    std::int32_t appendTimeStamp(std::int32_t number, char dataType, std::uint16_t gateAddress, const TmxSimTime &time,
                                 std::uint32_t value);
};

// ISO 8601 week number (1-53) of a date given as the year, the day in the year (0-365) and the
// day in the week (0 Sunday to 6 Saturday), as struct tm has them.
int isoWeek(int year, int dayInYear, int dayInWeek);

} // namespace vektdll
