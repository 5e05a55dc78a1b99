/*
 * Turns the text of a scenario into a list of steps plus a list of error messages, one for each
 * refused line. Each line that is neither blank nor a comment is cut into words and an optional
 * quoted text, then a parser made for that line looks up the step's kind and checks its arguments.
 * Value matches, controller resources and local times have parsers of their own, which the step
 * parser calls. Helpers report a refusal through a shared error string that has to be empty when a
 * line begins, because the general usage message is written only if no more precise reason is
 * there. Names of tags, controllers and functions are stored as written, without a check that they
 * exist.
 */
#include "tools/kdxhost/scenario.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

// A line cut into the words before its quoted text, the quoted text and the words after it.
struct Tokens {
    // Without quoted text every word of the line lands here and `after` stays empty.
    std::vector<std::string> words;
    // Empty optional when the line has no quotes; a pair of quotes with nothing between gives an
    // empty string instead, so the two cases stay distinct.
    std::optional<std::string> quoted;
    std::vector<std::string> after;
};

// Cuts at the first and the last double quote of the line, so quotes in between belong to the text
// and need no escape. For example, wait-log "a "b" c" 500 gives the word wait-log, the text a "b"
// c and the trailing word 500.
std::optional<Tokens> tokenize(std::string_view line, std::string &error) {
    Tokens tokens;
    const std::size_t first = line.find('"');
    if (first == std::string_view::npos) {
        tokens.words = splitWords(line);
        return tokens;
    }
    const std::size_t last = line.rfind('"');
    // Both searches found the same character, so there is an opening quote and no closing one.
    if (last == first) {
        error = "unterminated quoted text";
        return std::nullopt;
    }
    tokens.words = splitWords(line.substr(0, first));
    // The length leaves out both quotes: in say "hi" they stand at 4 and 7, which gives 7 - 4 - 1
    // = 2 characters from position 5.
    tokens.quoted = std::string(line.substr(first + 1, last - first - 1));
    tokens.after = splitWords(line.substr(last + 1));
    return tokens;
}

// "Name[3]" -> Name, 3.
bool splitElement(const std::string &word, std::string &name, int &element) {
    const std::size_t open = word.find('[');
    // A plain name means element 0, so "Name" and "Name[0]" give the same result.
    if (open == std::string::npos) {
        name = word;
        element = 0;
        return !name.empty();
    }
    // Requiring the closing bracket at the end also protects the length computed next: with '[' at
    // `open` and ']' last, the word has at least open + 2 characters and the subtraction cannot
    // wrap. An index without a name, such as "[3]", is refused too.
    if (word.back() != ']' || open == 0) return false;
    // In "Name[3]" the bracket is at 4 and the size is 7, so one character is taken from position
    // 5: "3".
    const auto index = parseInteger(std::string_view(word).substr(open + 1, word.size() - open - 2), 0, 16383);
    if (!index) return false;
    name = word.substr(0, open);
    element = static_cast<int>(*index);
    return true;
}

// Joins the words from index `from` on with single blanks; the result is empty when `from` is at
// or past the end.
std::string join(const std::vector<std::string> &words, std::size_t from) {
    std::string text;
    for (std::size_t k = from; k < words.size(); ++k) {
        if (!text.empty()) text += ' ';
        text += words[k];
    }
    return text;
}

