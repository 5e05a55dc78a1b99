/*
 * Works from two views of the same file: the outline gives sections, entries and line numbers,
 * while values are fetched again through the profile reader with the schema's buffer sizes, so
 * that cuts show up. checkConfigurationFile makes one FileChecker for one run, which sends each
 * section to the check for its kind. Channel values are applied to a ChannelRecord by the schema's
 * own code, and many findings come from comparing the written text with what landed in the record.
 * References are compared last, because they need [General] and the whole list of channels.
 * Findings go to the caller's CheckReport; the result holds the channels and the address mode.
 */
#include "tools/kdxhost/config_check.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <optional>
#include <string_view>

#include "platform/profile.h"
#include "schema/config_schema.h"
#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

namespace config = kdx::config;
using Entry = platform::ProfileOutline::Entry;
using Section = platform::ProfileOutline::Section;

// The channel a section name stands for when the driver would read it as one: "Ch" and three
// digits, 000 to 255 (the reader compares section names without case).
std::optional<int> channelOfSection(std::string_view name) {
    // Comparing with the generated names, instead of parsing the digits, leaves the spelling of a
    // section name to the schema. A name such as "Ch7" matches none of them and is reported as an
    // unknown section.
    for (int channel = 0; channel < kdx::kChannelCount; ++channel) {
        if (equalsIgnoreCase(name, config::channelSectionName(channel))) return channel;
    }
    return std::nullopt;
}

// Counts the insertions, deletions and replacements that turn one text into the other, ignoring
// case. One row of the usual table is enough: row[j] is the distance from the part of `a` read so
// far to the first j characters of `b`. "Prot" against "Port" gives 2, since a swap of neighbours
// costs two edits.
std::size_t editDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        // Keeps the value up and to the left, which the write to row[0] or to row[j] would
        // otherwise destroy before the next column needs it.
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            const bool same = std::toupper(static_cast<unsigned char>(a[i - 1])) ==
                              std::toupper(static_cast<unsigned char>(b[j - 1]));
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (same ? 0 : 1)});
            diagonal = above;
        }
    }
    return row[b.size()];
}

// " (did you mean 'OlanStation'?)" for a name close to a known one, else "".
template <typename Names>
std::string suggestion(std::string_view name, const Names &names) {
    std::string best;
    // Starting at 3 admits only distances 0 to 2. The strict comparison below keeps the first of
    // several equally close names.
    std::size_t bestDistance = 3;
    for (const std::string_view known : names) {
        const std::size_t distance = editDistance(name, known);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = std::string(known);
        }
    }
    if (best.empty()) return "";
    // Distance 0 with a name that the caller did not find can only be a difference in case, so the
    // hint explains the case rule instead of offering what looks like the same word.
    if (equalsIgnoreCase(best, name)) return " (the driver knows '" + best + "': key names compare with their case)";
    return " (did you mean '" + best + "'?)";
}

std::string quoted(std::string_view text) { return "'" + printable(text) + "'"; }

// A line of the driver's own, with its arguments.
std::string driverLine(const char *format, std::uint32_t driverNumber, const std::string &value) {
    char line[512];
    std::snprintf(line, sizeof line, format, static_cast<int>(driverNumber), value.c_str());
    return line;
}

std::string valueNames(const config::ChannelKey &key) {
    std::string names;
    for (const config::ValueName &name : key.values) names += (names.empty() ? "" : ", ") + std::string(name.name);
    return names;
}

// A whole decimal number as written, when the text is one.
std::optional<long long> wholeNumber(std::string_view text) {
    // from_chars accepts a minus sign but no plus sign, so a leading plus is taken off first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || (text.size() == 1 && text[0] == '-')) return std::nullopt;
    long long value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must reach the end of the text: for "12x" the parse stops at the x and the result
    // is empty.
    if (end != text.data() + text.size()) return std::nullopt;
    if (problem != std::errc()) return std::nullopt;
    return value;
}

// One check of one file. The path, the shown name and the report are held by reference, so they
// must outlive the object; checkConfigurationFile uses a temporary within a single expression,
// which satisfies this.
class FileChecker {
public:
    FileChecker(const std::string &path, const std::string &shown, std::uint32_t number, CheckReport &report)
        : path_(path), shown_(shown), number_(number), report_(report) {}

