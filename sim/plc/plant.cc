/*
 * Turns a plant file into a list of simulated controllers and finds that file when no path is
 * given. readPlantFile walks the sections of the file's outline, and a SectionReader applies each
 * one to a fresh Controller: sizes and blocks first, then the rings, then the contents. Bad input
 * does not stop the reading; it adds a message with file and line to the plant, and the entry or
 * section is skipped. A finished controller joins the plant only if neither its name nor its
 * address is taken. The parsers for integers and IP addresses are shared with other code.
 */
#include "sim/plc/plant.h"

#include <cctype>
#include <charconv>
#include <cstdlib>
#include <functional>

#include "platform/library.h"
#include "platform/filesystem.h"
#include "platform/path.h"
#include "platform/profile.h"
#include "platform/text.h"

namespace vektdll {
namespace {

constexpr std::string_view kSectionPrefix = "Controller.";

// The result is a view into the caller's text, which must outlive it. The casts to unsigned char
// are needed because isspace is undefined for negative values.
std::string_view trim(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}

std::vector<std::string_view> splitList(std::string_view text) {
    std::vector<std::string_view> parts;
    for (;;) {
        const std::size_t comma = text.find(',');
        // Without a comma the count is npos and substr takes the rest. "1,,2" gives three parts
        // with an empty one in the middle, which number() later refuses, and an empty text gives
        // one empty part.
        parts.push_back(trim(text.substr(0, comma)));
        if (comma == std::string_view::npos) return parts;
        text.remove_prefix(comma + 1);
    }
}

struct PortName {
    const char *name;
    std::uint16_t code;
};
// The names a Port key may use instead of a number; fillNamed compares them without regard to
// case.
constexpr PortName kPortNames[] = {
    {"TMX_COM", TMX_COM},           {"TMX_TAPI", TMX_TAPI},
    {"TMX_RAS", TMX_RAS},           {"TMX_PC104", TMX_PC104},
    {"TMX_DOVO", TMX_DOVO},         {"TMX_SOCKET", TMX_SOCKET},
    {"TMX_OLAN_USB", TMX_OLAN_USB}, {"TMX_PROFI_OLAN", TMX_PROFI_OLAN},
};

// A key split into its leading letters and the rest: "R100" -> ("R", "100").
struct KeyParts {
    // Both parts are views into the key, so the key must outlive them.
    std::string_view word;
    std::string_view rest;
};
KeyParts splitKey(std::string_view key) {
    std::size_t letters = 0;
    while (letters < key.size() && std::isalpha(static_cast<unsigned char>(key[letters]))) ++letters;
    // "DB5.10" gives "DB" and "5.10". "Registers" leaves an empty rest, which is how the callers
    // tell named keys from numbered ones.
    return {key.substr(0, letters), key.substr(letters)};
}

// "file:line: text", as compilers write it, so that editors and users find the line.
std::string plantMessage(const std::string &file, int line, const std::string &text) {
    return file + ":" + std::to_string(line) + ": " + text;
}

bool allDigits(std::string_view text) {
    // An empty text does not count as a number. As signs and hexadecimal are refused too, callers
    // that parse such a text need to check only the upper bound.
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// Reads one controller section. Sizes and declarations first, then memory contents, so the
// order of keys in the file does not matter.
class SectionReader {
public:
    SectionReader(const std::string &file, const platform::ProfileOutline::Section &outline, Controller &controller,
                  std::vector<std::string> &messages)
        : file_(file), section_(outline.name), outline_(outline), controller_(controller), messages_(messages) {}

    void read() {
        // Keys are collected once each, without regard to case, so both passes see a repeated key
        // a single time and with its first value.
        std::vector<std::string> keys;
        for (const platform::ProfileOutline::Entry &entry : outline_.entries) {
            bool seen = false;
            for (const std::string &earlier : keys) seen = seen || platform::equalsIgnoreCase(earlier, entry.key);
            if (seen) {
                // The line is passed on here because lineOf would find the first entry, not the
                // repeated one.
                complain(entry.key, "appears twice; the first value counts", entry.line);
                continue;
            }
            keys.push_back(entry.key);
        }
        // All DB sizes are applied before any ring is laid out, so a ring finds its block at its
        // declared size. The contents come last, because declareRing writes the header items: an
        // entry for DB5.2 can then still set the read pointer of a ring in block 5.
        for (const std::string &key : keys) declare(key, value(key));
        for (const Ring &ring : rings_) {
            // number() let sizes from 0 to 16385 through; the limits of the ring itself, 11 and
            // 16384, are enforced by declareRing, which leaves the block alone when it refuses.
            if (!controller_.declareRing(ring.block, ring.size)) complain(ring.key, "size must be 11 to 16384");
        }
        for (const std::string &key : keys) fill(key, value(key));
    }

private:
    // A ring that was declared but not yet laid out. The key is kept for the message if its size
    // is refused.
    struct Ring {
        std::string key;
        std::int32_t block;
        std::uint32_t size;
    };

    std::string value(const std::string &key) const {
        // The outline supplies keys and lines, the profile reader the value; a key it does not
        // find counts as empty.
        return platform::readProfileValue(file_, section_, key).value_or(std::string());
    }

    // The line of the key's first entry (the one whose value counts), else of the header.
    int lineOf(std::string_view key) const {
        for (const platform::ProfileOutline::Entry &entry : outline_.entries) {
            if (platform::equalsIgnoreCase(entry.key, key)) return entry.line;
        }
        return outline_.line;
    }

    void complain(std::string_view key, std::string_view what, int line = 0) {
        messages_.push_back(plantMessage(file_, line != 0 ? line : lineOf(key),
                                         "[" + section_ + "] " + std::string(key) + ": " + std::string(what)));
    }

    // Both limits are included. On failure the message is already recorded and out keeps its old
    // value, so callers simply skip the assignment.
    bool number(std::string_view key, std::string_view text, std::int64_t low, std::int64_t high, std::int64_t &out) {
        const std::optional<std::int64_t> parsed = parseInteger(text);
        if (!parsed || *parsed < low || *parsed > high) {
            complain(key, "'" + std::string(text) + "' is not a number from " + std::to_string(low) + " to " +
                              std::to_string(high));
            return false;
        }
        out = *parsed;
        return true;
    }

    static bool is(std::string_view word, const char *name) { return platform::equalsIgnoreCase(word, name); }

    // Keys that shape the controller; the others are ignored in this pass.
    void declare(const std::string &key, const std::string &text) {
        const KeyParts parts = splitKey(key);
        std::int64_t n = 0;
        // Generic because words and bits have different element types. A size of 1 to 65536
        // replaces the memory with that many zeros; a bad one leaves the default size in place.
        auto resize = [&](auto &memory) {
            if (number(key, text, 1, static_cast<std::int64_t>(kDefaultElements), n))
                memory.assign(static_cast<std::size_t>(n), 0);
        };
        if (parts.rest.empty()) {
            if (is(parts.word, "Registers"))
                resize(controller_.registers);
            else if (is(parts.word, "Counters"))
                resize(controller_.counters);
            else if (is(parts.word, "Timers"))
                resize(controller_.timers);
            else if (is(parts.word, "Inputs"))
                resize(controller_.inputs);
            else if (is(parts.word, "Outputs"))
                resize(controller_.outputs);
            else if (is(parts.word, "Flags"))
                resize(controller_.flags);
            // Other named keys are left to fillNamed, which also reports the unknown ones.
            return;
        }
        if (is(parts.word, "DB") && allDigits(parts.rest)) {
            std::int64_t items = 0;
            const std::optional<std::int64_t> block = parseInteger(parts.rest);
            // No value means that the digits do not fit in 64 bits, which is out of range just the
            // same.
            if (!block || *block > kLastBlock) {
                complain(key, "blocks are numbered 0 to 8191");
            } else if (number(key, text, 1, static_cast<std::int64_t>(kBlockItems), items)) {
                // Creates the block with exactly this many zero items, so reads and writes past
                // them are refused although an undeclared block would have 16385.
                controller_.blocks[static_cast<std::int32_t>(*block)].resize(static_cast<std::size_t>(items));
            }
        } else if (is(parts.word, "TimeStamps") && allDigits(parts.rest)) {
            std::int64_t size = 0;
            const std::optional<std::int64_t> block = parseInteger(parts.rest);
            if (!block || *block > kLastBlock) {
                complain(key, "blocks are numbered 0 to 8191");
            } else if (number(key, text, 0, static_cast<std::int64_t>(kBlockItems), size)) {
                // Only noted here, since a DB key further down may still size the same block.
                rings_.push_back({key, static_cast<std::int32_t>(*block), static_cast<std::uint32_t>(size)});
            }
        }
    }

    void fill(const std::string &key, const std::string &text) {
        const KeyParts parts = splitKey(key);
        std::int64_t n = 0;
        if (parts.rest.empty()) {
            // The key has no number, so it sets a property of the controller or is a size that
            // declare has dealt with.
            fillNamed(key, parts.word, text);
            return;
        }
        if (parts.word.size() == 1 && allDigits(parts.rest)) {
            // The memories are looked up by capital letter, so "r100" works like "R100".
            const char letter = static_cast<char>(std::toupper(static_cast<unsigned char>(parts.word[0])));
            const std::optional<std::int64_t> first = parseInteger(parts.rest);
            if (!first) {
                complain(key, "element number too large");
            } else if (controller_.words(letter) != nullptr) {
                // "R100" with the value "1,2,3" fills registers 100 to 102.
                fillNumbers(key, *controller_.words(letter), *first, text, "element");
            } else if (controller_.bits(letter) != nullptr) {
                fillBits(key, letter, *first, text);
            } else {
                // A single letter that names neither a word nor a bit memory, such as "X5".
                complain(key, "unknown key");
            }
        } else if (is(parts.word, "Cpu") && allDigits(parts.rest)) {
            const std::optional<std::int64_t> cpu = parseInteger(parts.rest);
            if (!cpu || *cpu >= kCpuCount)
                complain(key, "CPUs are numbered 0 to 6");
            else if (number(key, text, 0, 0xFFFF, n))
                controller_.cpuStatus[static_cast<std::size_t>(*cpu)] = static_cast<std::uint16_t>(n);
        } else if (is(parts.word, "DB") && parts.rest.find('.') != std::string_view::npos) {
            const std::size_t dot = parts.rest.find('.');
            // "DB5.10" splits into block 5 and first item 10. Each half must be plain digits, so
            // "DB5." and "DB5.1.2" are refused.
            const std::string_view blockText = parts.rest.substr(0, dot);
            const std::string_view firstText = parts.rest.substr(dot + 1);
            const std::optional<std::int64_t> block = allDigits(blockText) ? parseInteger(blockText) : std::nullopt;
            const std::optional<std::int64_t> first = allDigits(firstText) ? parseInteger(firstText) : std::nullopt;
            if (!block || !first || *block > kLastBlock) {
                complain(key, "expected DB<block>.<first item>, blocks 0 to 8191");
            } else {
                // block() creates an undeclared block at full size, and the check above keeps its
                // number in range, so the pointer is not null.
                fillNumbers(key, *controller_.block(static_cast<std::int32_t>(*block)), *first, text, "item");
            }
        } else if (!((is(parts.word, "DB") || is(parts.word, "TimeStamps")) && allDigits(parts.rest))) {
            // DB and TimeStamps keys with a plain number are excluded in the condition because
            // declare has handled them.
            complain(key, "unknown key");
        }
    }

    void fillNamed(const std::string &key, std::string_view word, const std::string &text) {
        std::int64_t n = 0;
        if (is(word, "Port")) {
            for (const PortName &port : kPortNames) {
                // Names are tried first. A text that is none of them must be a number, which is
                // checked against the lowest and highest code only.
                if (platform::equalsIgnoreCase(trim(text), port.name)) {
                    controller_.port = port.code;
                    return;
                }
            }
            if (number(key, text, TMX_COM, TMX_PROFI_OLAN, n)) controller_.port = static_cast<std::uint16_t>(n);
        } else if (is(word, "Device")) {
            if (number(key, text, -32768, 32767, n)) controller_.device = static_cast<std::int16_t>(n);
        } else if (is(word, "Station") || is(word, "OlanStation")) {
            if (number(key, text, 0, 0xFFFF, n)) controller_.station = static_cast<std::uint16_t>(n);
        } else if (is(word, "IpAddress")) {
            // An address that cannot be parsed leaves the controller with its previous one, and
            // the entry is reported.
            if (const std::optional<std::uint32_t> address = parseIpAddress(text))
                controller_.ipAddress = *address;
            else
                complain(key, "'" + text + "' is not a dotted IPv4 address");
        } else if (is(word, "TcpPort")) {
            if (number(key, text, 0, 0xFFFF, n)) controller_.tcpPort = static_cast<std::uint16_t>(n);
        } else if (is(word, "Modem")) {
            if (number(key, text, 0, 1, n)) controller_.modem = n != 0;
        } else if (is(word, "Online")) {
            if (number(key, text, 0, 1, n)) controller_.online = n != 0;
        } else if (is(word, "OfflineTimeout")) {
            if (number(key, text, 0, 1, n)) controller_.offlineTimeout = n != 0;
        } else if (is(word, "DialMs")) {
            if (number(key, text, 0, 600000, n)) controller_.dialMs = static_cast<std::uint32_t>(n);
        } else if (is(word, "ClockOffset")) {
            // The limit of 2^40 seconds, about 34,800 years either way, keeps the sum with the
            // computer's clock far from the ends of 64 bits.
            if (number(key, text, -(std::int64_t{1} << 40), std::int64_t{1} << 40, n))
                controller_.clockOffsetSeconds = n;
        } else if (is(word, "Display")) {
            // The display holds 32 bits and may be written signed or unsigned: -1, 4294967295 and
            // 0xFFFFFFFF all store the same pattern.
            if (number(key, text, INT32_MIN, UINT32_MAX, n))
                controller_.display = static_cast<std::int32_t>(static_cast<std::uint32_t>(n));
        } else if (!(is(word, "Registers") || is(word, "Counters") || is(word, "Timers") || is(word, "Inputs") ||
                     is(word, "Outputs") || is(word, "Flags"))) {
            // The size keys are excluded in the condition because declare has used them already.
            complain(key, "unknown key");
        }
    }

    // Registers and data block items hold 32 bits: hexadecimal patterns up to 0xFFFFFFFF are
    // taken as such.
    template <typename Element>
    void fillNumbers(const std::string &key, std::vector<Element> &memory, std::int64_t first, const std::string &text,
                     const char *unit) {
        const std::vector<std::string_view> values = splitList(text);
        // The whole list must fit before the first value is stored. With 100 registers, three
        // values from R98 would need element 100 and are refused together, the message naming 99
        // as the last element.
        if (first + static_cast<std::int64_t>(values.size()) > static_cast<std::int64_t>(memory.size())) {
            complain(key, std::string("runs past the last ") + unit + " " + std::to_string(memory.size() - 1));
            return;
        }
        std::int64_t n = 0;
        for (std::size_t k = 0; k < values.size(); ++k) {
            // Reading stops at the first bad value. The values before it are already stored and
            // stay; those after it are not looked at.
            if (!number(key, values[k], INT32_MIN, UINT32_MAX, n)) return;
            // Going through 32 unsigned bits lets one range serve both element types: -1 becomes
            // 0xFFFFFFFF in a data block and stays -1 in a register.
            memory[static_cast<std::size_t>(first) + k] = static_cast<Element>(static_cast<std::uint32_t>(n));
        }
    }

    void fillBits(const std::string &key, char letter, std::int64_t first, const std::string &text) {
        // fill has checked that the letter names a bit memory, so the pointer is not null.
        std::vector<std::uint8_t> &memory = *controller_.bits(letter);
        const std::string_view bits = trim(text);
        // Blanks around the text are dropped, but one between the digits makes the entry invalid.
        // Nothing is stored unless the whole text is good.
        if (bits.empty() || bits.find_first_not_of("01") != std::string_view::npos) {
            complain(key, "expected a text of 0 and 1");
            return;
        }
        if (first + static_cast<std::int64_t>(bits.size()) > static_cast<std::int64_t>(memory.size())) {
            complain(key, "runs past the last element " + std::to_string(memory.size() - 1));
            return;
        }
        // The leftmost character belongs to the first element: "I0" with the value "101" sets
        // inputs 0 and 2 and clears input 1.
        for (std::size_t k = 0; k < bits.size(); ++k) memory[static_cast<std::size_t>(first) + k] = bits[k] == '1';
    }

    // The reader holds references, not copies, so path, outline, controller and message list must
    // outlive it. readPlantFile uses it as a temporary within one statement.
    const std::string &file_;
    const std::string &section_;
    const platform::ProfileOutline::Section &outline_;
    Controller &controller_;
    std::vector<std::string> &messages_;
    // Filled by declare and laid out by read between the two passes.
    std::vector<Ring> rings_;
};

// Compares the same fields as State::controllerFor. If two controllers agreed in them, a channel
// setup could reach only the first. A socket and another port never share an address.
bool sameAddress(const Controller &a, const Controller &b) {
    if ((a.port == TMX_SOCKET) != (b.port == TMX_SOCKET)) return false;
    if (a.port == TMX_SOCKET) return a.ipAddress == b.ipAddress && a.tcpPort == b.tcpPort;
    return a.port == b.port && a.device == b.device && a.station == b.station;
}

// Only its address is used: being part of this module, it lets modulePath tell which file the code
// was loaded from.
const char kLibraryAnchor = 0;

} // namespace

std::optional<std::int64_t> parseInteger(std::string_view text) {
    text = trim(text);
    bool negative = false;
    // The sign is taken off before the prefix is looked for, so "-0x10" is read as -16.
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    // At least one character must follow the prefix. A bare "0x" is read as decimal, stops at the
    // x and is refused below. A leading zero alone does not mean octal: "010" is 10.
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Number and text must end together, so "12a" is refused instead of being read as 12. A value
    // too large for 64 bits is an error as well.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return negative ? -value : value;
}

std::optional<std::uint32_t> parseIpAddress(std::string_view text) {
    const std::vector<std::string_view> parts = [&] {
        std::vector<std::string_view> out;
        text = trim(text);
        for (;;) {
            const std::size_t dot = text.find('.');
            // Empty parts are kept, so two dots in a row or a dot at the end are caught by the
            // checks below.
            out.push_back(text.substr(0, dot));
            if (dot == std::string_view::npos) return out;
            text.remove_prefix(dot + 1);
        }
    }();
    if (parts.size() != 4) return std::nullopt;
    std::uint32_t address = 0;
    for (std::string_view part : parts) {
        // Plain digits rule out signs and hexadecimal parts, which parseInteger would otherwise
        // accept.
        if (!allDigits(part) || part.size() > 3) return std::nullopt;
        const std::optional<std::int64_t> n = parseInteger(part);
        if (!n || *n > 255) return std::nullopt;
        // The first part ends up in the highest byte: 10, 0, 0 and 7 give 0x0A000007.
        // formatIpAddress takes the bytes out in the same order.
        address = address << 8 | static_cast<std::uint32_t>(*n);
    }
    return address;
}

std::string formatIpAddress(std::uint32_t address) {
    return std::to_string(address >> 24) + '.' + std::to_string(address >> 16 & 0xFFu) + '.' +
           std::to_string(address >> 8 & 0xFFu) + '.' + std::to_string(address & 0xFFu);
}

bool readPlantFile(const std::string &path, Plant &plant) {
    // The plant starts empty, so nothing from an earlier reading remains, not even after a
    // failure.
    plant = Plant{};
    plant.path = path;
    // Tests rewrite plant files faster than file times change.
    platform::flushProfileCache();
    if (!platform::profileFileExists(path)) {
        plant.messages.push_back("plant file '" + path + "' not found");
        // False is answered only when the file does not exist. A file that cannot be read, or has
        // faulty entries, still answers true, with messages.
        return false;
    }
    const std::optional<platform::ProfileOutline> outline = platform::profileOutline(path);
    if (!outline) {
        plant.messages.push_back("plant file '" + path + "' cannot be read");
        return true;
    }
    for (const int line : outline->ignoredLines)
        plant.messages.push_back(
            plantMessage(path, line, "neither a [section], a key=value entry nor a ; comment; ignored"));
    for (const platform::ProfileOutline::Section &section : outline->sections) {
        if (section.name.size() <= kSectionPrefix.size() ||
            !platform::equalsIgnoreCase(std::string_view(section.name).substr(0, kSectionPrefix.size()),
                                        kSectionPrefix)) {
            // The length test above also sends a bare "[Controller.]" here, since no name would be
            // left.
            plant.messages.push_back(plantMessage(
                path, section.line, "[" + section.name + "] unknown section (expected [Controller.<name>]); ignored"));
            continue;
        }
        Controller controller;
        controller.name = section.name.substr(kSectionPrefix.size());
        // The section is read before it is compared because its address is known only then.
        // Messages about its entries therefore remain even if the section is ignored.
        SectionReader(path, section, controller, plant.messages).read();
        bool clash = false;
        // Only accepted controllers are compared, so of two that clash the first in the file
        // stays.
        for (const Controller &earlier : plant.controllers) {
            if (platform::equalsIgnoreCase(earlier.name, controller.name)) {
                plant.messages.push_back(
                    plantMessage(path, section.line, "[" + section.name + "] the name is taken; section ignored"));
                clash = true;
                break;
            }
            if (sameAddress(earlier, controller)) {
                plant.messages.push_back(
                    plantMessage(path, section.line,
                                 "[" + section.name + "] has the address of '" + earlier.name + "'; section ignored"));
                clash = true;
                break;
            }
        }
        // Controllers keep the order of the file, and their positions become the indices that
        // connections hold.
        if (!clash) plant.controllers.push_back(std::move(controller));
    }
    return true;
}

std::string discoverPlantFile() {
    // An empty variable counts as unset. A path given this way is returned without looking for the
    // file, so a wrong one is reported by readPlantFile instead of being passed over for another
    // file.
    if (const char *named = std::getenv(kPlantFileVariable); named != nullptr && named[0] != '\0') return named;
    const std::string here = platform::joinPath(platform::currentDirectory(), kPlantFileName);
    if (platform::profileFileExists(here)) return here;
    // The last choice, the directory of the module itself, is returned even if no file is there,
    // which gives the caller a path to name in its message.
    return platform::joinPath(platform::directoryOf(platform::modulePath(&kLibraryAnchor)), kPlantFileName);
}

} // namespace vektdll
