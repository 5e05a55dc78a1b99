// The control interface (tmxsim.h) for the host program and tests.
#include <cstring>
#include <ctime>
#include <string>

#include "platform/clock.h"
#include "platform/text.h"
#include "sim/plc/library_state.h"
#include "sim/plc/tmxsim.h"

namespace vektdll {
namespace {

// Runs `body` on the named controller under the state lock.
template <typename Body>
std::int32_t onController(const char *name, Body &&body) {
    // The name is checked before the state is touched, so a null name and a name the plant does
    // not hold give the caller the same answer.
    if (name == nullptr) return TMXSIM_NO_CONTROLLER;
    State &s = state();
    // The lock is held until `body` returns, which keeps the controller in place while the body
    // works on it. A body must therefore not lock State::mutex again, because std::mutex is not
    // recursive. Unlike onHandle in the contract functions, this helper needs no connection, adds
    // no delay, takes no injection, writes no journal entry and does not look at `online`.
    std::lock_guard<std::mutex> lock(s.mutex);
    Controller *controller = s.findController(name);
    return controller != nullptr ? body(*controller) : TMXSIM_NO_CONTROLLER;
}

// Every failure becomes the one value TMXSIM_BAD_ARGUMENT, so the host cannot tell from the result
// which TMX status the controller gave.
std::int32_t fromStatus(std::int32_t status) { return status == TMX_OK ? TMXSIM_OK : TMXSIM_BAD_ARGUMENT; }

// Copies `text` cut to the buffer and returns its full length, as snprintf does.
std::size_t copyOut(const std::string &text, char *buffer, std::size_t size) {
    // A null buffer skips the copy, so a caller can ask for the length first. The length leaves
    // out the ending zero: a text of length 5 needs a buffer of 6.
    if (buffer != nullptr) platform::copyBounded(buffer, size, text);
    return text.size();
}

// The current controller time, broken down, with the PC clock's milliseconds.
bool controllerNow(const Controller &controller, TmxSimTime &time) {
    // The offset is whole seconds, so it is added after the division and the milliseconds stay
    // those of the PC clock. With 1700000000250 ms and an offset of 3600, the time broken down is
    // second 1700003600 and the milliseconds are 250.
    std::tm local{};
    const std::int64_t milliseconds = platform::wallClockMilliseconds();
    if (!platform::localTime(milliseconds / 1000 + controller.clockOffsetSeconds, local)) return false;
    // std::tm counts years from 1900 and months from 0, hence the two additions. It may also hold
    // second 60 for a leap second, which is cut to 59 here.
    time = {local.tm_year + 1900,
            local.tm_mon + 1,
            local.tm_mday,
            local.tm_hour,
            local.tm_min,
            local.tm_sec > 59 ? 59 : local.tm_sec,
            static_cast<std::int32_t>(milliseconds % 1000)};
    return true;
}

} // namespace
} // namespace vektdll

using namespace vektdll;

extern "C" {

TMXSIM_API int32_t TmxSimLoadPlant(const char *path) {
    // A null path and an empty one both mean the discovered file. Finding and reading the file
    // happen before the lock is taken, so other calls are not held up by the disk.
    const std::string file = path != nullptr && path[0] != '\0' ? std::string(path) : discoverPlantFile();
    Plant plant;
    const bool read = readPlantFile(file, plant);
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The new plant goes in even when the file was not found. The old controllers are then gone,
    // and the messages of the empty plant tell why.
    s.replacePlant(std::move(plant), read);
    return read ? TMXSIM_OK : TMXSIM_NO_FILE;
}

TMXSIM_API void TmxSimForgetPlant(void) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Passes the same false as a load whose file was missing, but with an empty path and no
    // messages.
    s.replacePlant(Plant{}, false);
}

TMXSIM_API int32_t TmxSimResetPlant(void) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.resetPlant();
    return TMXSIM_OK;
}

TMXSIM_API size_t TmxSimPlantPath(char *buffer, size_t size) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return copyOut(s.plant.path, buffer, size);
}

