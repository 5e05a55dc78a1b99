// read and write: one request per tag or address given on the command line, through the same
// cold start and KdxMain path as run.
#include <cstdio>

#include "platform/profile.h"
#include "platform/stop_request.h"
#include "tools/kdxhost/address_type.h"
#include "tools/kdxhost/channel_map.h"
#include "tools/kdxhost/commands.h"
#include "tools/kdxhost/dialer.h"
#include "tools/kdxhost/log_lines.h"
#include "tools/kdxhost/plant_files.h"
#include "tools/kdxhost/session.h"
#include "tools/kdxhost/table.h"
#include "tools/kdxhost/text.h"
#include "tools/kdxhost/values.h"

namespace kdxhost {
namespace {

// Holds the tag's name rather than a pointer: the tag list may still grow while later words are
// parsed, and the TagState used for the request is the host's, looked up after the start.
struct Request {
    std::string name;                // of the tag it goes to
    std::vector<std::string> values; // write: one per element
};

// The type of an address given without one: what its letter requires under the driver's
// addressing options.
std::optional<std::uint8_t> defaultType(const std::string &plant, std::uint32_t driver, const std::string &address) {
    // Both options come from the configuration file of the driver itself. The comparison below is
    // exact; a missing key or any other value counts as off.
    const std::string file = plant + "/" + configurationFileName(driver);
    const auto mode = platform::readProfileValue(file, "General", "ADDRESS");
    const auto longAddressing = platform::readProfileValue(file, "General", "ENABLE_LONG_ADDRESSING");
    return requiredDataType(address, mode && *mode == "CHAR", longAddressing && *longAddressing == "YES");
}

// Finds the tag a word names, or adds one for an address ("ADDRESS" or "ADDRESS:TYPE").
bool resolve(const std::string &word, const Options &options, TagList &tags, std::string &name, std::string &error) {
    // Tag names come first, so a tag whose name looks like an address, or holds a colon, is still
    // found by its name.
    if (tags.find(word) != nullptr) {
        name = word;
        return true;
    }
    std::string address = word;
    std::optional<std::uint8_t> type;
    // The last colon separates the type. An unknown type is an error here; the word is not tried
    // again as an address with a colon in it.
    if (const std::size_t colon = word.rfind(':'); colon != std::string::npos) {
        address = word.substr(0, colon);
        type = dataTypeFromName(word.substr(colon + 1));
        if (!type) {
            error = "unknown data type '" + word.substr(colon + 1) + "' in '" + word + "'";
            return false;
        }
    }
    if (address.empty() || address.size() > kMaxTagAddress || splitWords(address).size() != 1) {
        error = "'" + word + "' is neither a tag of the tag list nor an address";
        return false;
    }
    if (!type) type = defaultType(options.positional[0], options.driver, address);
    if (!type) {
        error = "'" + address + "' names no resource letter the driver knows; give the type as " + address + ":TYPE";
        return false;
    }
    // The type is part of the name, so an address given once bare and once with its default type
    // leads to the same tag, which is added only once. The same address with two different types
    // makes two tags.
    name = address + ":" + dataTypeName(*type);
    if (tags.find(name) != nullptr) return true;
    TagSpec definition;
    definition.name = name;
    definition.driverNumber = options.driver;
    definition.address = address;
    definition.dataType = *type;
    definition.sampled = false;
    tags.tags.push_back(definition);
    return true;
}

bool parseRequests(const Options &options, bool write, TagList &tags, std::vector<Request> &requests) {
    // Starts at 1, as the first positional argument is the plant directory.
    for (std::size_t k = 1; k < options.positional.size(); ++k) {
        const std::string &word = options.positional[k];
        Request request;
        std::string target = word;
        if (write) {
            // The first '=' ends the target: "T=1,2" goes to T with the values "1" and "2", and a
            // later '=' belongs to the value.
            const std::size_t equals = word.find('=');
            if (equals == std::string::npos) {
                std::fprintf(stderr, "kdxhost: '%s' gives no value: write TAG=VALUE\n", word.c_str());
                return false;
            }
            target = word.substr(0, equals);
            request.values = splitCommas(word.substr(equals + 1));
        }
        std::string error;
        if (!resolve(target, options, tags, request.name, error)) {
            std::fprintf(stderr, "kdxhost: %s\n", error.c_str());
            return false;
        }
        requests.push_back(std::move(request));
    }
    return true;
}

std::string valuesText(const TagState &tag, const Host &host, bool hex) {
    if (tag.letter() == 'X') return "(records stored into their tags)";
    return tagValueText(host, tag, hex, ", ");
}

// Does the work of both read and write. The words are parsed before the host starts because
// parsing may add tags to files.tags, the list that startHost is given; it also means that a
// mistyped word ends the command before a driver is started.
int requests(const Options &options, bool write) {
    const std::string &plant = options.positional[0];
    PlantFiles files = readPlantFiles(plant, "", true);
    if (!reportMistakes(files)) return kExitUsage;
    std::vector<Request> requests;
    if (!parseRequests(options, write, files.tags, requests)) return kExitUsage;

    Host host(hostOptionsFor(options, plant));
    if (!startHost(host, files.tags)) return kExitUsage;
    const bool quiet = options.verbosity == Verbosity::Quiet;
    const bool verbose = options.verbosity == Verbosity::Verbose;
    for (const std::string &warning : host.warnings()) std::printf("warning: %s\n", warning.c_str());
    for (const DriverState &driver : host.drivers()) {
        // A driver that started with result 0 is listed only with verbose output; one with another
        // result is always shown with its log, and the requests are still made.
        if (driver.coldStartResult == 0 && !verbose) continue;
        std::printf("cold start of driver %u: result %d\n", driver.number, driver.coldStartResult);
        printLogLines(stdout, driver.coldStartLog, options.timestamps);
    }
    // Passes over the log of the start, so that the lines taken after the first request belong to
    // that request.
    host.skipLogTo(host.logAfterStart());

    bool allOk = true;
    if (options.dial) {
        std::vector<const TagState *> tags;
        for (const Request &request : requests) tags.push_back(host.findTag(request.name));
        // A failed dial does not prevent the requests, but the exit status is then kExitFailed
        // even if they all succeed.
        allOk = dialChannels(host, modemChannelsOf(host, tags), false, stdout);
    }
    for (const Request &request : requests) {
        // Looked at between requests only: the one under way is finished, the rest are left out,
        // and the drivers are still ended below.
        if (platform::stopRequested() != platform::StopReason::None) break;
        // The name is known to the host, since resolve() either found it in the list or added it
        // there.
        TagState &tag = *host.findTag(request.name);
        const ReadOutcome outcome = write ? host.write(tag, request.values) : host.read(tag);
        const auto lines = host.takeNewLogLines();
        // The driver's result counts only if the request was sent; otherwise outcome.error gives
        // the reason.
        const bool ok = outcome.sent && outcome.result == 0;
        allOk = allOk && ok;
        if (!outcome.sent) {
            std::printf("%s: %s\n", tag.definition.name.c_str(), outcome.error.c_str());
            // A tag refused by the address check has its explanation in the log kept from that
            // check, as no request was made that could have logged one.
            if (!tag.accepted()) printLogLines(stdout, tag.checkLog, options.timestamps);
        } else if (!ok) {
            std::printf("%s: rc %d\n", tag.definition.name.c_str(), outcome.result);
        } else if (!quiet) {
            if (write) {
                std::string values;
                for (const std::string &value : request.values) values += (values.empty() ? "" : ",") + value;
                std::printf("%s := %s (rc 0)\n", tag.definition.name.c_str(), values.c_str());
            } else {
                std::printf("%s = %s\n", tag.definition.name.c_str(), valuesText(tag, host, options.hex).c_str());
            }
        }
        if (verbose || (outcome.sent && !ok)) printLogLines(stdout, lines, options.timestamps);
    }
    host.end();
    // A stop takes precedence over the outcome: its exit status is returned even when a request
    // before it failed.
    const platform::StopReason reason = platform::stopRequested();
    if (reason != platform::StopReason::None) {
        std::printf("%s: stopped by %s\n", write ? "write" : "read", stopReasonText(reason).c_str());
        return platform::stopExitStatus(reason);
    }
    return allOk ? kExitOk : kExitFailed;
}

} // namespace

int readCommand(const Options &options) { return requests(options, false); }
int writeCommand(const Options &options) { return requests(options, true); }

} // namespace kdxhost