// The values of a plc set step: comma- or blank-separated, checked against the resource.
bool parsePlcValues(const PlcResource &resource, const std::vector<std::string> &words, std::size_t from,
                    std::vector<std::string> &values, std::string &error) {
    // Rejoining the words lets values be separated by commas, blanks or both. "1, 2" arrives as
    // two words, becomes "1,,2" once blanks are commas, and the empty piece between them is
    // dropped below.
    std::string joined = join(words, from);
    for (char &c : joined) {
        if (c == ' ') c = ',';
    }
    values.clear();
    for (std::string &piece : splitCommas(joined)) {
        if (!piece.empty()) values.push_back(std::move(piece));
    }
    if (values.empty()) {
        error = "no value given";
        return false;
    }
    using Kind = PlcResource::Kind;
    // These kinds stand for one value, while Word, Item and Bit accept a list.
    const bool single =
        resource.kind == Kind::Display || resource.kind == Kind::Cpu || resource.kind == Kind::ClockOffset;
    if (single && values.size() != 1) {
        error = "'" + resource.text + "' takes one value";
        return false;
    }
    for (const std::string &value : values) {
        bool ok = false;
        switch (resource.kind) {
        case Kind::Word:
        case Kind::Item:
        // The range spans signed and unsigned 32-bit values, so both -1 and 4294967295 are
        // accepted.
        case Kind::Display: ok = parseInteger(value, INT32_MIN, UINT32_MAX).has_value(); break;
        case Kind::Cpu: ok = parseInteger(value, 0, 65535).has_value(); break;
        case Kind::ClockOffset: ok = parseInteger(value, -3155760000LL, 3155760000LL).has_value(); break;
        // A bit value is a run of 0 and 1 characters checked as text, so "0101" counts as one
        // value and its leading zero is kept.
        case Kind::Bit: ok = !value.empty() && value.find_first_not_of("01") == std::string::npos; break;
        }
        if (!ok) {
            error = "'" + value + "' is not a value for " + resource.text;
            return false;
        }
    }
    return true;
}

// Maps the first word of a line to its kind. The word "plc" is not in here, since its kind depends
// on the second word. The map is built on the first call and shared by later ones.
const std::map<std::string, StepKind, std::less<>> &stepNames() {
    static const std::map<std::string, StepKind, std::less<>> names{
        {"say", StepKind::Say},
        {"read", StepKind::Read},
        {"write", StepKind::Write},
        {"sample", StepKind::Sample},
        {"wait", StepKind::Wait},
        {"wait-for", StepKind::WaitFor},
        {"wait-log", StepKind::WaitLog},
        {"show", StepKind::Show},
        {"end", StepKind::End},
        {"expect", StepKind::Expect},
        {"expect-result", StepKind::ExpectResult},
        {"expect-flag", StepKind::ExpectFlag},
        {"expect-time", StepKind::ExpectTime},
        {"expect-reads", StepKind::ExpectReads},
        {"expect-log", StepKind::ExpectLog},
        {"expect-no-log", StepKind::ExpectNoLog},
        {"expect-log-count", StepKind::ExpectLogCount},
        {"expect-start", StepKind::ExpectStart},
        {"expect-plc", StepKind::ExpectPlc},
        {"expect-link", StepKind::ExpectLink},
    };
    return names;
}

// Maps the word after "plc" to its kind. A name added here also has to be added to the list in the
// error message of kind().
const std::map<std::string, StepKind, std::less<>> &plcNames() {
    static const std::map<std::string, StepKind, std::less<>> names{
        {"set", StepKind::PlcSet},   {"event", StepKind::PlcEvent}, {"online", StepKind::PlcOnline},
        {"fail", StepKind::PlcFail}, {"delay", StepKind::PlcDelay}, {"reset", StepKind::PlcReset},
    };
    return names;
}

// Appended to the message for a refused resource; it shows one example of each form
// parsePlcResource accepts and has to follow changes there.
constexpr const char *kResourceForms = "(R5, C5, T5, I5, O5, F5, DB5.3, display, cpu0, clock-offset)";

// One step line: its name, then the arguments its kind takes. Each part answers false with
// `error` set when the line is refused.
class StepParser {
public:
    // Keeps references to the tokens and the error string, so both must outlive the parser. The
    // line itself is copied into the step, which can therefore outlive the scenario text.
    StepParser(std::string_view line, const Tokens &tokens, std::string &error)
        : tokens_(tokens), w_(tokens.words), error_(error) {
        step_.source = std::string(line);
    }