    CheckedConfiguration run() {
        CheckedConfiguration result;
        // Without an outline there is nothing to check, and `found` stays false so that the caller
        // can tell this from a file without channels.
        const auto outline = platform::profileOutline(path_);
        if (!outline) return result;
        result.found = true;
        for (const int line : outline->ignoredLines)
            warn(line, "the driver ignores this line (neither a [section], a key=value entry nor a ; comment, "
                       "or an entry before the first section)");
        // Points into outline->sections, which stays unchanged for the whole run. Unknown sections
        // are entered too, so a second copy of one is reported as a repetition and not as unknown
        // again.
        std::vector<const Section *> seen;
        for (const Section &section : outline->sections) {
            const auto earlier = std::find_if(
                seen.begin(), seen.end(), [&](const Section *s) { return equalsIgnoreCase(s->name, section.name); });
            if (earlier != seen.end()) {
                warn(section.line, "[" + printable(section.name) + "] again (first on line " +
                                       std::to_string((*earlier)->line) + "): the driver reads only the first");
                continue;
            }
            // Entered before the kind of the section is known, so that [ch001] after [Ch001] is
            // skipped and a channel number gets into the result at most once.
            seen.push_back(&section);
            if (equalsIgnoreCase(section.name, config::kGeneralSection)) {
                checkGeneral(section, result);
            } else if (equalsIgnoreCase(section.name, config::kErrorsSection)) {
                continue; // the configurator's error policy: the driver never reads it
            } else if (const auto channel = channelOfSection(section.name)) {
                // A section without keys yields no channel and is left out of the result; one with
                // refused values is still included.
                if (auto checked = checkChannel(section, *channel)) result.channels.push_back(*checked);
            } else {
                warn(section.line, "unknown section [" + printable(section.name) +
                                       "]: the driver reads [General] and "
                                       "channel sections [Ch000] to [Ch255] (three digits); it ignores this one");
            }
        }
        // Has to wait for the end of the loop: [General], which switches the reference mode on,
        // may stand after the channel sections.
        checkReferences(result);
        return result;
    }

private:
    void warn(int line, std::string message) { report_.warning(shown_, line, std::move(message)); }
    void fail(int line, std::string message) { report_.error(shown_, line, std::move(message)); }

    // Later entries of a name that an earlier one of the section already has.
    bool repeated(const Section &section, const Entry &entry) {
        for (const Entry &earlier : section.entries) {
            // Compares addresses, not contents, to stop at the entry itself. `entry` must
            // therefore be an element of section.entries and not a copy, or it would be found to
            // repeat itself.
            if (&earlier == &entry) return false;
            if (equalsIgnoreCase(earlier.key, entry.key)) {
                warn(entry.line, "key '" + printable(entry.key) + "' again (first on line " +
                                     std::to_string(earlier.line) + "): the driver reads the first value");
                return true;
            }
        }
        return false;
    }

    void checkGeneral(const Section &section, CheckedConfiguration &result) {
        std::vector<std::string_view> names;
        for (const config::GeneralKey &key : config::kGeneralKeys) names.push_back(key.name);
        for (const Entry &entry : section.entries) {
            // Values are fetched by key name below, which gives the first entry's value. Checking
            // a later entry would report that value under the wrong line.
            if (repeated(section, entry)) continue;
            const auto key =
                std::find_if(config::kGeneralKeys.begin(), config::kGeneralKeys.end(),
                             [&](const config::GeneralKey &k) { return equalsIgnoreCase(k.name, entry.key); });
            if (key == config::kGeneralKeys.end()) {
                warn(entry.line, "unknown key '" + printable(entry.key) + "' in [General]: the driver ignores it" +
                                     suggestion(entry.key, names));
                continue;
            }
            const std::string value = readValue(section.name, entry.key, config::kGeneralValueSize);
            // Catches a switch that is written right except for its case. Other values that differ
            // from onValue bring no warning here, and keys with an empty onValue are not switches.
            if (!key->onValue.empty() && value != key->onValue && equalsIgnoreCase(value, key->onValue)) {
                warn(entry.line, std::string(key->name) + "=" + printable(value) +
                                     ": the driver switches it on only for '" + std::string(key->onValue) +
                                     "' (values compare with their case), so it stays off");
            }
            // Uses the exact comparison, in agreement with the warning above: a value in the wrong
            // case leaves the mode off, and checkReferences then does nothing.
            if (key->name == config::kAddressKey.name) result.referenceMode = value == key->onValue;
            // The size counts the terminating NUL, so a text of exactly that many characters is
            // already one too long.
            if (key->name == config::kLibraryDirectoryKey.name && value.size() >= config::kLibraryDirectoryValueSize) {
                warn(entry.line, "VEKT is longer than the " + std::to_string(config::kLibraryDirectoryValueSize - 1) +
                                     " characters the driver reads: it is cut");
            }
        }
    }

    // Asks the reader by section and key name. `size` is the whole buffer including the
    // terminator, so the string returned has at most size - 1 characters, and a longer value
    // arrives already cut.
    std::string readValue(const std::string &section, const std::string &key, std::size_t size) const {
        std::vector<char> buffer(size);
        platform::getProfileString(path_, section.c_str(), key.c_str(), config::kFail, buffer.data(), buffer.size());
        return buffer.data();
    }

