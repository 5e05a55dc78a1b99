/*
 * Executes a scenario against the host one step at a time and prints each outcome with the log
 * lines that came with it. The start report has to run before the steps, since it moves the log
 * position past the start. The run loop hands each step to a dispatcher that picks a handler by
 * kind. Handlers return a success flag, a text and a mark for non-zero results, and the loop does
 * the printing and counting. Waiting handlers poll until a deadline or a stop request, and steps
 * for the simulated controllers go to the plant's control interface instead of the plug-in.
 */
#include "tools/kdxhost/runner.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/stop_request.h"
#include "tools/kdxhost/log_lines.h"
#include "tools/kdxhost/table.h"
#include "tools/kdxhost/text.h"
#include "tools/kdxhost/values.h"

namespace kdxhost {
namespace {

// Outcomes line up after the steps' texts.
constexpr std::size_t kSourceWidth = 44;
// Steps that take longer are named in the summary (wait steps excepted: they wait by design).
constexpr std::int64_t kSlowStepMs = 1000;
constexpr std::size_t kSlowStepsShown = 5;
// How often waiting steps look again.
constexpr unsigned kPollMs = 10;

bool stopped() { return platform::stopRequested() != platform::StopReason::None; }

// The kinds whose step.tag must name a tag of the list. The check before the run and execute both
// rely on this: a new kind that works on a tag has to be added here, or execute would dereference
// a null pointer for it.
bool namesTag(StepKind kind) {
    switch (kind) {
    case StepKind::Read:
    case StepKind::Write:
    case StepKind::WaitFor:
    case StepKind::Expect:
    case StepKind::ExpectResult:
    case StepKind::ExpectFlag:
    case StepKind::ExpectTime:
    case StepKind::ExpectReads: return true;
    default: return false;
    }
}

std::string plcCodeText(std::int32_t code) {
    switch (code) {
    case TMXSIM_OK: return "ok";
    case TMXSIM_RING_FULL: return "the time-stamp ring is full (unread records)";
    case TMXSIM_NO_CONTROLLER: return "no controller of that name in the plant";
    case TMXSIM_NO_BUFFER: return "the block holds no time-stamp ring";
    case TMXSIM_BAD_ARGUMENT: return "refused (resource, range, block or function name)";
    default: return "code " + std::to_string(code);
    }
}

// Wait and expect steps both compare through here, so a value gets the same verdict in either.
// Data type 3 uses the single form of the match.
bool matchesTag(const TagState &tag, const ValueMatch &match, double value) {
    return tag.definition.dataType == 3 ? match.matchesSingle(value) : match.matches(value);
}

} // namespace

// Finds mistakes that would otherwise show only when the run reaches the step, and returns them in
// step order with the scenario's file name and line.
std::vector<std::string> checkScenarioTags(const Scenario &scenario, const TagList &tags, const std::string &fileName) {
    std::vector<std::string> errors;
    for (const Step &step : scenario.steps) {
        if (!namesTag(step.kind)) continue;
        const TagSpec *tag = tags.find(step.tag);
        // Elements count from 0: a tag with a count of 4 has elements 0 to 3, and element 4 is a
        // mistake. The element is looked at only for expect steps.
        if (tag == nullptr) {
            errors.push_back(located(fileName, step.line, "no tag '" + step.tag + "' in the tag list"));
        } else if (step.kind == StepKind::Expect && step.element >= tag->count) {
            errors.push_back(located(fileName, step.line,
                                     "tag '" + step.tag + "' has " + std::to_string(tag->count) +
                                         (tag->count == 1 ? " element" : " elements")));
        }
    }
    return errors;
}

void Runner::printLog(bool explainsFailure) {
    // The lines are taken whether or not they are shown; otherwise those of a step that printed
    // none would turn up under a later one.
    const auto lines = host_.takeNewLogLines();
    const bool show = options_.verbosity == Verbosity::Verbose || explainsFailure;
    if (show) printLogLines(out_, lines, options_.timestamps);
}

std::string Runner::value(const TagState &tag, double value) const {
    return formatValue(tag.definition.dataType, value, options_.hex);
}

// Returns the number of drivers whose cold start failed. Refused addresses are printed and
// totalled but not part of that number, because a scenario may expect them.
int Runner::reportStart() {
    const bool quiet = options_.verbosity == Verbosity::Quiet;
    const bool verbose = options_.verbosity == Verbosity::Verbose;
    int failed = 0;
    for (const std::string &warning : host_.warnings()) std::fprintf(out_, "warning: %s\n", warning.c_str());
    if (!quiet)
        std::fprintf(out_, "plug-in      %s\nlibrary      %s\nplant        %s\n", host_.pluginPath().c_str(),
                     host_.libraryPath().c_str(), host_.plantDirectory().c_str());
    if (verbose) printLogLines(out_, host_.logSince(0, host_.logBeforeStart()), options_.timestamps);
    for (const DriverState &driver : host_.drivers()) {
        // A cold start result of 0 is success. A failed start is printed with its log at any
        // verbosity, a good one only when not quiet, and its log only when verbose.
        const bool ok = driver.coldStartResult == 0;
        failed += ok ? 0 : 1;
        if (quiet && ok) continue;
        std::fprintf(out_, "cold start of driver %u: result %d\n", driver.number, driver.coldStartResult);
        if (verbose || !ok) printLogLines(out_, driver.coldStartLog, options_.timestamps);
    }
    std::size_t refused = 0;
    for (const TagState &tag : host_.tags()) {
        refused += tag.accepted() ? 0 : 1;
        if (!verbose && tag.accepted()) continue;
        // The strings built for this call live until the end of the statement, so the pointers
        // from c_str() stay valid while it prints.
        std::fprintf(out_, "address check of %s (%s, %s%s): result %d%s\n", tag.definition.name.c_str(),
                     tag.definition.address.c_str(), dataTypeName(tag.definition.dataType).c_str(),
                     tag.definition.count > 1 ? (", block of " + std::to_string(tag.definition.count)).c_str() : "",
                     tag.checkResult, tag.accepted() ? "" : " (refused)");
        printLogLines(out_, tag.checkLog, options_.timestamps);
    }
    if (!quiet)
        std::fprintf(out_, "address checks: %zu tags, %zu accepted, %zu refused\n", host_.tags().size(),
                     host_.tags().size() - refused, refused);
    // Without this the first step would print the lines of the start as its own.
    host_.skipLogTo(host_.logAfterStart());
    std::fflush(out_);
    return failed;
}

// Runs the steps in order and carries on after a failed one; only a stop request ends the run
// early. An interrupted step adds to neither stepsRun nor failed.
RunSummary Runner::run(const Scenario &scenario) {
    RunSummary summary;
    const bool quiet = options_.verbosity == Verbosity::Quiet;
    for (const Step &step : scenario.steps) {
        // Looked at before each step, so a request that arrived during a step that does not wait
        // still ends the run here.
        if (stopped()) {
            summary.stopped = true;
            break;
        }
        const auto begin = std::chrono::steady_clock::now();
        const Outcome outcome = execute(step);
        const auto milliseconds =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begin).count();
        // A waiting step cut short by the stop request neither passed nor failed.
        const bool interrupted = !outcome.ok && stopped();
        const std::string text = interrupted ? "interrupted" : (outcome.ok ? "" : "FAILED: ") + outcome.text;
        // An interrupted step has ok set to false, so it is printed even when quiet.
        const bool print = !quiet || !outcome.ok;
        // A source of 30 characters gets 14 spaces and its outcome starts at the common column.
        // One of 44 characters or more gets a single space.
        const std::size_t pad = step.source.size() < kSourceWidth ? kSourceWidth - step.source.size() : 1;
        // The empty branch only skips the step's own line; the log lines are still taken further
        // down.
        if (!print) {
        } else if (step.kind == StepKind::Say) {
            std::fprintf(out_, "[%4d] -- %s\n", step.line, step.text.c_str());
        } else if (text.find('\n') != std::string::npos) {
            // A text of several lines, such as the value table, starts below the step, because
            // padding would line up only its first line.
            std::fprintf(out_, "[%4d] %s\n       %s\n", step.line, step.source.c_str(), text.c_str());
        } else {
            // With an empty string, %*s prints exactly pad spaces.
            std::fprintf(out_, "[%4d] %s%*s%s\n", step.line, step.source.c_str(), static_cast<int>(pad), "",
                         text.c_str());
        }
        // A non-zero result does not fail a read or write step, but its log lines are shown as
        // they are for a failure.
        printLog(!outcome.ok || outcome.refused);
        std::fflush(out_);
        if (interrupted) {
            summary.stopped = true;
            break;
        }
        ++summary.stepsRun;
        summary.failed += outcome.ok ? 0 : 1;
        // The entry holds a pointer into scenario.steps, so the scenario must outlive the summary
        // and its steps must not be moved.
        if (step.kind != StepKind::Wait && milliseconds >= kSlowStepMs)
            summary.slowSteps.push_back({&step, milliseconds});
    }
    // Puts the slowest first and keeps steps of equal time in scenario order before the list is
    // cut. Of seven slow steps the two quickest drop out.
    std::stable_sort(
        summary.slowSteps.begin(), summary.slowSteps.end(),
        [](const RunSummary::Slow &a, const RunSummary::Slow &b) { return a.milliseconds > b.milliseconds; });
    if (summary.slowSteps.size() > kSlowStepsShown) summary.slowSteps.resize(kSlowStepsShown);
    return summary;
}

