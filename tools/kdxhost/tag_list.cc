/*
 * Turns the text of a tag list into tag definitions and error messages, line by line. A refused
 * line adds one message and parsing goes on, so a single pass reports the bad lines together.
 * Accepted tags are appended in file order and indexed by name at once, which is how a later line
 * finds a duplicate. Callers should look at the errors before relying on the tags.
 */
#include "tools/kdxhost/tag_list.h"

#include <algorithm>
#include <array>

#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

// The position is the data type code, so "float" must stay at 3; dataTypeFromName and dataTypeName
// both count on this order.
constexpr std::array<std::string_view, 7> kTypeNames{"uint16", "int16", "word", "float", "int32", "uint32", "digital"};

} // namespace

const TagSpec *TagList::find(std::string_view name) const {
    // The index holds positions, and the name is not compared again, so the tags must keep their
    // parsed order. The bounds test covers a list that has been shortened since.
    const auto found = index.find(std::string(name));
    return found != index.end() && found->second < tags.size() ? &tags[found->second] : nullptr;
}

std::vector<std::uint32_t> TagList::driverNumbers() const {
    std::vector<std::uint32_t> numbers;
    for (const TagSpec &tag : tags) numbers.push_back(tag.driverNumber);
    // unique() drops only neighbouring repeats, hence the sort: 2, 1, 2 becomes 1, 2, 2 and then
    // 1, 2.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    return numbers;
}

std::optional<std::uint8_t> dataTypeFromName(std::string_view name) {
    for (std::size_t code = 0; code < kTypeNames.size(); ++code) {
        if (equalsIgnoreCase(name, kTypeNames[code])) return static_cast<std::uint8_t>(code);
    }
    // The digit test admits only plain digits, so a signed form such as "+3" is no type code.
    if (const auto code = parseInteger(name, 0, 6); code && name.find_first_not_of("0123456789") == name.npos)
        return static_cast<std::uint8_t>(*code);
    return std::nullopt;
}

std::string dataTypeName(std::uint8_t code) {
    return code < kTypeNames.size() ? std::string(kTypeNames[code]) : "type" + std::to_string(code);
}

namespace {

// The words after TYPE; false with `error` set at the first bad or repeated option.
bool parseTagOptions(const std::vector<std::string> &words, TagSpec &tag, std::string &error) {
    // Separate flags are needed because "count=1" sets the default value, which would not reveal a
    // repeat. A second count= or interval= fails its branch condition and ends in the error at the
    // bottom; a repeated nosample is harmless.
    bool countSeen = false;
    bool intervalSeen = false;
    // Words 0 to 3 are the name, driver, address and type, which parseTagLine has already handled.
    for (std::size_t k = 4; k < words.size(); ++k) {
        const std::string &option = words[k];
        if (option == "nosample") {
            tag.sampled = false;
        } else if (option.rfind("count=", 0) == 0 && !countSeen) {
            const auto count = parseInteger(std::string_view(option).substr(6), 1, kMaxBlockCount);
            if (!count) {
                error = "count must be a number from 1 to " + std::to_string(kMaxBlockCount) + ": '" + option + "'";
                return false;
            }
            tag.count = static_cast<std::int32_t>(*count);
            countSeen = true;
        } else if (option.rfind("interval=", 0) == 0 && !intervalSeen) {
            const auto interval = parseInteger(std::string_view(option).substr(9), 1, kMaxPollIntervalMs);
            if (!interval) {
                error = "interval must be a number of milliseconds from 1 to " + std::to_string(kMaxPollIntervalMs) +
                        ": '" + option + "'";
                return false;
            }
            tag.intervalMs = *interval;
            intervalSeen = true;
        } else {
            error = "unknown or repeated option '" + option + "' (count=N, interval=MS, nosample)";
            return false;
        }
    }
    return true;
}

// One tag line of `list`; false with `error` set when it is refused.
bool parseTagLine(std::string_view line, int lineNumber, const TagList &list, TagSpec &tag, std::string &error) {
    // Checked before the line is split, so that the messages below, which quote its words, carry
    // no control characters.
    if (const auto control = firstControlCharacter(line)) {
        error = "control character " + controlCharacterName(*control) + " in a tag line";
        return false;
    }
    const std::vector<std::string> words = splitWords(line);
    if (words.size() < 4) {
        error = "expected: NAME DRIVER ADDRESS TYPE [count=N] [interval=MS] [nosample]";
        return false;
    }
    tag.line = lineNumber;
    tag.name = words[0];
    if (tag.name.size() > kMaxTagName) {
        error = "tag name longer than " + std::to_string(kMaxTagName) + " characters";
        return false;
    }
    // Only accepted lines are in the list, so a name from a refused line can still be defined
    // further down.
    if (const TagSpec *earlier = list.find(tag.name)) {
        error = "tag '" + tag.name + "' is already defined on line " + std::to_string(earlier->line);
        return false;
    }
    const auto driver = parseInteger(words[1], 1, 99);
    if (!driver || words[1].find_first_not_of("0123456789") != std::string::npos) {
        error = "driver number '" + words[1] + "' is not a number from 1 to 99";
        return false;
    }
    tag.driverNumber = static_cast<std::uint32_t>(*driver);
    tag.address = words[2];
    if (tag.address.size() > kMaxTagAddress) {
        error = "address longer than " + std::to_string(kMaxTagAddress) + " characters";
        return false;
    }
    const auto type = dataTypeFromName(words[3]);
    if (!type) {
        error = "unknown data type '" + words[3] + "' (uint16, int16, word, float, int32, uint32, digital or 0-6)";
        return false;
    }
    tag.dataType = *type;
    return parseTagOptions(words, tag, error);
}

} // namespace

TagList parseTagList(std::string_view content, const std::string &fileName) {
    TagList list;
    const std::vector<std::string> lines = splitLines(content);
    for (std::size_t index = 0; index < lines.size(); ++index) {
        // Blank and comment lines count too, so the number matches what an editor shows.
        const int lineNumber = static_cast<int>(index) + 1;
        const std::string_view line = trim(lines[index]);
        if (line.empty() || line.front() == '#') continue;
        // A fresh tag for each line, so options left out get their defaults and nothing carries
        // over from a refused line.
        TagSpec tag;
        std::string error;
        if (!parseTagLine(line, lineNumber, list, tag, error)) {
            list.errors.push_back(located(fileName, lineNumber, error));
            continue;
        }
        // Must come before the push_back: the size is still the position the tag is about to take,
        // and the move afterwards may empty its name.
        list.index.emplace(tag.name, list.tags.size());
        list.tags.push_back(std::move(tag));
    }
    return list;
}

} // namespace kdxhost