    // Call it once per parser, as a successful parse moves the step out.
    std::optional<Step> parse() {
        // Happens when the line starts with its quoted text, which leaves no word in front of it.
        if (w_.empty()) {
            error_ = "a step begins with its name";
            return std::nullopt;
        }
        // The order matters: kind() sets both the step's kind and `at_`, and arguments() relies on
        // the two.
        if (!kind() || !arguments()) return std::nullopt;
        return std::move(step_);
    }

private:
    bool kind();
    bool arguments();
    bool hostStep();
    bool expectation();
    bool plcStep();
    bool plcEvent();

    // Counts the argument words in front of any quoted text. It cannot wrap below zero: `at_` is 1
    // once a first word is known to exist, and becomes 2 only after kind() has seen a second word.
    std::size_t argc() const { return w_.size() - at_; }
    // Has no bounds check, so callers test argc() first, usually earlier in the same condition.
    const std::string &arg(std::size_t k) const { return w_[at_ + k]; }
    // Also stores the quoted text in the step, so a caller that gets true need not copy it.
    bool needQuoted(const char *what) {
        if (!tokens_.quoted) {
            error_ = std::string(what) + " needs a text in double quotes";
            return false;
        }
        step_.text = *tokens_.quoted;
        return true;
    }
    // Refusing quotes also guarantees that no words are hidden in `after`, where argc() would not
    // count them.
    bool noQuoted() {
        if (tokens_.quoted) {
            error_ = "'" + w_[0] + "' takes no quoted text";
            return false;
        }
        return true;
    }
    // The step's form, unless a more precise reason was given already.
    bool usage(const char *form) {
        // For example, "say" alone keeps the message from needQuoted, while "say hello" fails the
        // argc() test before any message is set and gets the form.
        if (error_.empty()) error_ = std::string("expected: ") + form;
        return false;
    }
    // Both ends of the range are allowed. `out` is written only on success, so a default stored
    // beforehand stays in place when the text is refused.
    bool number(const std::string &text, std::int64_t low, std::int64_t high, const char *what, std::int64_t &out) {
        const auto value = parseInteger(text, low, high);
        if (!value) {
            error_ = std::string(what) + " '" + text + "' is not a number from " + std::to_string(low) + " to " +
                     std::to_string(high);
            return false;
        }
        out = *value;
        return true;
    }
    bool match(const std::string &text) {
        const auto value = parseValueMatch(text);
        if (!value) {
            error_ = "'" + text + "' is not a value, a range LOW..HIGH or none";
            return false;
        }
        step_.match = *value;
        return true;
    }
    bool resource(const std::string &text) {
        const auto value = parsePlcResource(text);
        if (!value) {
            error_ = "'" + text + "' is not a controller resource " + kResourceForms;
            return false;
        }
        step_.resource = *value;
        return true;
    }
    bool eventTime(const std::string &date, const std::string &clock) {
        step_.time = parseLocalTime(date, clock);
        if (!step_.time) {
            error_ = "'" + date + " " + clock + "' is not a time YYYY-MM-DD HH:MM:SS[.mmm]";
            return false;
        }
        return true;
    }

    const Tokens &tokens_;
    const std::vector<std::string> &w_;
    std::string &error_;
    Step step_;
    // It is 1 for ordinary steps and 2 for plc steps, whose name takes up two words.
    std::size_t at_ = 1; // index of the step's first argument word
};

// Sets the kind and, for a plc step, moves `at_` past the second word, so that the argument checks
// can count from 0 for both sorts of step.
bool StepParser::kind() {
    if (w_[0] == "plc") {
        if (w_.size() < 2 || plcNames().find(w_[1]) == plcNames().end()) {
            error_ = "unknown plc step (set, event, online, fail, delay, reset)";
            return false;
        }
        step_.kind = plcNames().find(w_[1])->second;
        at_ = 2;
        return true;
    }
    if (const auto known = stepNames().find(w_[0]); known != stepNames().end()) {
        step_.kind = known->second;
        return true;
    }
    error_ = "unknown step '" + w_[0] + "'";
    return false;
}