// Only a request that could not be sent fails the step. A non-zero result is shown and marked, and
// a separate expect-result step can judge it.
Runner::Outcome Runner::readStep(TagState &tag) {
    const ReadOutcome read = host_.read(tag);
    if (!read.sent) return {false, read.error};
    if (read.result != 0) return {true, "-> rc " + std::to_string(read.result), true};
    // For this letter the text holds the result alone, without elements.
    if (tag.letter() == 'X') return {true, "-> rc 0"};
    std::string values;
    for (std::size_t k = 0; k < tag.elements.size(); ++k) {
        if (k > 0) values += ", ";
        values += value(tag, tag.elements[k]);
    }
    return {true, "-> " + values + ", rc 0"};
}

// Looks the tag up once for the kinds that name one, so their handlers get a valid reference.
// Unknown tags are caught here as well, so a run does not depend on checkScenarioTags having been
// called.
Runner::Outcome Runner::execute(const Step &step) {
    TagState *tag = namesTag(step.kind) ? host_.findTag(step.tag) : nullptr;
    if (namesTag(step.kind) && tag == nullptr) return {false, "no tag '" + step.tag + "'"};
    switch (step.kind) {
    case StepKind::Say: return {};
    case StepKind::Read: return readStep(*tag);
    case StepKind::Write: {
        const ReadOutcome write = host_.write(*tag, step.values);
        if (!write.sent) return {false, write.error};
        return {true, "-> rc " + std::to_string(write.result), write.result != 0};
    }
    case StepKind::Sample: return sampleStep(step);
    case StepKind::Wait:
        // A true result means that a stop request cut the sleep short. The failed outcome is what
        // lets the run loop recognise the step as interrupted.
        if (platform::sleepUnlessStopped(static_cast<unsigned>(step.number))) return {false, "interrupted"};
        return {};
    case StepKind::WaitFor: return waitForStep(step, *tag);
    case StepKind::WaitLog: return waitLogStep(step);
    case StepKind::Show: {
        std::string table;
        TableStyle style;
        style.hex = options_.hex;
        for (const std::string &line : tableLines(host_, style)) table += "\n         " + line;
        return {true, "value table:" + table};
    }
    case StepKind::End: host_.end(); return {true, "drivers ended, plug-in unloaded"};
    case StepKind::Expect: return expectValue(step, *tag);
    case StepKind::ExpectResult:
    case StepKind::ExpectFlag:
    case StepKind::ExpectTime:
    case StepKind::ExpectReads: return expectOfTag(step, *tag);
    case StepKind::ExpectLog:
    case StepKind::ExpectNoLog:
    case StepKind::ExpectLogCount:
    case StepKind::ExpectStart:
    case StepKind::ExpectLink: return expectOfRun(step);
    case StepKind::ExpectPlc: return expectPlc(step);
    case StepKind::PlcSet:
    case StepKind::PlcEvent:
    case StepKind::PlcOnline:
    case StepKind::PlcFail:
    case StepKind::PlcDelay:
    case StepKind::PlcReset: return plcStep(step);
    }
    // Reached only by a kind without a case. As the switch has no default, a compiler can warn
    // when a new kind is not handled.
    return {false, "unknown step"};
}

