// A full-match regular-expression matcher of the same syntax on every platform: GoogleTest's
// own falls back to a reduced syntax on Windows (no brackets, no counts).
#pragma once

#include <gmock/gmock.h>

#include <regex>
#include <string>

namespace kdxtest {

MATCHER_P(MatchesFullRegex, pattern, std::string("matches regular expression \"") + pattern + "\"") {
    return std::regex_match(std::string(arg), std::regex(pattern));
}

} // namespace kdxtest