TMXSIM_API size_t TmxSimPlantMessages(char *buffer, size_t size) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::string text;
    // Each message ends in a newline, the last one too, and the returned length counts them: "a"
    // and "bc" give "a\nbc\n" and 5.
    for (const std::string &message : s.plant.messages) text += message + '\n';
    return copyOut(text, buffer, size);
}

TMXSIM_API int32_t TmxSimControllerCount(void) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<int32_t>(s.plant.controllers.size());
}

TMXSIM_API int32_t TmxSimControllerName(int32_t index, char *buffer, size_t size) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The index is judged before the buffer, so a caller counting up from 0 gets
    // TMXSIM_NO_CONTROLLER at the end of the list whatever buffer it passed.
    if (index < 0 || static_cast<std::size_t>(index) >= s.plant.controllers.size()) return TMXSIM_NO_CONTROLLER;
    if (buffer == nullptr || size == 0) return TMXSIM_BAD_ARGUMENT;
    // The full length from copyOut is dropped here, so a name that was cut still gives TMXSIM_OK.
    copyOut(s.plant.controllers[static_cast<std::size_t>(index)].name, buffer, size);
    return TMXSIM_OK;
}

TMXSIM_API int32_t TmxSimControllerFor(const TmxChannelSetup *setup, char *buffer, size_t size) {
    if (setup == nullptr || buffer == nullptr || size == 0) return TMXSIM_BAD_ARGUMENT;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Controller *controller = s.controllerFor(*setup);
    // Follows the rule of TmxConnectChannel: a modem controller cannot be reached over a direct
    // channel, so a setup with useModem 0 finds nobody there. Whether the controller is online
    // plays no part.
    if (controller == nullptr || (controller->modem && setup->useModem == 0)) return TMXSIM_NO_CONTROLLER;
    copyOut(controller->name, buffer, size);
    return TMXSIM_OK;
}

TMXSIM_API int32_t TmxSimReadValues(const char *controller, char letter, uint32_t first, uint32_t count,
                                    int32_t *values) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        return fromStatus(c.readWords(letter, first, count, values));
    });
}

TMXSIM_API int32_t TmxSimWriteValues(const char *controller, char letter, uint32_t first, uint32_t count,
                                     const int32_t *values) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        return fromStatus(c.writeWords(letter, first, count, values));
    });
}

TMXSIM_API int32_t TmxSimReadBits(const char *controller, char letter, uint32_t first, uint32_t count, char *text) {
    return onController(
        controller, [&](Controller &c) -> std::int32_t { return fromStatus(c.readBits(letter, first, count, text)); });
}

// The length of the text is the number of elements written: "101" writes three, starting at
// `first`. Letters are handed on as they come, without the limit to 'O' and 'F' that TmxWrOF sets
// for the PC side.
TMXSIM_API int32_t TmxSimWriteBits(const char *controller, char letter, uint32_t first, const char *text) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        if (text == nullptr) return TMXSIM_BAD_ARGUMENT;
        const std::size_t length = std::strlen(text);
        // size_t can be wider than the 32-bit count, so a longer text is turned down before the
        // cast could shorten its length.
        if (length > UINT32_MAX) return TMXSIM_BAD_ARGUMENT;
        return fromStatus(c.writeBits(letter, first, static_cast<std::uint32_t>(length), text));
    });
}

TMXSIM_API int32_t TmxSimGetDisplay(const char *controller, int32_t *value) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        if (value == nullptr) return TMXSIM_BAD_ARGUMENT;
        *value = c.display;
        return TMXSIM_OK;
    });
}

TMXSIM_API int32_t TmxSimSetDisplay(const char *controller, int32_t value) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        c.display = value;
        return TMXSIM_OK;
    });
}

TMXSIM_API int32_t TmxSimGetCpuStatus(const char *controller, int32_t cpu, uint16_t *status) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        std::uint32_t word = 0;
        // The null test comes first, and nothing is stored unless the read succeeded. The
        // controller gives a 32-bit word, of which the host receives the low 16 bits.
        if (status == nullptr || c.readCpuStatus(cpu, &word) != TMX_OK) return TMXSIM_BAD_ARGUMENT;
        *status = static_cast<std::uint16_t>(word);
        return TMXSIM_OK;
    });
}