// Runs step.number sampling cycles and adds up their counts; 0 cycles give "0 reads, 0 with a
// non-zero result". Failed reads do not fail the step but mark it, so that the log lines are
// shown.
Runner::Outcome Runner::sampleStep(const Step &step) {
    int read = 0;
    int failedReads = 0;
    for (std::int64_t cycle = 0; cycle < step.number; ++cycle) {
        if (stopped()) return {false, "interrupted"};
        const Host::CycleSummary summary = host_.sampleCycle();
        read += summary.read;
        failedReads += summary.failed;
    }
    return {true,
            std::to_string(read) + (read == 1 ? " read, " : " reads, ") + std::to_string(failedReads) +
                " with a non-zero result",
            failedReads != 0};
}

// Reads the tag again and again, with a pause of kPollMs, until its value matches or the limit has
// passed. The time is looked at only after a read, so a limit of 0 still gives the tag one chance,
// and a slow read can end past the limit.
Runner::Outcome Runner::waitForStep(const Step &step, TagState &tag) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(step.number);
    std::uint64_t reads = 0;
    // Holds the latest value or result code for the message when the time runs out.
    std::string last = "no value";
    for (;;) {
        const ReadOutcome read = host_.read(tag);
        // A request that cannot be sent ends the wait at once. A non-zero result does not, as a
        // later read may succeed.
        if (!read.sent) return {false, read.error};
        ++reads;
        const auto value = host_.gateValue(tag);
        if (read.result != 0) {
            last = "rc " + std::to_string(read.result);
        } else if (value) {
            // The local variable hides the member function of the same name, hence the explicit
            // this.
            last = this->value(tag, value->value);
            if (matchesTag(tag, step.match, value->value))
                return {true, "-> " + last + " after " + std::to_string(reads) + (reads == 1 ? " read" : " reads")};
        }
        if (std::chrono::steady_clock::now() >= deadline)
            return {false, step.tag + " still " + last + " after " + std::to_string(reads) + " reads (limit " +
                               std::to_string(step.number) + " ms)"};
        if (platform::sleepUnlessStopped(kPollMs)) return {false, "interrupted"};
    }
}

