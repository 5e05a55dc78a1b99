// Scenarios: what the host does, step by step, and what it expects to see. One step a line;
// blank lines and lines whose first non-blank character is '#' are skipped. Quoted texts run
// from the first to the last double quote of the line and are taken literally.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kdxhost {

enum class StepKind {
    Say,            // say "text"
    Read,           // read TAG
    Write,          // write TAG VALUE...
    Sample,         // sample [N]
    Wait,           // wait MS
    WaitFor,        // wait-for TAG MATCH [MS]
    WaitLog,        // wait-log "line" [MS]
    Show,           // show
    End,            // end
    Expect,         // expect TAG[k] MATCH
    ExpectResult,   // expect-result TAG RC
    ExpectFlag,     // expect-flag TAG FLAG
    ExpectTime,     // expect-time TAG "YYYY-MM-DD HH:MM:SS.mmm"
    ExpectReads,    // expect-reads TAG N
    ExpectLog,      // expect-log "line"
    ExpectNoLog,    // expect-no-log "line"
    ExpectLogCount, // expect-log-count "line" N
    ExpectStart,    // expect-start DRIVER RC
    ExpectPlc,      // expect-plc CONTROLLER RESOURCE MATCH
    ExpectLink,     // expect-link CONTROLLER connected|disconnected
    PlcSet,         // plc set CONTROLLER RESOURCE VALUE[,VALUE...]
    PlcEvent,       // plc event CONTROLLER BLOCK TYPE GATE VALUE [at DATE TIME]
    PlcOnline,      // plc online CONTROLLER 0|1
    PlcFail,        // plc fail FUNCTION STATUS [CALLS [CONTROLLER]]
    PlcDelay,       // plc delay FUNCTION MS [CONTROLLER]
    PlcReset,       // plc reset
};

// An expected value: one number, an inclusive range "LOW..HIGH", or "none" (no value yet).
struct ValueMatch {
    bool none = false;
    double low = 0;
    double high = 0;

    bool matches(double value) const { return !none && value >= low && value <= high; }
    // The same test for a float gate, in single precision (a written 0.1 reads back as the
    // single nearest to it).
    bool matchesSingle(double value) const;
    std::string text() const;
};
std::optional<ValueMatch> parseValueMatch(std::string_view text);

// A controller resource of the plc steps: R/C/T<n> words, I/O/F<n> bits, DB<b>.<i> data block
// items, "display", "cpu<n>", "clock-offset".
struct PlcResource {
    enum class Kind { Word, Bit, Item, Display, Cpu, ClockOffset } kind = Kind::Word;
    char letter = 'R';
    std::uint32_t index = 0; // element, item or CPU
    std::int32_t block = 0;
    std::string text; // as written
};
std::optional<PlcResource> parsePlcResource(std::string_view text);

// A broken-down local time "YYYY-MM-DD HH:MM:SS[.mmm]".
struct LocalTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, millisecond = 0;
};
std::optional<LocalTime> parseLocalTime(std::string_view date, std::string_view time);
std::string formatLocalTime(const LocalTime &time);

struct Step {
    StepKind kind = StepKind::Say;
    int line = 0;
    std::string source;              // the line as written, trimmed
    std::string tag;                 // tag name
    int element = 0;                 // Expect: TAG[k]
    std::vector<std::string> values; // Write values; PlcSet values
    std::string text;                // quoted text; PlcFail/PlcDelay function name
    std::string controller;
    PlcResource resource;
    ValueMatch match;
    std::int64_t number = 0;       // N, MS, RC, FLAG, STATUS, driver
    std::int64_t number2 = 0;      // PlcFail calls; PlcEvent gate address; ExpectStart rc
    char letter = 0;               // PlcEvent data type
    std::string valueText;         // PlcEvent value as written
    std::optional<LocalTime> time; // PlcEvent "at" time; ExpectTime
    bool flag = false;             // ExpectLink connected; PlcOnline
};

struct Scenario {
    std::vector<Step> steps;
    std::vector<std::string> errors; // "file:line: message"
};

Scenario parseScenario(std::string_view content, const std::string &fileName);

// Longest wait a step may ask for, in milliseconds.
inline constexpr std::int64_t kMaxWaitMs = 600000;
// What wait-for and wait-log wait when the step names no limit.
inline constexpr std::int64_t kDefaultWaitLimitMs = 20000;

} // namespace kdxhost