// Sends the step to the group that knows its arguments. There is no default label, so a compiler
// that checks switches over enums can warn when a kind is not handled here. A new kind needs a
// case here and one in the function it is sent to.
bool StepParser::arguments() {
    switch (step_.kind) {
    case StepKind::Say:
    case StepKind::Read:
    case StepKind::Write:
    case StepKind::Sample:
    case StepKind::Wait:
    case StepKind::WaitFor:
    case StepKind::WaitLog:
    case StepKind::Show:
    case StepKind::End: return hostStep();
    case StepKind::Expect:
    case StepKind::ExpectResult:
    case StepKind::ExpectFlag:
    case StepKind::ExpectReads:
    case StepKind::ExpectTime:
    case StepKind::ExpectLog:
    case StepKind::ExpectNoLog:
    case StepKind::ExpectLogCount:
    case StepKind::ExpectStart: return expectation();
    case StepKind::ExpectPlc:
    case StepKind::ExpectLink:
    case StepKind::PlcSet:
    case StepKind::PlcEvent:
    case StepKind::PlcOnline:
    case StepKind::PlcFail:
    case StepKind::PlcDelay:
    case StepKind::PlcReset: return plcStep();
    }
    return false;
}

// What the host does: say, read, write, sample, wait, show, end.
bool StepParser::hostStep() {
    switch (step_.kind) {
    case StepKind::Say:
        // Text on either side of the quotes is refused: words before them show up in argc(), words
        // after them in `after`.
        if (argc() != 0 || !needQuoted("say") || !tokens_.after.empty()) return usage("say \"text\"");
        return true;
    case StepKind::Read:
        if (!noQuoted() || argc() != 1) return usage("read TAG");
        step_.tag = arg(0);
        return true;
    case StepKind::Write:
        if (!noQuoted() || argc() < 2) return usage("write TAG VALUE [VALUE...]");
        step_.tag = arg(0);
        // Skips the step name and the tag: for "write T 1 2", `at_` is 1, so copying starts at
        // index 2 and takes "1" and "2". The values stay text and are not checked here.
        step_.values.assign(w_.begin() + static_cast<std::ptrdiff_t>(at_) + 1, w_.end());
        return true;
    case StepKind::Sample:
        if (!noQuoted() || argc() > 1) return usage("sample [N]");
        // The default has to be set before the return, which overwrites it only when a count is
        // given.
        step_.number = 1;
        return argc() == 0 || number(arg(0), 1, 100000, "cycle count", step_.number);
    case StepKind::Wait:
        if (!noQuoted() || argc() != 1) return usage("wait MS");
        return number(arg(0), 0, kMaxWaitMs, "wait", step_.number);
    case StepKind::WaitFor:
        if (!noQuoted() || argc() < 2 || argc() > 3) return usage("wait-for TAG VALUE [MS]");
        step_.tag = arg(0);
        if (!match(arg(1))) return false;
        // Stored first and replaced when the third argument gives a limit; a given limit must be
        // at least 1, unlike the time of a plain wait, which may be 0.
        step_.number = kDefaultWaitLimitMs;
        return argc() != 3 || number(arg(2), 1, kMaxWaitMs, "time limit", step_.number);
    case StepKind::WaitLog:
        if (argc() != 0 || !needQuoted("wait-log") || tokens_.after.size() > 1) return usage("wait-log \"line\" [MS]");
        step_.number = kDefaultWaitLimitMs;
        // The limit follows the quoted line, so it is looked up in `after` and not through arg().
        return tokens_.after.size() != 1 || number(tokens_.after[0], 1, kMaxWaitMs, "time limit", step_.number);
    case StepKind::Show:
        if (!noQuoted() || argc() != 0) return usage("show");
        return true;
    case StepKind::End:
        if (!noQuoted() || argc() != 0) return usage("end");
        return true;
    default: return false;
    }
}

