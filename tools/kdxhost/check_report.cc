#include "tools/kdxhost/check_report.h"

#include <algorithm>
#include <charconv>

namespace kdxhost {

void CheckReport::add(std::string file, int line, Severity severity, std::string message) {
    findings_.push_back(Finding{std::move(file), line, severity, std::move(message)});
}

void CheckReport::addLocated(const std::string &file, Severity severity, const std::string &located) {
    const std::string_view text(located);
    const std::string start = file + ":";
    if (text.substr(0, start.size()) == start) {
        const std::string_view rest = text.substr(start.size());
        int line = 0;
        const auto [end, problem] = std::from_chars(rest.data(), rest.data() + rest.size(), line);
        const std::string_view after(end, static_cast<std::size_t>(rest.data() + rest.size() - end));
        if (problem == std::errc() && after.substr(0, 2) == ": ") {
            add(file, line, severity, std::string(after.substr(2)));
            return;
        }
    }
    add(file, 0, severity, located);
}

void CheckReport::addLocated(Severity severity, const std::string &located) {
    // Tries each colon in turn, as a path may hold one itself: in "C:\plant\tags.txt:7: text" the
    // first is followed by no digit, the second by "7: ", so the file is "C:\plant\tags.txt".
    for (std::size_t colon = located.find(':'); colon != std::string::npos; colon = located.find(':', colon + 1)) {
        std::size_t end = colon + 1;
        while (end < located.size() && located[end] >= '0' && located[end] <= '9') ++end;
        if (end > colon + 1 && located.compare(end, 2, ": ") == 0) {
            addLocated(located.substr(0, colon), severity, located);
            return;
        }
    }
    add("", 0, severity, located);
}

std::size_t CheckReport::errors() const {
    return static_cast<std::size_t>(std::count_if(findings_.begin(), findings_.end(),
                                                  [](const Finding &f) { return f.severity == Severity::Error; }));
}

std::size_t CheckReport::warnings() const { return findings_.size() - errors(); }

std::vector<std::string> CheckReport::lines() const {
    std::vector<std::string> files;
    for (const Finding &finding : findings_) {
        if (std::find(files.begin(), files.end(), finding.file) == files.end()) files.push_back(finding.file);
    }
    std::vector<std::string> out;
    for (const std::string &file : files) {
        std::vector<const Finding *> ofFile;
        for (const Finding &finding : findings_) {
            if (finding.file == file) ofFile.push_back(&finding);
        }
        std::stable_sort(ofFile.begin(), ofFile.end(),
                         [](const Finding *a, const Finding *b) { return a->line < b->line; });
        for (std::size_t k = 0; k < ofFile.size() && k < kListedPerFile; ++k) {
            const Finding &finding = *ofFile[k];
            std::string text = file.empty() ? std::string() : file + ":";
            if (finding.line > 0) text += std::to_string(finding.line) + ":";
            if (!text.empty()) text += " ";
            text += finding.severity == Severity::Warning ? "warning: " : "";
            out.push_back(text + finding.message);
        }
        if (ofFile.size() > kListedPerFile) {
            const std::size_t rest = ofFile.size() - kListedPerFile;
            out.push_back(file + ": " + std::to_string(rest) + " more " + (rest == 1 ? "mistake" : "mistakes") +
                          " not listed");
        }
    }
    return out;
}

void CheckReport::print(std::FILE *out, std::string_view prefix) const {
    for (const std::string &line : lines()) {
        // A string_view need not end in a null character, hence the explicit length.
        std::fprintf(out, "%.*s%s\n", static_cast<int>(prefix.size()), prefix.data(), line.c_str());
    }
}

} // namespace kdxhost
