/*
 * Checks the parser that turns a scenario's text into steps, and on their own the parsers for
 * value matches, controller resources and local times. parseScenario takes the text and the name
 * to show in messages, and returns steps and errors together: a refused line adds an error but no
 * step, and parsing goes on after it. Accepted lines are tested one at a time through only(),
 * refused ones between two good lines. The fields of Step are shared between step kinds, so what
 * number or text holds depends on the kind.
 */
#include "tools/kdxhost/scenario.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kdxhost {
namespace {

using testing::ElementsAre;

// Parses one line that must be accepted and give exactly one step. The expectations do not stop
// the test, so a line without a step returns a default Step rather than reading the front of an
// empty vector.
Step only(const std::string &line) {
    const Scenario scenario = parseScenario(line, "s.scn");
    EXPECT_THAT(scenario.errors, testing::IsEmpty()) << line;
    EXPECT_EQ(scenario.steps.size(), 1u) << line;
    return scenario.steps.empty() ? Step{} : scenario.steps.front();
}

TEST(Scenario, EveryStepKindIsRecognised) {
    // Several words begin alike, such as wait, wait-for and wait-log, or expect and its longer
    // forms, so the table also shows that the whole word decides. For plc the second word selects
    // the kind.
    const std::pair<const char *, StepKind> cases[] = {
        {"say \"hello\"", StepKind::Say},
        {"read Level", StepKind::Read},
        {"write Level 1", StepKind::Write},
        {"sample", StepKind::Sample},
        {"wait 10", StepKind::Wait},
        {"wait-for Status 7", StepKind::WaitFor},
        {"wait-log \"x\"", StepKind::WaitLog},
        {"show", StepKind::Show},
        {"end", StepKind::End},
        {"expect Level 1", StepKind::Expect},
        {"expect-result Level 0", StepKind::ExpectResult},
        {"expect-flag Level 4", StepKind::ExpectFlag},
        {"expect-time Level \"2024-05-06 07:08:09.123\"", StepKind::ExpectTime},
        {"expect-reads Level 3", StepKind::ExpectReads},
        {"expect-log \"x\"", StepKind::ExpectLog},
        {"expect-no-log \"x\"", StepKind::ExpectNoLog},
        {"expect-log-count \"x\" 2", StepKind::ExpectLogCount},
        {"expect-start 1 0", StepKind::ExpectStart},
        {"expect-plc Press R100 5", StepKind::ExpectPlc},
        {"expect-link Press connected", StepKind::ExpectLink},
        {"plc set Press R100 1", StepKind::PlcSet},
        {"plc event Pump 20 R 500 1", StepKind::PlcEvent},
        {"plc online Pump 0", StepKind::PlcOnline},
        {"plc fail TmxRdRTC 6", StepKind::PlcFail},
        {"plc delay TmxRdRTC 5", StepKind::PlcDelay},
        {"plc reset", StepKind::PlcReset},
    };
    for (const auto &[line, kind] : cases) EXPECT_EQ(only(line).kind, kind) << line;
}

TEST(Scenario, ArgumentsLandInTheirFields) {
    // Values stay text in the step, with their sign or 0x prefix.
    const Step write = only("write Temps 1 -2 0x10");
    EXPECT_EQ(write.tag, "Temps");
    EXPECT_THAT(write.values, ElementsAre("1", "-2", "0x10"));

    // The index in brackets is split off the tag name and goes into element.
    const Step expect = only("expect Temps[3] 1.5..2");
    EXPECT_EQ(expect.tag, "Temps");
    EXPECT_EQ(expect.element, 3);
    EXPECT_DOUBLE_EQ(expect.match.low, 1.5);
    EXPECT_DOUBLE_EQ(expect.match.high, 2.0);

    // number is the time limit here; the next line shows the default that applies when it is left
    // out.
    const Step waitFor = only("wait-for Status 7 500");
    EXPECT_EQ(waitFor.number, 500);
    EXPECT_EQ(only("wait-for Status 7").number, kDefaultWaitLimitMs);
    EXPECT_EQ(only("sample").number, 1);
    EXPECT_EQ(only("sample 3").number, 3);

    // The quoted text runs to the last quote on the line, so the inner quotes stay part of it and
    // the count is read from what follows.
    const Step count = only("expect-log-count \"KDXLMR01: a \"quoted\" word\" 2");
    EXPECT_EQ(count.text, "KDXLMR01: a \"quoted\" word");
    EXPECT_EQ(count.number, 2);

    const Step start = only("expect-start 2 1");
    EXPECT_EQ(start.number, 2);
    EXPECT_EQ(start.number2, 1);

    // The block goes into number, the gate into number2, and the value stays text. The time after
    // `at` is local and may omit the milliseconds, which are then 0.
    const Step event = only("plc event Pump 20 P 501 2.5 at 2024-05-06 07:08:10");
    EXPECT_EQ(event.controller, "Pump");
    EXPECT_EQ(event.number, 20);
    EXPECT_EQ(event.letter, 'P');
    EXPECT_EQ(event.number2, 501);
    EXPECT_EQ(event.valueText, "2.5");
    ASSERT_TRUE(event.time.has_value());
    EXPECT_EQ(formatLocalTime(*event.time), "2024-05-06 07:08:10.000");

    // The second number is optional and defaults to 1, as the last line of this group shows, so an
    // explicit 0 must stay distinct from a missing one.
    const Step fail = only("plc fail TmxRdRTC 6 0 Pump");
    EXPECT_EQ(fail.text, "TmxRdRTC");
    EXPECT_EQ(fail.number, 6);
    EXPECT_EQ(fail.number2, 0);
    EXPECT_EQ(fail.controller, "Pump");
    EXPECT_EQ(only("plc fail TmxRdRTC 6").number2, 1);

    // Commas separate values with or without a blank after them, so `1, 2,3` gives three.
    const Step set = only("plc set Press R100 1, 2,3");
    EXPECT_THAT(set.values, ElementsAre("1", "2", "3"));
    EXPECT_EQ(set.resource.kind, PlcResource::Kind::Word);
    EXPECT_EQ(set.resource.index, 100u);
}

TEST(Scenario, QuotedTextIsTakenLiterallyBetweenTheFirstAndLastQuote) {
    // The raw string holds a real backslash: the parser must keep it and not treat it as an
    // escape.
    const Step step = only(R"(expect-log "KDXLMR01: Initialization file '.\KDXLMR01.INT' not found!")");
    EXPECT_EQ(step.text, R"(KDXLMR01: Initialization file '.\KDXLMR01.INT' not found!)");
    EXPECT_EQ(only("expect-log \"\"").text, "");
    EXPECT_EQ(only("expect-log \"  two  blanks  \"").text, "  two  blanks  ");
}

TEST(Scenario, RefusedLinesAreReportedWithTheirLineAndTheRestIsParsed) {
    // Limits are tested one step outside: 600001 for wait, 8192 for a data block, 0 for the cycle
    // count. Too many arguments give the same usage message as too few, as `read` and `read A B`
    // show. A range with its ends reversed, 5..1, is refused, not swapped, and a time of the right
    // shape is still refused for month 13.
    const std::pair<const char *, const char *> cases[] = {
        {"jump Level", "unknown step 'jump'"},
        {"plc explode Press", "unknown plc step (set, event, online, fail, delay, reset)"},
        {"read", "expected: read TAG"},
        {"read A B", "expected: read TAG"},
        {"write Level", "expected: write TAG VALUE [VALUE...]"},
        {"sample 0", "cycle count '0' is not a number from 1 to 100000"},
        {"wait -1", "wait '-1' is not a number from 0 to 600000"},
        {"wait 600001", "wait '600001' is not a number from 0 to 600000"},
        {"expect Level twelve", "'twelve' is not a value, a range LOW..HIGH or none"},
        {"expect Level 5..1", "'5..1' is not a value, a range LOW..HIGH or none"},
        {"expect Level[x] 1", "'Level[x]' is not a tag name or NAME[k]"},
        {"expect-log", "expect-log needs a text in double quotes"},
        {"expect-log KDXLMR01", "expected: expect-log \"line\""},
        {"expect-log \"unterminated", "unterminated quoted text"},
        {"expect-log-count \"x\"", "expected: expect-log-count \"line\" N"},
        {"expect-time Level \"2024-13-01 00:00:00\"", "'2024-13-01 00:00:00' is not a time YYYY-MM-DD HH:MM:SS[.mmm]"},
        {"expect-link Press up", "expected: expect-link CONTROLLER connected|disconnected"},
        {"expect-plc Press Q5 1",
         "'Q5' is not a controller resource (R5, C5, T5, I5, O5, F5, DB5.3, display, cpu0, clock-offset)"},
        {"plc set Press F3 12", "'12' is not a value for F3"},
        {"plc set Press display 1,2", "'display' takes one value"},
        {"plc event Pump 8192 R 1 1", "data block '8192' is not a number from 0 to 8191"},
        {"plc event Pump 20 RR 1 1", "record type 'RR' is not one character (C, R, T, F, I, O or P)"},
        {"plc event Pump 20 P 1 x", "'x' is not a value for a record of type P"},
        {"plc event Pump 20 R 1 1 on 2024-01-01 00:00:00",
         "expected: plc event CONTROLLER BLOCK TYPE GATE VALUE [at YYYY-MM-DD HH:MM:SS[.mmm]]"},
        {"plc online Pump yes", "expected: plc online CONTROLLER 0|1"},
        {"read Level \"x\"", "'read' takes no quoted text"},
    };
    for (const auto &[line, message] : cases) {
        const Scenario scenario = parseScenario(std::string("show\n") + line + "\nend\n", "s.scn");
        // Exactly one error is expected; a follow-up error for the same line would fail here.
        EXPECT_THAT(scenario.errors, ElementsAre(std::string("s.scn:2: ") + message)) << line;
        ASSERT_EQ(scenario.steps.size(), 2u) << line;
        EXPECT_EQ(scenario.steps[1].line, 3);
    }
}

TEST(Scenario, ValueMatches) {
    // `none` is a valid match that does not accept even 0, so it differs from both a refused text
    // and a zero.
    const auto none = parseValueMatch("none");
    ASSERT_TRUE(none);
    EXPECT_FALSE(none->matches(0));
    // The first two dots separate the ends and the third belongs to the number: -1 and .5.
    const auto range = parseValueMatch("-1...5");
    ASSERT_TRUE(range);
    EXPECT_DOUBLE_EQ(range->low, -1);
    EXPECT_DOUBLE_EQ(range->high, 0.5);
    EXPECT_TRUE(range->matches(0.5));
    EXPECT_FALSE(range->matches(0.51));
    // A float gate holds the single nearest to a written 0.1, which is not the double 0.1.
    const auto tenth = parseValueMatch("0.1");
    ASSERT_TRUE(tenth);
    EXPECT_FALSE(tenth->matches(static_cast<double>(0.1f)));
    EXPECT_TRUE(tenth->matchesSingle(static_cast<double>(0.1f)));
    // 0.1000001f is a different single from 0.1f, so the comparison in single precision still
    // tells them apart.
    EXPECT_FALSE(tenth->matchesSingle(static_cast<double>(0.1000001f)));
    // A single value is written back alone, not as a range with equal ends.
    EXPECT_EQ(parseValueMatch("3")->text(), "3");
    EXPECT_EQ(parseValueMatch("-1..1")->text(), "-1..1");
    // Hexadecimal values as the plant file writes them, also as the ends of a range.
    EXPECT_TRUE(parseValueMatch("0x4D2")->matches(1234));
    const auto hexRange = parseValueMatch("0x10..0xFFFFFFFF");
    ASSERT_TRUE(hexRange);
    EXPECT_DOUBLE_EQ(hexRange->low, 16);
    // All 32 bits set reads as 4294967295, not as -1.
    EXPECT_DOUBLE_EQ(hexRange->high, 4294967295.0);
    // The prefix needs at least one digit after it, and hexadecimal digits only.
    EXPECT_FALSE(parseValueMatch("0x"));
    EXPECT_FALSE(parseValueMatch("0xG1"));
}

TEST(Scenario, ControllerResources) {
    using Kind = PlcResource::Kind;
    struct Case {
        const char *text;
        Kind kind;
        char letter;
        std::uint32_t index;
        std::int32_t block;
    };
    // Letters are accepted in either case and stored as capitals: c5 gives 'C'. For DB20.2 the
    // block is 20 and the index 2; resources without a block have block 0. T65535, db8191.16384
    // and CPU6 sit on the upper limits, and the refused texts below go one past each.
    const Case cases[] = {
        {"R100", Kind::Word, 'R', 100, 0},
        {"c5", Kind::Word, 'C', 5, 0},
        {"T65535", Kind::Word, 'T', 65535, 0},
        {"F3", Kind::Bit, 'F', 3, 0},
        {"i0", Kind::Bit, 'I', 0, 0},
        {"DB20.2", Kind::Item, 'R', 2, 20},
        {"db8191.16384", Kind::Item, 'R', 16384, 8191},
        {"display", Kind::Display, 'R', 0, 0},
        {"CPU6", Kind::Cpu, 'R', 6, 0},
        {"clock-offset", Kind::ClockOffset, 'R', 0, 0},
    };
    for (const Case &c : cases) {
        const auto resource = parsePlcResource(c.text);
        // Stops the test here, since the checks below dereference the result.
        ASSERT_TRUE(resource) << c.text;
        EXPECT_EQ(resource->kind, c.kind) << c.text;
        EXPECT_EQ(resource->index, c.index) << c.text;
        EXPECT_EQ(resource->block, c.block) << c.text;
        // The letter is compared just for words and bits; the 'R' in the other rows is never
        // checked.
        if (c.kind == Kind::Word || c.kind == Kind::Bit) {
            EXPECT_EQ(resource->letter, c.letter) << c.text;
        }
    }
    for (const char *bad : {"", "R", "R-1", "R65536", "X5", "DB5", "DB8192.0", "DB5.16385", "cpu7", "cpu", "R1.5"}) {
        EXPECT_FALSE(parsePlcResource(bad).has_value()) << bad;
    }
}

TEST(Scenario, LocalTimes) {
    // A leap day in its last millisecond: the round trip must neither round up nor move to the
    // next day. Comparing text with text keeps the time zone out of the expected value.
    const auto time = parseLocalTime("2024-02-29", "23:59:59.999");
    ASSERT_TRUE(time);
    EXPECT_EQ(formatLocalTime(*time), "2024-02-29 23:59:59.999");
    // Each part needs its full number of digits, so 2024-2-29 and the fraction .5 are refused for
    // their length, while month 0, day 32, hour 24 and minute 60 are refused for their range.
    const std::pair<const char *, const char *> bad[] = {
        {"2024-2-29", "00:00:00"},  {"2024-00-01", "00:00:00"}, {"2024-01-32", "00:00:00"},
        {"2024-01-01", "24:00:00"}, {"2024-01-01", "00:60:00"}, {"2024-01-01", "00:00:00.5"},
        {"2024/01/01", "00:00:00"}, {"2024-01-01", "00:00:0x"},
    };
    for (const auto &[date, clock] : bad) EXPECT_FALSE(parseLocalTime(date, clock).has_value()) << date << " " << clock;
}

} // namespace
} // namespace kdxhost