// What a step expects of tags, results, flags, times and the log.
bool StepParser::expectation() {
    switch (step_.kind) {
    case StepKind::Expect:
        if (!noQuoted() || argc() != 2) return usage("expect TAG[k] VALUE");
        // An element index is split off here only; the other steps that name a tag store the word
        // whole.
        if (!splitElement(arg(0), step_.tag, step_.element)) {
            error_ = "'" + arg(0) + "' is not a tag name or NAME[k]";
            return false;
        }
        return match(arg(1));
    case StepKind::ExpectResult:
        if (!noQuoted() || argc() != 2) return usage("expect-result TAG RC");
        step_.tag = arg(0);
        return number(arg(1), INT32_MIN, INT32_MAX, "result", step_.number);
    case StepKind::ExpectFlag:
        if (!noQuoted() || argc() != 2) return usage("expect-flag TAG FLAG");
        step_.tag = arg(0);
        return number(arg(1), 0, UINT32_MAX, "flag", step_.number);
    case StepKind::ExpectReads:
        if (!noQuoted() || argc() != 2) return usage("expect-reads TAG N");
        step_.tag = arg(0);
        return number(arg(1), 0, INT64_MAX, "read count", step_.number);
    case StepKind::ExpectTime: {
        if (argc() != 1 || !needQuoted("expect-time") || !tokens_.after.empty())
            return usage("expect-time TAG \"YYYY-MM-DD HH:MM:SS.mmm\"");
        step_.tag = arg(0);
        // The quoted text must be exactly two words, date and clock. With another count `time`
        // stays empty and the check below refuses the step, just as it does for a malformed time.
        const auto parts = splitWords(step_.text);
        if (parts.size() == 2) step_.time = parseLocalTime(parts[0], parts[1]);
        if (!step_.time) {
            error_ = "'" + step_.text + "' is not a time YYYY-MM-DD HH:MM:SS[.mmm]";
            return false;
        }
        return true;
    }
    case StepKind::ExpectLog:
    case StepKind::ExpectNoLog:
        // Both kinds share this case, so the name for the message is taken from the line itself.
        if (argc() != 0 || !needQuoted(w_[0].c_str()) || !tokens_.after.empty())
            return usage(step_.kind == StepKind::ExpectLog ? "expect-log \"line\"" : "expect-no-log \"line\"");
        return true;
    case StepKind::ExpectLogCount:
        if (argc() != 0 || !needQuoted("expect-log-count") || tokens_.after.size() != 1)
            return usage("expect-log-count \"line\" N");
        // A count of 0 is allowed.
        return number(tokens_.after[0], 0, INT64_MAX, "count", step_.number);
    case StepKind::ExpectStart:
        if (!noQuoted() || argc() != 2) return usage("expect-start DRIVER RC");
        // `number` holds the driver and `number2` the expected result. The && stops at the first
        // refusal, so the message names the argument that failed first.
        return number(arg(0), 1, 99, "driver number", step_.number) &&
               number(arg(1), INT32_MIN, INT32_MAX, "result", step_.number2);
    default: return false;
    }
}

