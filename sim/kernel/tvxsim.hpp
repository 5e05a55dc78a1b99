// C++ conveniences over the stand-in kernel's control interface, for the host program and the
// test suites. Header-only; link the target tvxkrn.
//
//   tvxsim::reset();
//   auto gate = tvxsim::defineGate("Level", 1, 0, "001R0100", 4);
//   ... run the code under test ...
//   EXPECT_THAT(tvxsim::logLines(32), testing::Contains("KDXLMR01: ..."));
//   EXPECT_TRUE(tvxsim::logHasSequence({"first line", "a later line"}));
//   ASSERT_TRUE(tvxsim::waitUntil([] { return tvxsim::logHas("... Ended ..."); }));
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tvxsim.h"

namespace tvxsim {

struct LogLine {
    std::int32_t level = 0;
    std::string text;
    bool operator==(const LogLine &) const = default;
};

inline void reset() { TvxSimReset(); }

// ---- log ----

// The kernel's own `err` (never the C library's).
inline TvxErrFunction errFunction() { return TvxSimErrFunction(); }
inline void log(std::int32_t level, const std::string &text) { TvxSimLog(level, text.c_str()); }
inline void clearLog() { TvxSimClearLog(); }

// Every kept line, oldest first.
inline std::vector<LogLine> logEntries() {
    std::vector<LogLine> entries;
    const std::uint32_t count = TvxSimLogCount();
    entries.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        LogLine line;
        const std::int32_t length = TvxSimLogLine(i, &line.level, nullptr, 0);
        if (length < 0) {
            break; // cleared meanwhile
        }
        line.text.resize(static_cast<std::size_t>(length) + 1);
        const std::int32_t copied = TvxSimLogLine(i, &line.level, line.text.data(), line.text.size());
        if (copied < 0) {
            break;
        }
        line.text.resize(static_cast<std::size_t>(std::min(copied, length)));
        entries.push_back(std::move(line));
    }
    return entries;
}

// The texts of all lines.
inline std::vector<std::string> logLines() {
    std::vector<std::string> texts;
    for (auto &line : logEntries()) {
        texts.push_back(std::move(line.text));
    }
    return texts;
}

// The texts of the lines at one level.
inline std::vector<std::string> logLines(std::int32_t level) {
    std::vector<std::string> texts;
    for (auto &line : logEntries()) {
        if (line.level == level) {
            texts.push_back(std::move(line.text));
        }
    }
    return texts;
}

// How many lines have exactly this text.
inline std::size_t logCount(std::string_view text) {
    const auto entries = logEntries();
    return static_cast<std::size_t>(
        std::count_if(entries.begin(), entries.end(), [&](const LogLine &line) { return line.text == text; }));
}

inline bool logHas(std::string_view text) { return logCount(text) > 0; }

// A line with exactly this text at this level.
inline bool logHas(std::int32_t level, std::string_view text) {
    const auto entries = logEntries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const LogLine &line) { return line.level == level && line.text == text; });
}

// A line that contains `part` anywhere.
inline bool logContains(std::string_view part) {
    const auto entries = logEntries();
    return std::any_of(entries.begin(), entries.end(),
                       [&](const LogLine &line) { return line.text.find(part) != std::string::npos; });
}

// The texts appear in this order (other lines may come between them).
inline bool logHasSequence(std::initializer_list<std::string_view> texts) {
    const auto entries = logEntries();
    auto next = texts.begin();
    for (const auto &line : entries) {
        if (next == texts.end()) {
            break;
        }
        if (line.text == *next) {
            ++next;
        }
    }
    return next == texts.end();
}

// ---- waiting without fixed sleeps ----

// Polls `condition` until it holds or `limit` passes; true when it held.
template <typename Condition>
bool waitUntil(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        if (condition()) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return condition();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

inline bool waitForLogLine(std::string_view text, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return waitUntil([&] { return logHas(text); }, limit);
}

// ---- gates ----

// Defines a gate and returns its id; throws std::invalid_argument when the kernel refuses.
inline std::uint32_t defineGate(const std::string &name, std::uint8_t kind, std::int32_t driverIndex,
                                const std::string &address, std::uint8_t dataType) {
    const std::int32_t id = TvxSimDefineGate(name.c_str(), kind, driverIndex, address.c_str(), dataType);
    if (id < 0) {
        throw std::invalid_argument("TvxSimDefineGate refused gate " + name);
    }
    return static_cast<std::uint32_t>(id);
}

inline std::uint32_t defineHole() { return static_cast<std::uint32_t>(TvxSimDefineHole()); }

inline std::optional<std::uint32_t> gateFlag(std::uint32_t gateId) {
    std::uint32_t flag = 0;
    if (TvxSimGetGateFlag(gateId, &flag) != TVX_OK) {
        return std::nullopt;
    }
    return flag;
}

// The current value, or nothing when the gate has none (or does not exist).
inline std::optional<TvxSimValue> gateValue(std::uint32_t gateId) {
    TvxSimValue value{};
    if (TvxSimGetGateValue(gateId, &value) != 1) {
        return std::nullopt;
    }
    return value;
}

inline std::vector<TvxSimValue> gateHistory(std::uint32_t gateId) {
    std::vector<TvxSimValue> values;
    const std::int32_t count = TvxSimGateHistoryCount(gateId);
    for (std::int32_t i = 0; i < count; ++i) {
        TvxSimValue value{};
        if (TvxSimGateHistoryEntry(gateId, static_cast<std::uint32_t>(i), &value) != TVX_OK) {
            break;
        }
        values.push_back(value);
    }
    return values;
}

// ---- clients ----

inline std::optional<std::string> clientName(std::uint8_t clientId) {
    const std::int32_t length = TvxSimClientName(clientId, nullptr, 0);
    if (length < 0) {
        return std::nullopt;
    }
    std::string name(static_cast<std::size_t>(length) + 1, '\0');
    if (TvxSimClientName(clientId, name.data(), name.size()) < 0) {
        return std::nullopt;
    }
    name.resize(static_cast<std::size_t>(length));
    return name;
}

// The id of the client of that name, or nothing.
inline std::optional<std::uint8_t> findClient(const std::string &name) {
    const std::uint8_t id = TvxSimFindClient(name.c_str());
    if (id == 0) {
        return std::nullopt;
    }
    return id;
}

// ---- faults ----

// Injects a failure for the next `count` calls; throws when the name is unknown.
inline void failNext(const std::string &function, std::uint16_t result, std::int32_t count = 1) {
    if (TvxSimFailNext(function.c_str(), result, count) != TVX_OK) {
        throw std::invalid_argument("TvxSimFailNext refused " + function);
    }
}

inline void failGate(const std::string &function, std::uint32_t gateId, std::uint16_t result, std::int32_t count = 1) {
    if (TvxSimFailGate(function.c_str(), gateId, result, count) != TVX_OK) {
        throw std::invalid_argument("TvxSimFailGate refused " + function);
    }
}

inline std::int64_t callCount(const std::string &function) { return TvxSimCallCount(function.c_str()); }

} // namespace tvxsim
