/*
 * Tests the texts of one write in order against what the driver can store as given, and returns
 * the reason for the first that fails, or nothing when none does. Which tests apply depends on the
 * address letter and the data type. Text that does not parse as a number gets no reason here.
 */
#include "tools/kdxhost/stored_values.h"

#include <cstdio>

#include "schema/address_vocabulary.h"
#include "tools/kdxhost/text.h"

namespace kdxhost {
namespace {

// The largest value a BCD element holds: four decimal digits.
constexpr std::uint32_t kLargestBcd = 9999;

char letterOf(const TagAddress &tag) { return kdx::address::letterOf(tag.kind); }

} // namespace

std::optional<std::string> storedDifferently(const TagAddress &tag, std::uint8_t dataType,
                                             const std::vector<std::string> &texts, const FfpConverter &toFfp) {
    const char letter = letterOf(tag);
    for (const std::string &text : texts) {
        const std::string shown = "'" + printable(text) + "'";
        if (dataType == KDX_TYPE_DIGITAL || letter == 'F' || letter == 'O') {
            // The range spans signed and unsigned 32-bit numbers, so both -1 and 4294967295 parse
            // and are then refused as neither 0 nor 1.
            const auto value = parseInteger(text, INT32_MIN, UINT32_MAX);
            if (value && *value != 0 && *value != 1) {
                return shown + " is not stored as written: the driver writes only 0 and 1 to " +
                       (dataType == KDX_TYPE_DIGITAL ? std::string("a digital tag") : std::string("flags and outputs"));
            }
        }
        if (letter == 'Z') {
            const auto value = parseInteger(text, INT32_MIN, UINT32_MAX);
            // The cast makes a negative number huge: -1 becomes 4294967295 and is refused like
            // 10000, while 9999 passes.
            if (value && static_cast<std::uint32_t>(*value) > kLargestBcd) {
                return shown + " is too big for BCD: the driver encodes 0 to " + std::to_string(kLargestBcd) +
                       " and leaves a larger value unwritten";
            }
        }
        if (letter == 'E' && dataType == KDX_TYPE_FLOAT) {
            const auto number = parseNumber(text);
            if (!number) continue;
            // The driver hands the library the single-precision value as "%E" text.
            char decimal[64];
            // Narrowing to float first makes the test judge the rounded value, not the finer
            // double that was typed.
            std::snprintf(decimal, sizeof decimal, "%E", static_cast<double>(static_cast<float>(*number)));
            if (!toFfp(decimal)) {
                return shown + " lies outside the controller's floating-point range: the driver would store " +
                       "a limit or 0 in its place";
            }
        }
    }
    return std::nullopt;
}

} // namespace kdxhost
