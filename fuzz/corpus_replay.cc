// The fuzz target's entry points without libFuzzer: every file of the directories (or the files)
// named on the command line goes through LLVMFuzzerTestOneInput once, in name order, with the
// target's own checks. Linked with each target in the normal and the sanitizer builds, so that
// an input that once broke a target keeps being tried in every build.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);

namespace {

std::vector<std::string> inputsOf(const std::vector<std::string> &places) {
    std::vector<std::string> inputs;
    for (const std::string &place : places) {
        std::error_code error;
        if (std::filesystem::is_directory(place, error)) {
            std::vector<std::string> files;
            for (const auto &entry : std::filesystem::directory_iterator(place, error)) {
                if (entry.is_regular_file(error)) files.push_back(entry.path().string());
            }
            std::sort(files.begin(), files.end());
            inputs.insert(inputs.end(), files.begin(), files.end());
        } else {
            inputs.push_back(place);
        }
    }
    return inputs;
}

} // namespace

int main(int argc, char **argv) {
    std::vector<std::string> places;
    for (int k = 1; k < argc; ++k) {
        if (argv[k][0] != '-') places.emplace_back(argv[k]);
    }
    const std::vector<std::string> inputs = inputsOf(places);
    if (inputs.empty()) {
        std::fprintf(stderr, "usage: %s corpus-directory-or-file...  (no input found)\n", argv[0]);
        return 2;
    }
    LLVMFuzzerInitialize(&argc, &argv);
    for (const std::string &input : inputs) {
        std::ifstream file(input, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot read %s\n", input.c_str());
            return 1;
        }
        const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A copy of exactly the input's size, as libFuzzer hands it over: a read past its end is
        // a sanitizer report here too.
        const std::unique_ptr<std::uint8_t[]> data(new std::uint8_t[bytes.empty() ? 1 : bytes.size()]);
        std::copy(bytes.begin(), bytes.end(), data.get());
        std::printf("%s\n", input.c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(data.get(), bytes.size());
    }
    std::printf("%zu inputs, no property broken\n", inputs.size());
    return 0;
}