    // The key names of the section as the driver takes them: one list of the reader's, cut to
    // the driver's buffer.
    std::vector<std::string> driverKeyList(const std::string &section) const {
        std::vector<char> list(config::kKeyListSize, '\0');
        // A null key asks for the names of all keys in the section, each ended by a NUL, instead
        // of for one value.
        const std::size_t length =
            platform::getProfileString(path_, section.c_str(), nullptr, config::kFail, list.data(), list.size());
        std::vector<std::string> names;
        // The reported length is limited to the buffer, so the view cannot run past the end of the
        // list.
        std::string_view rest(list.data(), std::min(length, list.size()));
        while (!rest.empty()) {
            const std::size_t end = rest.find('\0');
            // An empty name marks the end of the list. For "Port", NUL, "Ref", NUL the loop takes
            // the two names and then finds nothing left.
            if (end == 0) break;
            names.emplace_back(rest.substr(0, end));
            // The last name has no terminator, which happens when the buffer ends within it. It is
            // kept as the fragment it is and will not match the full key in checkChannel.
            if (end == std::string_view::npos) break;
            rest.remove_prefix(end + 1);
        }
        return names;
    }

    // Builds the record that results from one channel section, reporting on the way. The entries
    // of the outline and the driver's key list are walked side by side to find out which keys
    // still fit into the driver's buffer.
    std::optional<CheckedChannel> checkChannel(const Section &section, int channel) {
        if (section.entries.empty()) {
            warn(section.line, "[" + printable(section.name) + "] lists no key: the driver does not define channel " +
                                   std::to_string(channel));
            return std::nullopt;
        }
        CheckedChannel checked;
        checked.number = channel;
        checked.line = section.line;
        config::setChannelDefaults(checked.record);
        const std::vector<std::string> keyList = driverKeyList(section.name);
        std::vector<std::string_view> names;
        for (const config::ChannelKey &key : config::kChannelKeys) names.push_back(key.name);
        // Index of the next name in keyList that has not been matched to an entry.
        std::size_t listed = 0;
        for (const Entry &entry : section.entries) {
            // Decided before any entry is skipped, because repeated and unknown keys take up room
            // in the list as well. Once a name is missing or cut, the index stands still, so the
            // entries after it normally count as beyond the list too.
            const bool inList = listed < keyList.size() && keyList[listed] == entry.key;
            if (inList) ++listed;
            if (repeated(section, entry)) continue;
            // The unknown key is reported first, so a key that is both unknown and beyond the list
            // brings one warning and not two.
            const config::ChannelKey *key = config::findChannelKey(entry.key);
            if (key == nullptr) {
                warn(entry.line, "unknown key '" + printable(entry.key) + "': the driver ignores it" +
                                     suggestion(entry.key, names));
                continue;
            }
            if (!inList) {
                warn(entry.line, "key '" + printable(entry.key) + "' lies beyond the " +
                                     std::to_string(config::kKeyListSize) +
                                     " characters of key names the driver reads of a section: it is ignored");
                continue;
            }
            // Reached only by the first entry of a known key that the driver sees, so the record
            // collects just the values that take effect, over the defaults set above.
            checkValue(*key, entry, readValue(section.name, entry.key, config::kChannelValueSize), checked.record);
        }
        return checked;
    }