// What a step does to or expects of the simulated controllers.
bool StepParser::plcStep() {
    switch (step_.kind) {
    case StepKind::ExpectPlc:
        if (!noQuoted() || argc() != 3) return usage("expect-plc CONTROLLER RESOURCE VALUE");
        step_.controller = arg(0);
        return resource(arg(1)) && match(arg(2));
    case StepKind::ExpectLink:
        // The word is matched exactly, in lower case, and kept as a flag that is true for
        // "connected".
        if (!noQuoted() || argc() != 2 || (arg(1) != "connected" && arg(1) != "disconnected"))
            return usage("expect-link CONTROLLER connected|disconnected");
        step_.controller = arg(0);
        step_.flag = arg(1) == "connected";
        return true;
    case StepKind::PlcSet:
        if (!noQuoted() || argc() < 3) return usage("plc set CONTROLLER RESOURCE VALUE[,VALUE...]");
        step_.controller = arg(0);
        // The resource must be parsed first, because the value check depends on its kind.
        // parsePlcValues takes an index into all words, not an argument number: with `at_` at 2
        // the values start at index 4, after plc, set, controller and resource.
        return resource(arg(1)) && parsePlcValues(step_.resource, w_, at_ + 2, step_.values, error_);
    case StepKind::PlcEvent: return plcEvent();
    case StepKind::PlcOnline:
        if (!noQuoted() || argc() != 2 || (arg(1) != "0" && arg(1) != "1")) return usage("plc online CONTROLLER 0|1");
        step_.controller = arg(0);
        step_.flag = arg(1) == "1";
        return true;
    case StepKind::PlcFail:
        if (!noQuoted() || argc() < 2 || argc() > 4) return usage("plc fail FUNCTION STATUS [CALLS [CONTROLLER]]");
        step_.text = arg(0);
        if (!number(arg(1), INT32_MIN, INT32_MAX, "status", step_.number)) return false;
        // One call is the default. The controller is the last optional argument, so naming one
        // requires a call count in front of it.
        step_.number2 = 1;
        if (argc() >= 3 && !number(arg(2), 0, UINT32_MAX, "call count", step_.number2)) return false;
        // Without this argument the controller keeps the step's initial value.
        if (argc() == 4) step_.controller = arg(3);
        return true;
    case StepKind::PlcDelay:
        if (!noQuoted() || argc() < 2 || argc() > 3) return usage("plc delay FUNCTION MS [CONTROLLER]");
        step_.text = arg(0);
        if (!number(arg(1), 0, kMaxWaitMs, "delay", step_.number)) return false;
        if (argc() == 3) step_.controller = arg(2);
        return true;
    case StepKind::PlcReset:
        if (!noQuoted() || argc() != 0) return usage("plc reset");
        return true;
    default: return false;
    }
}

// Takes five arguments, or eight when a time follows: "at", the date and the clock are then
// arguments 5, 6 and 7. The time stays unset in the short form.
bool StepParser::plcEvent() {
    if (!noQuoted() || (argc() != 5 && argc() != 8) || (argc() == 8 && arg(5) != "at"))
        return usage("plc event CONTROLLER BLOCK TYPE GATE VALUE [at YYYY-MM-DD HH:MM:SS[.mmm]]");
    step_.controller = arg(0);
    if (!number(arg(1), 0, 8191, "data block", step_.number)) return false;
    // The cast is needed because std::isspace is undefined for negative values, which a plain char
    // can hold for bytes above 127.
    if (arg(2).size() != 1 || std::isspace(static_cast<unsigned char>(arg(2)[0]))) {
        error_ = "record type '" + arg(2) + "' is not one character (C, R, T, F, I, O or P)";
        return false;
    }
    step_.letter = arg(2)[0];
    if (!number(arg(3), 0, 65535, "gate address", step_.number2)) return false;
    // Kept as text because its meaning depends on the letter: 'P' takes a number as parseNumber
    // reads it, other letters an integer that fits 32 bits, signed or unsigned. The letter is
    // compared as written, so a small 'p' follows the integer rule.
    step_.valueText = arg(4);
    const bool valid = step_.letter == 'P' ? parseNumber(step_.valueText).has_value()
                                           : parseInteger(step_.valueText, INT32_MIN, UINT32_MAX).has_value();
    if (!valid) {
        error_ = "'" + step_.valueText + "' is not a value for a record of type " + std::string(1, step_.letter);
        return false;
    }
    return argc() != 8 || eventTime(arg(6), arg(7));
}

// Parses one step line; an empty optional with `error` set when the line is refused.
std::optional<Step> parseStep(std::string_view line, std::string &error) {
    const auto tokens = tokenize(line, error);
    if (!tokens) return std::nullopt;
    // The parser refers to the local tokens, which is fine because it is gone before they are and
    // the step is returned by value.
    return StepParser(line, *tokens, error).parse();
}

} // namespace