Runner::Outcome Runner::waitLogStep(const Step &step) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(step.number);
    // The log is searched before the time is checked, so a line that is already there passes at
    // once, even with a limit of 0.
    while (!host_.logHas(step.text)) {
        if (std::chrono::steady_clock::now() >= deadline)
            return {false, "no such line within " + std::to_string(step.number) + " ms"};
        // Half of 10 ms, so the log is searched about every 5 ms. The loop itself sends no request
        // to the driver.
        if (platform::sleepUnlessStopped(kPollMs / 2)) return {false, "interrupted"};
    }
    return {true, "seen"};
}

// Judges what earlier steps left behind and sends no read of its own, so a read or sample step has
// to come first. Element 0 is the gate's value; higher ones come from the elements stored with the
// tag.
Runner::Outcome Runner::expectValue(const Step &step, const TagState &tag) {
    std::optional<double> value;
    if (step.element == 0) {
        if (const auto gate = host_.gateValue(tag)) value = gate->value;
    } else if (static_cast<std::size_t>(step.element) < tag.elements.size()) {
        value = tag.elements[static_cast<std::size_t>(step.element)];
    }
    // Settled before the check for a missing value, because this expectation passes exactly when
    // there is none, while the other matches need one.
    if (step.match.none) return {!value, value ? "has the value " + this->value(tag, *value) : "ok"};
    if (!value) return {false, step.tag + " has no value"};
    if (!matchesTag(tag, step.match, *value))
        return {false, step.tag + " is " + this->value(tag, *value) + ", expected " + step.match.text()};
    return {true, "ok"};
}

// What a step expects of one tag's last result, flag, time stamp or read count.
Runner::Outcome Runner::expectOfTag(const Step &step, const TagState &tag) {
    switch (step.kind) {
    case StepKind::ExpectResult:
        // Until a request was sent lastResult says nothing, and an expected value equal to its
        // initial one would pass by chance.
        if (!tag.hasResult) return {false, "no request for " + step.tag + " yet"};
        if (tag.lastResult != step.number)
            return {false, "the last result of " + step.tag + " is " + std::to_string(tag.lastResult)};
        return {true, "ok"};
    case StepKind::ExpectFlag: {
        const auto flag = host_.gateFlag(tag);
        // A tag without a flag counts as flag 0, so an expected 0 passes for it too.
        const std::uint32_t actual = flag.value_or(0);
        if (actual != static_cast<std::uint32_t>(step.number))
            return {false, "the sampling flag of " + step.tag + " is " + std::to_string(actual)};
        return {true, "ok"};
    }
    case StepKind::ExpectTime: {
        const auto value = host_.gateValue(tag);
        if (!value) return {false, step.tag + " has no value"};
        const std::string actual = formatStamp(value->unixSeconds, value->milliseconds);
        // The two times are compared as texts, so both formatters must give the same form.
        // step.time must be set for this kind of step.
        if (actual != formatLocalTime(*step.time)) return {false, step.tag + " is stamped " + actual};
        return {true, "ok"};
    }
    case StepKind::ExpectReads:
        if (tag.reads != static_cast<std::uint64_t>(step.number))
            return {false, "the host sent " + std::to_string(tag.reads) + " reads for " + step.tag};
        return {true, "ok"};
    default: return {false, "unknown step"};
    }
}