TMXSIM_API int32_t TmxSimSetCpuStatus(const char *controller, int32_t cpu, uint16_t status) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        // The number indexes the cpuStatus array directly, so it must lie between 0 and kCpuCount
        // - 1.
        if (cpu < 0 || cpu >= kCpuCount) return TMXSIM_BAD_ARGUMENT;
        c.cpuStatus[static_cast<std::size_t>(cpu)] = status;
        return TMXSIM_OK;
    });
}

TMXSIM_API int32_t TmxSimReadItems(const char *controller, int32_t block, uint32_t first, uint32_t count,
                                   uint32_t *items) {
    return onController(
        controller, [&](Controller &c) -> std::int32_t { return fromStatus(c.readItems(block, first, count, items)); });
}

TMXSIM_API int32_t TmxSimWriteItems(const char *controller, int32_t block, uint32_t first, uint32_t count,
                                    const uint32_t *items) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        return fromStatus(c.writeItems(block, first, count, items));
    });
}

TMXSIM_API int32_t TmxSimGetClockOffset(const char *controller, int64_t *seconds) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        if (seconds == nullptr) return TMXSIM_BAD_ARGUMENT;
        *seconds = c.clockOffsetSeconds;
        return TMXSIM_OK;
    });
}

// The offset is added to the PC clock's seconds when a time stamp is appended without a time: 3600
// puts the controller one hour ahead, a negative value behind.
TMXSIM_API int32_t TmxSimSetClockOffset(const char *controller, int64_t seconds) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        c.clockOffsetSeconds = seconds;
        return TMXSIM_OK;
    });
}

TMXSIM_API int32_t TmxSimReadClock(const char *controller, ClockRecord *clock) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        if (clock == nullptr) return TMXSIM_BAD_ARGUMENT;
        return fromStatus(c.readClock(*clock));
    });
}

TMXSIM_API int32_t TmxSimSetOnline(const char *controller, int32_t online) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        // An offline controller answers calls on its handles with TMX_NORESP. It can still be
        // connected to: TmxConnectChannel then hands out a handle together with that status.
        c.online = online != 0;
        return TMXSIM_OK;
    });
}

TMXSIM_API int32_t TmxSimGetOnline(const char *controller, int32_t *online) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        if (online == nullptr) return TMXSIM_BAD_ARGUMENT;
        *online = c.online ? 1 : 0;
        return TMXSIM_OK;
    });
}

TMXSIM_API int32_t TmxSimAppendTimeStamp(const char *controller, int32_t block, char dataType, uint16_t gateAddress,
                                         const TmxSimTime *time, uint32_t value) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        // Declared outside the `if` because `time` may be pointed at it and must stay valid until
        // appendTimeStamp has returned.
        TmxSimTime now{};
        if (time == nullptr) {
            if (!controllerNow(c, now)) return TMXSIM_BAD_ARGUMENT;
            time = &now;
        }
        // This result goes to the host unchanged, without fromStatus, so a refusal keeps its own
        // code.
        return c.appendTimeStamp(block, dataType, gateAddress, *time, value);
    });
}

TMXSIM_API int32_t TmxSimReadTimeStampHeader(const char *controller, int32_t block, uint32_t header[8]) {
    return onController(controller, [&](Controller &c) -> std::int32_t {
        const auto found = c.blocks.find(block);
        // Looks the block up with find, so asking for a missing block does not create it. A block
        // of 7 items is too short for the 8-word header and counts as no buffer, which is reported
        // ahead of a null `header`.
        if (found == c.blocks.end() || found->second.size() < 8) return TMXSIM_NO_BUFFER;
        if (header == nullptr) return TMXSIM_BAD_ARGUMENT;
        std::memcpy(header, found->second.data(), 8 * sizeof(std::uint32_t));
        return TMXSIM_OK;
    });
}