// Compares in single precision, with the bounds narrowed as well. A tag holding 0.1 as a float
// widens to about 0.10000000149, which differs from the double 0.1; once both sides are narrowed
// they are equal. A NaN fails both comparisons and so does not match.
bool ValueMatch::matchesSingle(double value) const {
    if (none) return false;
    const float single = static_cast<float>(value);
    return single >= static_cast<float>(low) && single <= static_cast<float>(high);
}

std::string ValueMatch::text() const {
    if (none) return "none";
    char buffer[80];
    // A single value is stored as a range with equal ends and is printed as one number.
    if (low == high) {
        std::snprintf(buffer, sizeof buffer, "%.10g", low);
    } else {
        std::snprintf(buffer, sizeof buffer, "%.10g..%.10g", low, high);
    }
    return buffer;
}

namespace {

// A decimal number, or a 0x-hexadecimal integer as the plant file writes them.
std::optional<double> parseMatchValue(std::string_view text) {
    if (const auto number = parseNumber(text)) return number;
    // Reached only for text that parseNumber refuses. The conversion to double is exact for
    // magnitudes up to 2^53; larger integers may be rounded.
    if (const auto integer = parseInteger(text, INT64_MIN, INT64_MAX)) return static_cast<double>(*integer);
    return std::nullopt;
}

} // namespace

// Accepts "none", a range or one value. "none" is compared exactly, so other spellings go on to
// the number parsers.
std::optional<ValueMatch> parseValueMatch(std::string_view text) {
    ValueMatch match;
    if (text == "none") {
        match.none = true;
        return match;
    }
    // A range; a '.' right after ".." belongs to the high end ("-1...5" is -1 to .5).
    const std::size_t dots = text.find("..");
    // The cut is at the first "..", so "-1...5" gives "-1" and ".5".
    if (dots != std::string_view::npos) {
        const auto low = parseMatchValue(text.substr(0, dots));
        const auto high = parseMatchValue(text.substr(dots + 2));
        // A reversed range is refused, not swapped: "1...5" reads as 1 to .5 and fails. Equal ends
        // are allowed.
        if (!low || !high || *low > *high) return std::nullopt;
        match.low = *low;
        match.high = *high;
        return match;
    }
    const auto value = parseMatchValue(text);
    if (!value) return std::nullopt;
    match.low = match.high = *value;
    return match;
}

// Letter case does not matter, since the tests use an upper-case copy. The longer names are tried
// before the single letters, because "CPU0" also begins with the letter of a C resource.
std::optional<PlcResource> parsePlcResource(std::string_view text) {
    PlcResource resource;
    // Keeps the spelling of the scenario, which the messages about refused values quote.
    resource.text = std::string(text);
    const std::string upper = upperCase(text);
    using Kind = PlcResource::Kind;
    if (upper == "DISPLAY") {
        resource.kind = Kind::Display;
        return resource;
    }
    if (upper == "CLOCK-OFFSET") {
        resource.kind = Kind::ClockOffset;
        return resource;
    }
    auto digits = [](std::string_view part, std::int64_t high) -> std::optional<std::int64_t> {
        // Allows plain digits only, which keeps out signs and prefixes such as "0x" before
        // parseInteger sees the text.
        if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
        return parseInteger(part, 0, high);
    };
    if (upper.rfind("CPU", 0) == 0) {
        const auto cpu = digits(std::string_view(upper).substr(3), 6);
        if (!cpu) return std::nullopt;
        resource.kind = Kind::Cpu;
        resource.index = static_cast<std::uint32_t>(*cpu);
        return resource;
    }
    if (upper.rfind("DB", 0) == 0) {
        const std::size_t dot = upper.find('.');
        if (dot == std::string::npos) return std::nullopt;
        // The text starts with "DB", so the dot is at position 2 or later and dot - 2 cannot wrap.
        // In "DB5.3" the dot is at 3: the block is one character from position 2, "5", and the
        // item is the rest from position 4, "3".
        const auto block = digits(std::string_view(upper).substr(2, dot - 2), 8191);
        const auto item = digits(std::string_view(upper).substr(dot + 1), 16384);
        if (!block || !item) return std::nullopt;
        resource.kind = Kind::Item;
        resource.block = static_cast<std::int32_t>(*block);
        resource.index = static_cast<std::uint32_t>(*item);
        return resource;
    }
    // Has to come before the two lines below, as substr(1) throws on an empty string.
    if (upper.empty()) return std::nullopt;
    const char letter = upper[0];
    const auto element = digits(std::string_view(upper).substr(1), 65535);
    if (!element) return std::nullopt;
    resource.letter = letter;
    resource.index = static_cast<std::uint32_t>(*element);
    if (letter == 'R' || letter == 'C' || letter == 'T') {
        resource.kind = Kind::Word;
    } else if (letter == 'I' || letter == 'O' || letter == 'F') {
        resource.kind = Kind::Bit;
    } else {
        return std::nullopt;
    }
    return resource;
}

