// The mistakes found in a plant's files, each at its file and line, and how they are listed:
// by file, in line order, at most kListedPerFile of each file with the count of the rest.
//
// An error is something a run cannot do as written (a line kdxhost refuses, an address or a
// value the driver refuses, a step naming what does not exist); a warning is something a
// reader ignores, replaces or never uses (an unknown or misspelt key, a value the driver
// replaces, a channel that reaches no controller).
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kdxhost {

enum class Severity { Warning, Error };

struct Finding {
    std::string file;
    int line = 0; // 0: the file as a whole
    Severity severity = Severity::Error;
    std::string message;
};

inline constexpr std::size_t kListedPerFile = 50;

class CheckReport {
public:
    void add(std::string file, int line, Severity severity, std::string message);
    void error(const std::string &file, int line, std::string message) {
        add(file, line, Severity::Error, std::move(message));
    }
    void warning(const std::string &file, int line, std::string message) {
        add(file, line, Severity::Warning, std::move(message));
    }
    // A message already written as "file:line: text" (the parsers' form); one that does not
    // start with the file's name counts for the file as a whole.
    void addLocated(const std::string &file, Severity severity, const std::string &located);
    // The same, the file being what comes before the first ":<line>: "; a message without one
    // stands alone.
    void addLocated(Severity severity, const std::string &located);

    std::size_t errors() const;
    std::size_t warnings() const;
    bool empty() const { return findings_.empty(); }

    // The listing: "file:line: text" for errors, "file:line: warning: text" for warnings,
    // each line after `prefix`; per file in the order files first appeared, by line.
    std::vector<std::string> lines() const;
    void print(std::FILE *out, std::string_view prefix = "") const;

private:
    std::vector<Finding> findings_;
};

} // namespace kdxhost