TMXSIM_API int32_t TmxSimInjectStatus(const char *function, const char *controller, int32_t status, uint32_t calls,
                                      int32_t countChange) {
    const std::optional<Function> which = function != nullptr ? functionByName(function) : std::nullopt;
    // Only functions that answersStatus accepts can be given an injection, while TmxSimSetDelay
    // takes every name functionByName knows.
    if (!which || !answersStatus(*which)) return TMXSIM_BAD_ARGUMENT;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // A null controller is stored as an empty name. A status of TMX_OK makes no call fail, but
    // such an entry is still of use: TmxRdDBItem applies its countChange.
    s.injections.push_back({*which, controller != nullptr ? controller : "", status, calls, countChange});
    return TMXSIM_OK;
}

TMXSIM_API void TmxSimClearInjections(void) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.injections.clear();
}

TMXSIM_API int32_t TmxSimSetDelay(const char *function, const char *controller, uint32_t milliseconds) {
    const std::optional<Function> which = function != nullptr ? functionByName(function) : std::nullopt;
    if (!which) return TMXSIM_BAD_ARGUMENT;
    const std::string name = controller != nullptr ? controller : "";
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The old entry for the same function and controller goes first, so a new delay replaces it
    // and does not add to it: 500 and then 200 leaves 200, and 0 leaves none. An entry with the
    // empty name is a pair of its own and does not disturb those of named controllers.
    std::erase_if(s.delays, [&](const Delay &delay) {
        return delay.function == *which && platform::equalsIgnoreCase(delay.controller, name);
    });
    if (milliseconds != 0) s.delays.push_back({*which, name, milliseconds});
    return TMXSIM_OK;
}

TMXSIM_API uint32_t TmxSimJournalSize(void) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return static_cast<uint32_t>(s.journal.size());
}

TMXSIM_API int32_t TmxSimJournalEntry(uint32_t index, TmxSimJournalRecord *record) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // The size and the entry are fetched under separate locks, so the journal may be cleared
    // between the two calls. The index is therefore tested again here against the current size.
    if (record == nullptr || index >= s.journal.size()) return TMXSIM_BAD_ARGUMENT;
    const JournalEntry &entry = s.journal[index];
    // Zeroing the whole record first keeps old bytes of the caller's buffer from remaining behind
    // the shorter texts.
    std::memset(record, 0, sizeof *record);
    platform::copyBounded(record->function, sizeof record->function, functionName(entry.function));
    platform::copyBounded(record->controller, sizeof record->controller, entry.controller);
    platform::copyBounded(record->arguments, sizeof record->arguments, entry.arguments);
    record->status = entry.status;
    record->tick = entry.tick;
    return TMXSIM_OK;
}

TMXSIM_API void TmxSimClearJournal(void) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.journal.clear();
}

TMXSIM_API int32_t TmxSimConnectionState(const char *controller, int32_t *handles, int32_t *mode) {
    if (controller == nullptr) return TMXSIM_NO_CONTROLLER;
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const Controller *found = s.findController(controller);
    if (found == nullptr) return TMXSIM_NO_CONTROLLER;
    // Connections hold the controller's position in the plant's vector, so the pointer found by
    // name is turned back into that position for the comparison below.
    const std::size_t index = static_cast<std::size_t>(found - s.plant.controllers.data());
    std::int32_t open = 0;
    // Stays -1 when no handle is open to this controller. With handles 3 and 7 open, the count is
    // 2 and the mode is that of handle 7.
    std::int32_t latest = -1;
    for (const auto &[handle, connection] : s.connections) { // ascending: the last is the latest
        if (connection.controller != index) continue;
        ++open;
        latest = connection.mode;
    }
    // Either result may be left out by passing null.
    if (handles != nullptr) *handles = open;
    if (mode != nullptr) *mode = latest;
    return TMXSIM_OK;
}

TMXSIM_API int32_t TmxSimIsInitialised(void) {
    State &s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    // Set by a successful TmxInitInterface and cleared by TmxExitInterface. An initialisation that
    // fails leaves it as it was.
    return s.initialised ? 1 : 0;
}

} // extern "C"
