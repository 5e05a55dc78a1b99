// The host's tag list: the gates kdxhost defines in the host kernel, one line each.
//
//   # name      driver  address     type     options
//   Level       1       001R0100    int32
//   Temps       1       001R0200    int32    count=4
//   Clock       1       001XCLOCK   uint16   nosample
//   Slow        1       001R0300    int32    interval=5000
//
// Blank lines and lines whose first non-blank character is '#' are skipped.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "schema/address_vocabulary.h"

namespace kdxhost {

struct TagSpec {
    std::string name; // unique, case-sensitive
    std::uint32_t driverNumber = 1;
    std::string address;
    std::uint8_t dataType = 0;   // host data type code 0-6
    std::int32_t count = 1;      // above 1: the tag is a block of that many elements
    bool sampled = true;         // false ("nosample"): only explicit reads and writes reach it
    std::int64_t intervalMs = 0; // "interval=MS": watch samples it at most this often; 0: each cycle
    int line = 0;                // where the tag is defined
};

struct TagList {
    std::vector<TagSpec> tags;
    std::vector<std::string> errors;                    // "file:line: message", one per refused line
    std::unordered_map<std::string, std::size_t> index; // name -> position in tags, as parsed

    const TagSpec *find(std::string_view name) const;
    // The driver numbers of the tags, ascending, each once.
    std::vector<std::uint32_t> driverNumbers() const;
};

// The longest name and address a gate definition holds (the kernel cuts longer ones).
inline constexpr std::size_t kMaxTagName = 163;
inline constexpr std::size_t kMaxTagAddress = 155;
inline constexpr std::int32_t kMaxBlockCount = kdx::address::kDataBlockLimit;
inline constexpr std::int64_t kMaxPollIntervalMs = 86400000;

// Parses a tag list; `fileName` only names the file in messages.
TagList parseTagList(std::string_view content, const std::string &fileName);

// Host data type codes by name ("uint16", "int16", "word", "float", "int32", "uint32",
// "digital", any case) or as the code itself; nothing for anything else.
std::optional<std::uint8_t> dataTypeFromName(std::string_view name);
// The name of a code ("uint16" ... "digital"); "type<n>" beyond 6.
std::string dataTypeName(std::uint8_t code);

} // namespace kdxhost
