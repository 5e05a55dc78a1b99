// C++ binding of the simulated controllers' control interface (tmxsim.h), looked up by name in
// a VektDll.Dll that the caller has loaded. Load the same file the driver loads, so both share
// one library state. Header-only; needs the platform layer (kdx_platform).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/library.h"
#include "sim/plc/tmxsim.h"

namespace tmxsim {

// Holds its own strings, copied out of the fixed-size TmxSimJournalRecord, so an entry stays valid
// after the journal is cleared. The field order matters: journal() fills it by position.
struct JournalEntry {
    std::string function;
    std::string controller;
    std::string arguments;
    std::int32_t status = 0;
    std::uint32_t tick = 0;
};

// The -1 defaults double as the failure result, because connection() resets to them when the call
// fails. A known controller without open handles differs from an unknown one by its handle count,
// not by its mode.
struct ConnectionState {
    std::int32_t handles = -1; // -1: no such controller
    std::int32_t mode = -1;    // connect mode of the latest open handle, -1 when none
};

// clang-format off
#define TMXSIM_FUNCTIONS(X)                                                                        \
    X(TmxSimLoadPlant) X(TmxSimForgetPlant) X(TmxSimResetPlant) X(TmxSimPlantPath)                 \
    X(TmxSimPlantMessages) X(TmxSimControllerCount) X(TmxSimControllerName) X(TmxSimControllerFor) \
    X(TmxSimReadValues)                                                                            \
    X(TmxSimWriteValues) X(TmxSimReadBits) X(TmxSimWriteBits) X(TmxSimGetDisplay)                  \
    X(TmxSimSetDisplay) X(TmxSimGetCpuStatus) X(TmxSimSetCpuStatus) X(TmxSimReadItems)             \
    X(TmxSimWriteItems) X(TmxSimGetClockOffset) X(TmxSimSetClockOffset) X(TmxSimReadClock)         \
    X(TmxSimSetOnline) X(TmxSimGetOnline) X(TmxSimAppendTimeStamp) X(TmxSimReadTimeStampHeader)    \
    X(TmxSimInjectStatus) X(TmxSimClearInjections) X(TmxSimSetDelay) X(TmxSimJournalSize)          \
    X(TmxSimJournalEntry) X(TmxSimClearJournal) X(TmxSimConnectionState) X(TmxSimIsInitialised)
// clang-format on

class Control {
public:
    // Binds every function; bound() tells whether all were found.
    explicit Control(platform::LibraryHandle library) {
// The pointer type comes from the declaration in tmxsim.h, so a changed signature there carries
// over to the pointer and to the wrapper that calls it. decltype does not evaluate its operand, so
// this needs no import library. The lookup uses the exact spelling of the name.
#define TMXSIM_BIND(name)                                                                                              \
    name##_ = platform::findFunction<decltype(&::name)>(library, #name);                                               \
    if (name##_ == nullptr) missing_ += (missing_.empty() ? "" : ", ") + std::string(#name);
        // A failed lookup does not stop the loop, so missing_ ends up with every absent name, for
        // example "TmxSimSetDelay, TmxSimJournalSize". The handle is not kept in a member: the
        // library must stay loaded for as long as this object is used, or the pointers dangle.
        TMXSIM_FUNCTIONS(TMXSIM_BIND)
#undef TMXSIM_BIND
    }

    // Check this before calling any wrapper below: they call through their pointers without
    // testing for null.
    bool bound() const { return missing_.empty(); }
    // The names that were not found, comma-separated.
    const std::string &missing() const { return missing_; }

    // Plant.
    std::int32_t loadPlant(const std::string &path) const { return TmxSimLoadPlant_(path.c_str()); }
    // The null path asks for the discovery rule. loadPlant() cannot do so, since c_str() is never
    // null.
    std::int32_t discoverPlant() const { return TmxSimLoadPlant_(nullptr); }
    void forgetPlant() const { TmxSimForgetPlant_(); }
    std::int32_t resetPlant() const { return TmxSimResetPlant_(); }
    std::string plantPath() const { return text(TmxSimPlantPath_); }
    std::string plantMessages() const { return text(TmxSimPlantMessages_); }
    std::vector<std::string> controllers() const {
        std::vector<std::string> names;
        // The count is read once. An index that no longer answers, say after another thread loaded
        // a smaller plant, is skipped, so the list can be shorter than the count.
        const std::int32_t count = TmxSimControllerCount_();
        for (std::int32_t k = 0; k < count; ++k) {
            char name[256] = {};
            if (TmxSimControllerName_(k, name, sizeof name) == TMXSIM_OK) names.emplace_back(name);
        }
        return names;
    }

    // The controller a connect with this setup reaches; nothing when none does.
    std::optional<std::string> controllerFor(const TmxChannelSetup &setup) const {
        char name[256] = {};
        if (TmxSimControllerFor_(&setup, name, sizeof name) != TMXSIM_OK) return std::nullopt;
        return std::string(name);
    }

    // Memory. Failed reads give an empty result.
    std::vector<std::int32_t> readValues(const std::string &controller, char letter, std::uint32_t first,
                                         std::uint32_t count) const {
        // The library writes through a raw pointer, so the vector needs its full size before the
        // call. A count of zero never reaches the library and also gives an empty result, so empty
        // alone does not prove a failure.
        std::vector<std::int32_t> values(count);
        if (count == 0 || TmxSimReadValues_(controller.c_str(), letter, first, count, values.data()) != TMXSIM_OK)
            values.clear();
        return values;
    }
    std::int32_t writeValues(const std::string &controller, char letter, std::uint32_t first,
                             const std::vector<std::int32_t> &values) const {
        // The range length is the vector's size, passed as 32 bits.
        return TmxSimWriteValues_(controller.c_str(), letter, first, static_cast<std::uint32_t>(values.size()),
                                  values.data());
    }
    std::string readBits(const std::string &controller, char letter, std::uint32_t first, std::uint32_t count) const {
        // One character more than asked for, because the library ends the text with a zero: 8 bits
        // need 9 characters, and the resize below drops the ninth.
        std::string bits(count + 1u, '\0');
        if (count == 0 || TmxSimReadBits_(controller.c_str(), letter, first, count, bits.data()) != TMXSIM_OK)
            return {};
        bits.resize(count);
        return bits;
    }
    std::int32_t writeBits(const std::string &controller, char letter, std::uint32_t first,
                           const std::string &bits) const {
        // No count is passed; the text's terminating zero ends the range. "1011" from first 10
        // turns 10, 12 and 13 on and 11 off.
        return TmxSimWriteBits_(controller.c_str(), letter, first, bits.c_str());
    }
    std::optional<std::int32_t> display(const std::string &controller) const {
        std::int32_t value = 0;
        // An empty optional keeps a failed read apart from a display that really shows 0.
        if (TmxSimGetDisplay_(controller.c_str(), &value) != TMXSIM_OK) return std::nullopt;
        return value;
    }
    std::int32_t setDisplay(const std::string &controller, std::int32_t value) const {
        return TmxSimSetDisplay_(controller.c_str(), value);
    }
    std::optional<std::uint16_t> cpuStatus(const std::string &controller, std::int32_t cpu) const {
        std::uint16_t status = 0;
        if (TmxSimGetCpuStatus_(controller.c_str(), cpu, &status) != TMXSIM_OK) return std::nullopt;
        return status;
    }
    std::int32_t setCpuStatus(const std::string &controller, std::int32_t cpu, std::uint16_t status) const {
        return TmxSimSetCpuStatus_(controller.c_str(), cpu, status);
    }
    std::vector<std::uint32_t> readItems(const std::string &controller, std::int32_t block, std::uint32_t first,
                                         std::uint32_t count) const {
        std::vector<std::uint32_t> items(count);
        if (count == 0 || TmxSimReadItems_(controller.c_str(), block, first, count, items.data()) != TMXSIM_OK)
            items.clear();
        return items;
    }
    std::int32_t writeItems(const std::string &controller, std::int32_t block, std::uint32_t first,
                            const std::vector<std::uint32_t> &items) const {
        return TmxSimWriteItems_(controller.c_str(), block, first, static_cast<std::uint32_t>(items.size()),
                                 items.data());
    }

    // Clock and link.
    std::optional<std::int64_t> clockOffset(const std::string &controller) const {
        std::int64_t seconds = 0;
        if (TmxSimGetClockOffset_(controller.c_str(), &seconds) != TMXSIM_OK) return std::nullopt;
        return seconds;
    }
    std::int32_t setClockOffset(const std::string &controller, std::int64_t seconds) const {
        return TmxSimSetClockOffset_(controller.c_str(), seconds);
    }
    std::optional<ClockRecord> clock(const std::string &controller) const {
        ClockRecord clock{};
        if (TmxSimReadClock_(controller.c_str(), &clock) != TMXSIM_OK) return std::nullopt;
        return clock;
    }
    std::int32_t setOnline(const std::string &controller, bool online) const {
        return TmxSimSetOnline_(controller.c_str(), online ? 1 : 0);
    }
    std::optional<bool> online(const std::string &controller) const {
        std::int32_t online = 0;
        // The optional tells whether the controller answered, its value whether it is online.
        // Testing the optional itself is therefore true for an offline controller too; callers
        // must look at the value.
        if (TmxSimGetOnline_(controller.c_str(), &online) != TMXSIM_OK) return std::nullopt;
        return online != 0;
    }
    ConnectionState connection(const std::string &controller) const {
        ConnectionState state;
        // Restores both defaults, so a failed call cannot leave one field changed and the other
        // not.
        if (TmxSimConnectionState_(controller.c_str(), &state.handles, &state.mode) != TMXSIM_OK) state = {};
        return state;
    }
    bool initialised() const { return TmxSimIsInitialised_() != 0; }

    // Time-stamp rings.
    std::int32_t appendTimeStamp(const std::string &controller, std::int32_t block, char dataType,
                                 std::uint16_t gateAddress, const TmxSimTime &time, std::uint32_t value) const {
        // The address of a reference is never null, so this path always stamps the given time;
        // appendTimeStampNow() passes the null that selects the controller's clock.
        return TmxSimAppendTimeStamp_(controller.c_str(), block, dataType, gateAddress, &time, value);
    }
    // Stamped with the controller's clock.
    std::int32_t appendTimeStampNow(const std::string &controller, std::int32_t block, char dataType,
                                    std::uint16_t gateAddress, std::uint32_t value) const {
        return TmxSimAppendTimeStamp_(controller.c_str(), block, dataType, gateAddress, nullptr, value);
    }
    std::optional<std::array<std::uint32_t, 8>> timeStampHeader(const std::string &controller,
                                                                std::int32_t block) const {
        std::array<std::uint32_t, 8> header{};
        if (TmxSimReadTimeStampHeader_(controller.c_str(), block, header.data()) != TMXSIM_OK) return std::nullopt;
        return header;
    }

    // Faults, delays, journal.
    std::int32_t injectStatus(const std::string &function, std::int32_t status, std::uint32_t calls = 1,
                              const std::string &controller = {}, std::int32_t countChange = 0) const {
        // The argument order differs from the C function so that the controller can default to
        // empty, meaning any. With status 0, calls 1 and countChange -2 on TmxRdDBItem, the next
        // call runs but returns a count lower by 2.
        return TmxSimInjectStatus_(function.c_str(), controller.c_str(), status, calls, countChange);
    }
    void clearInjections() const { TmxSimClearInjections_(); }
    std::int32_t setDelay(const std::string &function, std::uint32_t milliseconds,
                          const std::string &controller = {}) const {
        return TmxSimSetDelay_(function.c_str(), controller.c_str(), milliseconds);
    }
    std::vector<JournalEntry> journal() const {
        std::vector<JournalEntry> entries;
        const std::uint32_t size = TmxSimJournalSize_();
        for (std::uint32_t k = 0; k < size; ++k) {
            TmxSimJournalRecord record{};
            // Size and entries come from separate calls, so the journal may be cleared in between.
            // The loop then stops and returns what it has copied so far.
            if (TmxSimJournalEntry_(k, &record) != TMXSIM_OK) break;
            entries.push_back({record.function, record.controller, record.arguments, record.status, record.tick});
        }
        return entries;
    }
    // The entries of one function, in order.
    std::vector<JournalEntry> journal(const std::string &function) const {
        std::vector<JournalEntry> entries;
        // The temporary vector lives until the loop ends, so its strings can be moved out instead
        // of copied. The name comparison is case-sensitive.
        for (JournalEntry &entry : journal())
            if (entry.function == function) entries.push_back(std::move(entry));
        return entries;
    }
    void clearJournal() const { TmxSimClearJournal_(); }

private:
    template <typename Function>
    static std::string text(Function function) {
        // The first call only asks for the full length; the second fills a buffer with room for
        // the ending zero. A path of 12 characters gets 13 bytes and is then trimmed back to 12.
        const std::size_t length = function(nullptr, 0);
        std::string value(length + 1, '\0');
        function(value.data(), value.size());
        value.resize(length);
        return value;
    }

// Uses the same list as the constructor, so a function added to TMXSIM_FUNCTIONS gets both its
// pointer and its lookup. Null is the starting value until the constructor body binds it.
#define TMXSIM_MEMBER(name) decltype(&::name) name##_ = nullptr;
    TMXSIM_FUNCTIONS(TMXSIM_MEMBER)
#undef TMXSIM_MEMBER
    std::string missing_;
};

#undef TMXSIM_FUNCTIONS

} // namespace tmxsim
