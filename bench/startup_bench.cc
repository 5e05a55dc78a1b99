// Cold start with a large configuration file against one plain read of the same file.
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/side_by_side.h"
#include "platform/profile.h"

namespace kdxbench {
namespace {

// Every channel section's key list and every value, as the driver's reading asks for them.
std::size_t plainParse(const std::string &file) {
    std::vector<char> names(1000);
    std::vector<char> value(300);
    std::size_t characters = 0;
    for (int channel = 0; channel < 256; ++channel) {
        char section[8];
        std::snprintf(section, sizeof section, "Ch%03d", channel);
        platform::getProfileString(file, section, nullptr, "FAIL", names.data(), names.size());
        for (const char *name = names.data(); *name != '\0'; name += std::strlen(name) + 1) {
            characters += platform::getProfileString(file, section, name, "FAIL", value.data(), value.size());
        }
    }
    return characters;
}

void BM_ColdStart256Channels(benchmark::State &state) {
    try {
        BenchHost &host = BenchHost::instance();
        host.resetKernel();
        host.writeFile("KDXLMR01.INT", fullConfiguration(256));
        host.loadPlant("[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\n");
        const std::string file = host.workDirectory() + "/KDXLMR01.INT";
        Driver driver;
        sideBySide(state,
                   {"coldstart",
                    [&] {
                        platform::flushProfileCache();
                        if (driver.coldStart() != 0) throw std::runtime_error("cold start failed");
                    }},
                   {"plainparse",
                    [&] {
                        platform::flushProfileCache();
                        benchmark::DoNotOptimize(plainParse(file));
                    }},
                   1, [&] {
                       // The end and the client's removal are not part of a start; the kernel's log
                       // is emptied so that it does not grow from run to run.
                       driver.end();
                       host.resetKernel();
                   });
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_ColdStart256Channels)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kdxbench