// Reads fixed positions, so each part needs its full width with leading zeros: the date has 10
// characters, the time 8, or 12 with milliseconds. Without them the millisecond field keeps its
// initial value.
std::optional<LocalTime> parseLocalTime(std::string_view date, std::string_view time) {
    LocalTime t;
    auto field = [](std::string_view text, std::size_t at, std::size_t width, int low, int high, int &out) {
        if (at + width > text.size()) return false;
        const std::string_view part = text.substr(at, width);
        // Refuses signs and blanks inside a field, so "+5" is not taken as a month.
        if (part.find_first_not_of("0123456789") != std::string_view::npos) return false;
        const auto value = parseInteger(part, low, high);
        if (!value) return false;
        out = static_cast<int>(*value);
        return true;
    };
    // The length is tested first so that the separator positions exist before they are indexed;
    // the time below is handled the same way.
    if (date.size() != 10 || date[4] != '-' || date[7] != '-') return std::nullopt;
    if (!field(date, 0, 4, 1900, 2099, t.year) || !field(date, 5, 2, 1, 12, t.month) ||
        !field(date, 8, 2, 1, 31, t.day))
        return std::nullopt;
    if ((time.size() != 8 && time.size() != 12) || time[2] != ':' || time[5] != ':') return std::nullopt;
    if (!field(time, 0, 2, 0, 23, t.hour) || !field(time, 3, 2, 0, 59, t.minute) || !field(time, 6, 2, 0, 59, t.second))
        return std::nullopt;
    if (time.size() == 12 && (time[8] != '.' || !field(time, 9, 3, 0, 999, t.millisecond))) return std::nullopt;
    return t;
}

// Writes the milliseconds even when they are 0. For fields within the ranges parseLocalTime
// accepts, the result split at its blank can be parsed back to the same time.
std::string formatLocalTime(const LocalTime &t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d.%03d", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.millisecond);
    return text;
}

// A refused line adds an error and parsing goes on, so one pass reports the errors of the whole
// file. The remaining steps keep their file order, and callers have to look at `errors` to know
// whether any line was left out.
Scenario parseScenario(std::string_view content, const std::string &fileName) {
    Scenario scenario;
    const std::vector<std::string> lines = splitLines(content);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        const std::string_view line = trim(lines[index]);
        // Only a '#' at the start of the trimmed line makes a comment; later in a line it is part
        // of the step.
        if (line.empty() || line.front() == '#') continue;
        // Counted from 1 over all lines, including blank and comment lines, so it agrees with what
        // an editor shows.
        const int lineNumber = static_cast<int>(index) + 1;
        std::string error;
        std::optional<Step> step;
        // Tested before parsing, so neither a stored step nor a message that quotes its words
        // carries such a character.
        if (const auto control = firstControlCharacter(line)) {
            error = "control character " + controlCharacterName(*control) + " in a step";
        } else {
            step = parseStep(line, error);
        }
        if (!step) {
            scenario.errors.push_back(located(fileName, lineNumber, error));
            continue;
        }
        // Set here because the step parser sees a single line and does not know its number.
        step->line = lineNumber;
        scenario.steps.push_back(std::move(*step));
    }
    return scenario;
}

} // namespace kdxhost