// What a step expects of the log, a cold start or a controller's link.
Runner::Outcome Runner::expectOfRun(const Step &step) {
    switch (step.kind) {
    case StepKind::ExpectLog:
        return host_.logHas(step.text) ? Outcome{true, "ok"} : Outcome{false, "no such line in the log"};
    case StepKind::ExpectNoLog:
        return host_.logHas(step.text) ? Outcome{false, "the line is in the log"} : Outcome{true, "ok"};
    case StepKind::ExpectLogCount: {
        const std::size_t count = host_.logCount(step.text);
        if (count != static_cast<std::size_t>(step.number))
            return {false, "the line is in the log " + std::to_string(count) + (count == 1 ? " time" : " times")};
        return {true, "ok"};
    }
    case StepKind::ExpectStart: {
        // step.number is the driver and step.number2 the expected cold start result, so a scenario
        // can also ask for a start that fails.
        const DriverState *driver = host_.findDriver(static_cast<std::uint32_t>(step.number));
        if (driver == nullptr) return {false, "no tag uses driver " + std::to_string(step.number)};
        if (driver->coldStartResult != step.number2)
            return {false, "the cold start of driver " + std::to_string(step.number) + " gave " +
                               std::to_string(driver->coldStartResult)};
        return {true, "ok"};
    }
    case StepKind::ExpectLink: {
        const tmxsim::ConnectionState state = host_.plant().connection(step.controller);
        // A negative count stands for a name the plant does not know. It is ruled out first, since
        // it is not above 0 and would otherwise pass as a closed link.
        if (state.handles < 0) return {false, "no controller '" + step.controller + "' in the plant"};
        // With the flag set, one open handle or more is enough; without it there must be none.
        if ((state.handles > 0) != step.flag)
            return {false, step.controller + " has " + std::to_string(state.handles) + " open handles"};
        return {true, "ok"};
    }
    default: return {false, "unknown step"};
    }
}

// Each case leaves the plant's answer in code, and one check at the end turns anything but
// TMXSIM_OK into a failed step with a readable reason.
Runner::Outcome Runner::plcStep(const Step &step) {
    const tmxsim::Control &plant = host_.plant();
    std::int32_t code = TMXSIM_OK;
    switch (step.kind) {
    case StepKind::PlcSet: code = setPlcResource(step); break;
    case StepKind::PlcEvent: {
        const auto value = eventValue(step);
        // Fails before anything is appended, so the ring does not receive a record with a rounded
        // value.
        if (!value) return {false, "'" + step.valueText + "' has no exact controller float form"};
        code = appendPlcEvent(step, *value);
        break;
    }
    case StepKind::PlcOnline: code = plant.setOnline(step.controller, step.flag); break;
    case StepKind::PlcFail:
        code = plant.injectStatus(step.text, static_cast<std::int32_t>(step.number),
                                  static_cast<std::uint32_t>(step.number2), step.controller);
        break;
    case StepKind::PlcDelay:
        code = plant.setDelay(step.text, static_cast<std::uint32_t>(step.number), step.controller);
        break;
    case StepKind::PlcReset: code = plant.resetPlant(); break;
    default: return {false, "not a plc step"};
    }
    if (code != TMXSIM_OK) return {false, plcCodeText(code)};
    return {true, "done"};
}

