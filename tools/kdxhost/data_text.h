// Texts of the data formats kdxhost writes for other programs: ISO 8601 times, CSV fields and
// JSON strings.
#pragma once

#include <cstdint>
#include <string>

namespace kdxhost {

// "YYYY-MM-DDTHH:MM:SS.mmmZ" (UTC) of a wall-clock time in milliseconds since 1970.
std::string isoTime(std::int64_t unixMilliseconds);

// A CSV field, quoted (quotes doubled) when it holds a comma, a quote or a line end.
std::string csvField(const std::string &text);
// A JSON string literal with the escapes it needs.
std::string jsonString(const std::string &text);

} // namespace kdxhost