    // Applies the value first and judges it afterwards: the cases below compare the text with what
    // the record now holds. A refusal is an error; everything else found here is a warning.
    void checkValue(const config::ChannelKey &key, const Entry &entry, const std::string &value,
                    kdx::ChannelRecord &record) {
        const std::string name(key.name);
        const config::Applied applied = config::applyChannelValue(record, key, value, config::Reader::Driver);
        if (applied.outcome == config::Applied::Outcome::Refused) {
            // `refusedLine` is optional in the schema, and a key without one is reported with a
            // plain word instead.
            const std::string line = key.refusedLine != nullptr ? driverLine(key.refusedLine, number_, printable(value))
                                                                : std::string("refused");
            fail(entry.line, name + "=" + printable(value) + ": the driver refuses it: \"" + line + "\"");
            return;
        }
        switch (key.kind) {
        case config::KeyKind::Enumeration:
            if (config::findValueName(key, value) == nullptr) {
                // The name was not recognised, but the record already holds the code the driver
                // falls back to. Looking that code up gives the name to show, if it has one.
                const config::ValueName *taken =
                    config::findValueCode(key, static_cast<std::int32_t>(config::fieldNumber(record, key)));
                warn(entry.line, name + "=" + quoted(value) + " is none of " + valueNames(key) + ": the driver takes " +
                                     (taken != nullptr ? std::string(taken->name) : std::string("its fallback")));
            }
            break;
        case config::KeyKind::Decimal: {
            const std::int64_t stored = config::fieldNumber(record, key);
            // Separates two kinds of replacement: a text that is no number, such as "12x", and a
            // number that the field returns changed. A value that comes back equal needs no
            // finding.
            const auto written = wholeNumber(value);
            if (!written) {
                warn(entry.line,
                     name + "=" + quoted(value) + " is not a whole number: the driver reads " + std::to_string(stored));
            } else if (*written != stored) {
                warn(entry.line,
                     name + "=" + value + " does not fit the field: the driver stores " + std::to_string(stored));
            }
            break;
        }
        case config::KeyKind::Text:
            // key.size includes the terminator: with a size of 9 the driver keeps 8 characters,
            // and a text of 9 is reported as cut.
            if (value.size() >= key.size) {
                warn(entry.line, name + " is longer than the " + std::to_string(key.size - 1) +
                                     " characters the driver keeps: it is cut");
            }
            break;
        case config::KeyKind::Reference:
            if (value.size() > 1) {
                warn(entry.line, "Ref=" + quoted(value) + ": the driver takes only the first character '" +
                                     printable(value.substr(0, 1)) + "'");
            } else if (value.size() == 1 && config::kReferenceCharacters.find(value[0]) == std::string_view::npos) {
                warn(entry.line, "Ref=" + quoted(value) + " is not one of the reference characters " +
                                     std::string(config::kReferenceCharacters));
            }
            break;
        // For these kinds a refusal, handled above, is the only finding.
        case config::KeyKind::Separator:
        case config::KeyKind::IpAddress: break;
        }
    }

    // In single-reference-character mode an address names the first channel with its reference.
    void checkReferences(const CheckedConfiguration &result) {
        // Without the reference mode, shared or missing reference characters do no harm to
        // addressing, so they are not reported.
        if (!result.referenceMode) return;
        for (std::size_t k = 0; k < result.channels.size(); ++k) {
            const char ref = result.channels[k].record.referenceChar;
            if (ref == '\0') {
                warn(result.channels[k].line, "channel " + std::to_string(result.channels[k].number) +
                                                  " has no reference character, which ADDRESS=CHAR needs to reach it");
                continue;
            }
            // Only channels earlier in the file are compared, and the search stops at the first
            // match. If channels 1, 5 and 9 stand in that order and all have 'A', both 5 and 9 are
            // reported against 1.
            for (std::size_t j = 0; j < k; ++j) {
                if (result.channels[j].record.referenceChar == ref) {
                    warn(result.channels[k].line, "channel " + std::to_string(result.channels[k].number) +
                                                      " has the reference '" + printable(std::string(1, ref)) +
                                                      "' of channel " + std::to_string(result.channels[j].number) +
                                                      " (line " + std::to_string(result.channels[j].line) +
                                                      "): addresses with it reach that channel");
                    break;
                }
            }
        }
    }

    const std::string &path_;
    const std::string &shown_;
    std::uint32_t number_;
    CheckReport &report_;
};

} // namespace

CheckedConfiguration checkConfigurationFile(const std::string &path, const std::string &shownName,
                                            std::uint32_t driverNumber, CheckReport &report) {
    return FileChecker(path, shownName, driverNumber, report).run();
}

// Names the port by its schema name, or as "port N" when the schema has no name for the code.
// Socket channels show address and TCP port; the others show device and station.
std::string describeSetup(const kdx::ChannelRecord &record) {
    const config::ChannelKey *portKey = config::findChannelKey("Port");
    const config::ValueName *port = portKey != nullptr ? config::findValueCode(*portKey, record.setup.port) : nullptr;
    const std::string portName =
        port != nullptr ? std::string(port->name) : "port " + std::to_string(record.setup.port);
    std::string text;
    if (record.setup.port == TMX_SOCKET) {
        // The address is packed with its first part in the highest byte: 0xC0A80A14 reads as
        // 192.168.10.20.
        const std::uint32_t a = record.setup.ipAddress;
        char address[32];
        std::snprintf(address, sizeof address, "%u.%u.%u.%u:%u", (a >> 24) & 0xFFu, (a >> 16) & 0xFFu, (a >> 8) & 0xFFu,
                      a & 0xFFu, static_cast<unsigned>(record.setup.tcpPort));
        text = portName + " " + address;
    } else {
        text = portName + " device " + std::to_string(record.setup.device) + ", Olan station " +
               std::to_string(record.setup.olanStation);
    }
    return record.setup.useModem != 0 ? text + ", modem" : text;
}

} // namespace kdxhost
