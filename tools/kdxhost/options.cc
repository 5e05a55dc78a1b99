/*
 * Turns the words after a command name into an Options record, driven by one table that holds the
 * bit, name, value placeholder and help text of each option. The parser looks a word up in the
 * table, checks its bit against the command's set, and passes it on either as a switch or together
 * with its value. The help lines come from the same table, so a new entry shows up there by
 * itself, but it also needs a case in the matching setter to take effect. The first mistake ends
 * the parse, and what was read before it stays in the record.
 */
#include "tools/kdxhost/options.h"

#include <algorithm>
#include <optional>

#include "tools/kdxhost/scenario.h"
#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

constexpr std::int64_t kMaxCycles = 100000000;

struct OptionSpec {
    Option id;
    const char *name;
    const char *value; // nullptr: a switch
    const char *help;
};

constexpr OptionSpec kOptions[] = {
    {kOptPlugin, "--plugin", "PATH", "the plug-in (default: kdxwnlmr.so beside kdxhost)"},
    {kOptLog, "--log", "FILE", "also write the host log to FILE"},
    {kOptQuiet, "--quiet", nullptr, "only failures and the summary"},
    {kOptVerbose, "--verbose", nullptr, "every log line of the driver, under the step that caused it"},
    {kOptTimestamps, "--timestamps", nullptr, "log lines on the terminal carry their time"},
    {kOptHex, "--hex", nullptr, "integer values in hexadecimal"},
    {kOptDial, "--dial", nullptr, "dial the modem channels first (and sample them, for watch)"},
    {kOptCycles, "--cycles", "N", "stop after N cycles (default 0: until Ctrl+C)"},
    {kOptInterval, "--interval", "MS",
     "pause between cycles, and the poll interval of a tag without one (default 1000)"},
    {kOptFormat, "--format", "FORMAT", "table (default), csv or json (one object a cycle)"},
    {kOptOutput, "--output", "FILE", "write the cycles to FILE instead of standard output"},
    {kOptDriver, "--driver", "N", "the driver number of an address that is no tag name (default 1)"},
};

bool setValue(const OptionSpec &option, const std::string &text, Options &options, std::string &error) {
    // Parses the text within both bounds and, on failure, leaves the finished message in error, so
    // that the cases below only have to return false.
    auto number = [&](std::int64_t low, std::int64_t high) -> std::optional<std::int64_t> {
        const auto value = parseInteger(text, low, high);
        if (!value)
            error = "option " + std::string(option.name) + " needs a number from " + std::to_string(low) + " to " +
                    std::to_string(high) + ", not '" + text + "'";
        return value;
    };
    switch (option.id) {
    case kOptPlugin: options.host.pluginPath = text; return true;
    case kOptLog: options.host.logFile = text; return true;
    case kOptOutput: options.outputFile = text; return true;
    case kOptCycles:
        // The comma operator stores the number and then returns true. A failed parse leaves the
        // earlier value in place and goes on to the return of false.
        if (const auto value = number(0, kMaxCycles)) return options.cycles = *value, true;
        return false;
    case kOptInterval:
        if (const auto value = number(0, kMaxWaitMs)) return options.intervalMs = *value, true;
        return false;
    case kOptDriver:
        if (const auto value = number(1, 99)) return options.driver = static_cast<std::uint32_t>(*value), true;
        return false;
    case kOptFormat:
        if (text == "table")
            options.format = OutputFormat::Table;
        else if (text == "csv")
            options.format = OutputFormat::Csv;
        else if (text == "json")
            options.format = OutputFormat::Json;
        else {
            error = "option --format takes table, csv or json, not '" + text + "'";
            return false;
        }
        return true;
    default: return false;
    }
}

void setSwitch(Option id, Options &options) {
    switch (id) {
    case kOptQuiet: options.verbosity = Verbosity::Quiet; break;
    case kOptVerbose: options.verbosity = Verbosity::Verbose; break;
    case kOptTimestamps: options.timestamps = true; break;
    case kOptHex: options.hex = true; break;
    case kOptDial: options.dial = true; break;
    default: break;
    }
}

std::string helpLine(const std::string &option, const std::string &help) {
    std::string left = "  " + option;
    // The left column is at least 20 wide and keeps two spaces before the help text. "  --hex" has
    // 7 characters and is padded to 20, while a left part of 19 would grow to 21.
    left.resize(std::max<std::size_t>(left.size() + 2, 20), ' ');
    return left + help + "\n";
}

} // namespace

// Goes through the words from left to right, so a later value of the same option replaces the
// earlier one. Options and plain words may be mixed; the plain ones keep their order.
bool parseOptions(const std::vector<std::string> &words, std::uint32_t allowed, Options &options, std::string &error) {
    bool onlyPositional = false;
    for (std::size_t k = 0; k < words.size(); ++k) {
        const std::string &word = words[k];
        // A lone "-" is shorter than two characters and counts as a plain word. A word such as
        // "-5" is looked up as an option unless "--" came before it.
        if (onlyPositional || word.size() < 2 || word[0] != '-') {
            options.positional.push_back(word);
            continue;
        }
        if (word == "--") {
            onlyPositional = true;
            continue;
        }
        // Parsing goes on after this, so a mistake in a later word is still reported in place of
        // the help.
        if (word == "-h" || word == "--help") {
            options.help = true;
            continue;
        }
        // --name=value is the same as --name value.
        const std::size_t equals = word.find('=');
        // Without a '=' the search gives npos, and substr then takes the whole word.
        const std::string name = word.substr(0, equals);
        const OptionSpec *option = nullptr;
        for (const OptionSpec &candidate : kOptions) {
            if (name == candidate.name) option = &candidate;
        }
        // An option that exists but is not in the command's set is refused like an unknown one.
        // Only then does the message name the command, which the caller must have put into
        // options.command beforehand.
        if (option == nullptr || (allowed & option->id) == 0) {
            error = "unknown option '" + name + "'" + (option != nullptr ? " for " + options.command : std::string());
            return false;
        }
        if (option->value == nullptr) {
            // Even "--hex=" with nothing after the sign is refused, so a value is not silently
            // dropped.
            if (equals != std::string::npos) {
                error = "option " + name + " takes no value";
                return false;
            }
            setSwitch(option->id, options);
            continue;
        }
        std::string value;
        if (equals != std::string::npos) {
            value = word.substr(equals + 1);
        } else if (k + 1 < words.size()) {
            // The next word is taken as it stands, even with a leading '-', and is skipped by the
            // loop. So "--cycles -5" gets the message about the range and not one about an unknown
            // option.
            value = words[++k];
        } else {
            error = "option " + name + " needs a value";
            return false;
        }
        if (!setValue(*option, value, options, error)) return false;
    }
    if (options.verbosity == Verbosity::Quiet && (allowed & kOptVerbose) != 0) {
        for (const std::string &word : words) {
            if (word == "--verbose") {
                error = "--quiet and --verbose exclude each other";
                return false;
            }
        }
    }
    return true;
}

std::string optionHelp(std::uint32_t options) {
    std::string text;
    // The lines follow the order of the table, whatever bits the set holds, and the help option,
    // which has no bit, is added at the end.
    for (const OptionSpec &option : kOptions) {
        if ((options & option.id) == 0) continue;
        text += helpLine(std::string(option.name) + (option.value != nullptr ? std::string(" ") + option.value : ""),
                         option.help);
    }
    return text + helpLine("-h, --help", "this help");
}

} // namespace kdxhost