// Converts the texts of the step to the type its resource takes and returns the plant's code.
// Word, item and bit resources accept a run of values starting at r.index.
std::int32_t Runner::setPlcResource(const Step &step) const {
    const tmxsim::Control &plant = host_.plant();
    using Kind = PlcResource::Kind;
    const PlcResource &r = step.resource;
    // The result is dereferenced without a check, so the texts must already be known to be numbers
    // when a step gets here.
    auto integer = [](const std::string &text) { return *parseInteger(text, INT64_MIN, INT64_MAX); };
    switch (r.kind) {
    case Kind::Word: {
        std::vector<std::int32_t> values;
        for (const std::string &text : step.values) values.push_back(static_cast<std::int32_t>(integer(text)));
        return plant.writeValues(step.controller, r.letter, r.index, values);
    }
    case Kind::Item: {
        std::vector<std::uint32_t> items;
        // The conversion to unsigned keeps the low 32 bits, so -1 is written as 4294967295.
        for (const std::string &text : step.values) items.push_back(static_cast<std::uint32_t>(integer(text)));
        return plant.writeItems(step.controller, r.block, r.index, items);
    }
    case Kind::Bit: {
        std::string bits;
        // Joins the values into one string of digits: 1, 0 and 1 become "101".
        for (const std::string &text : step.values) bits += text;
        return plant.writeBits(step.controller, r.letter, r.index, bits);
    }
    // This and the following kinds use only the first value, so step.values must not be empty.
    case Kind::Display: return plant.setDisplay(step.controller, static_cast<std::int32_t>(integer(step.values[0])));
    case Kind::Cpu:
        return plant.setCpuStatus(step.controller, static_cast<std::int32_t>(r.index),
                                  static_cast<std::uint16_t>(integer(step.values[0])));
    case Kind::ClockOffset: return plant.setClockOffset(step.controller, integer(step.values[0]));
    }
    return TMXSIM_OK;
}

// A P record's value in the controller's float form (none when the text has no exact one), any
// other record's as written.
std::optional<std::uint32_t> Runner::eventValue(const Step &step) const {
    if (step.letter == 'P') return host_.textToFfp(step.valueText);
    // The range takes in both the signed and the unsigned spelling of a 32-bit word: -1 and
    // 4294967295 give the same bits. The text must already be known to be a number in that range.
    return static_cast<std::uint32_t>(*parseInteger(step.valueText, INT32_MIN, UINT32_MAX));
}

std::int32_t Runner::appendPlcEvent(const Step &step, std::uint32_t value) const {
    const tmxsim::Control &plant = host_.plant();
    // For an event step number2 carries the gate and number the block. The gate is cut to 16 bits
    // here.
    const auto gate = static_cast<std::uint16_t>(step.number2);
    const auto block = static_cast<std::int32_t>(step.number);
    // Returning here for a step without a time also guards the dereferences of step.time below.
    if (!step.time) return plant.appendTimeStampNow(step.controller, block, step.letter, gate, value);
    // Filled by position, so the order here must follow the order of the fields in TmxSimTime.
    const TmxSimTime time{step.time->year,   step.time->month,  step.time->day,        step.time->hour,
                          step.time->minute, step.time->second, step.time->millisecond};
    return plant.appendTimeStamp(step.controller, block, step.letter, gate, time, value);
}

// Asks the plant directly and not through the plug-in, so it can show what a write by the driver
// left in the controller.
Runner::Outcome Runner::expectPlc(const Step &step) {
    const tmxsim::Control &plant = host_.plant();
    using Kind = PlcResource::Kind;
    const PlcResource &r = step.resource;
    // Stays empty when the plant gives no answer, which the check after the switch reports. A
    // double holds every 32-bit integer exactly, so such values reach the match unchanged.
    std::optional<double> value;
    switch (r.kind) {
    case Kind::Word:
        if (const auto values = plant.readValues(step.controller, r.letter, r.index, 1); !values.empty())
            value = values[0];
        break;
    case Kind::Item:
        if (const auto items = plant.readItems(step.controller, r.block, r.index, 1); !items.empty()) value = items[0];
        break;
    case Kind::Bit:
        // The plant gives bits as characters, so '1' is turned into the number 1 for the match and
        // any other character into 0.
        if (const auto bits = plant.readBits(step.controller, r.letter, r.index, 1); !bits.empty())
            value = bits[0] == '1' ? 1 : 0;
        break;
    case Kind::Display:
        if (const auto display = plant.display(step.controller)) value = *display;
        break;
    case Kind::Cpu:
        if (const auto status = plant.cpuStatus(step.controller, static_cast<std::int32_t>(r.index))) value = *status;
        break;
    case Kind::ClockOffset:
        if (const auto offset = plant.clockOffset(step.controller)) value = static_cast<double>(*offset);
        break;
    }
    if (!value) return {false, "cannot read " + r.text + " of '" + step.controller + "'"};
    if (!step.match.matches(*value))
        return {false,
                step.controller + " " + r.text + " is " + formatValue(4, *value) + ", expected " + step.match.text()};
    return {true, "ok"};
}

} // namespace kdxhost
