// kdxhost's own cost as the tag list grows, for 10 000 and 100 000 tags side by side in one
// run: reading a tag list and preparing it (parsed, gates defined, the driver cold-started,
// every address checked through KdxMain), and one watch cycle (every tag read through KdxMain,
// the table drawn). Each is reported per tag for both sizes with the ratio large / small, and
// the cycle also against one read of a single tag through the same host.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include <benchmark/benchmark.h>

#include "platform/filesystem.h"
#include "sim/kernel/tvxsim.h"
#include "tools/kdxhost/host.h"
#include "tools/kdxhost/table.h"
#include "tools/kdxhost/tag_list.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kSmall = 10000;
constexpr int kLarge = 100000;
constexpr int kCycles = 3; // the best of them counts
constexpr int kSingleReads = 20000;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A plant directory of one serial controller, its channel and `tags` register tags.
class Plant {
public:
    explicit Plant(int tags) {
        directory_ = platform::createUniqueDirectory("kdxhost-bench-");
        if (directory_.empty()) throw std::runtime_error("cannot make a temporary directory");
        write("KDXLMR01.INT", "[General]\r\n[Ch001]\r\nPort=TMX_COM\r\nDevice=1\r\nOlanStation=1\r\n");
        write("TmxPlant.ini", "[Controller.Press]\r\nPort=TMX_COM\r\nDevice=1\r\nStation=1\r\n");
        for (int k = 0; k < tags; ++k) {
            char line[64];
            std::snprintf(line, sizeof line, "Tag%06d 1 001R%04d int32\n", k, k % 10000);
            tagList_ += line;
        }
    }
    ~Plant() {
        std::error_code error;
        std::filesystem::remove_all(directory_, error);
    }
    Plant(const Plant &) = delete;
    Plant &operator=(const Plant &) = delete;

    const std::string &directory() const { return directory_; }
    const std::string &tagList() const { return tagList_; }

private:
    void write(const std::string &name, const std::string &text) const {
        std::ofstream(directory_ + "/" + name, std::ios::binary | std::ios::trunc) << text;
    }

    std::string directory_;
    std::string tagList_;
};

struct Costs {
    double preparePerTag = 0; // seconds
    double cyclePerTag = 0;
    double readPerTag = 0; // the cycle's reads alone
    double drawPerTag = 0; // the table alone
    double singleRead = 0; // one read of one tag
};

Costs measure(int tags) {
    Costs costs;
    const Plant plant(tags);
    TvxSimReset();
    kdxhost::HostOptions options;
    options.plantDirectory = plant.directory();
    {
        const auto prepareStart = Clock::now();
        const kdxhost::TagList list = kdxhost::parseTagList(plant.tagList(), "tags.txt");
        kdxhost::Host host(options);
        std::string error;
        if (!host.open(list, error)) throw std::runtime_error(error);
        host.start();
        costs.preparePerTag = secondsSince(prepareStart) / tags;
        if (host.tags().size() != static_cast<std::size_t>(tags) || !host.tags().back().accepted())
            throw std::runtime_error("the tags were not all accepted");

        double bestRead = 1e9;
        double bestDraw = 1e9;
        for (int cycle = 0; cycle < kCycles; ++cycle) {
            const auto readStart = Clock::now();
            const kdxhost::Host::CycleSummary summary = host.sampleCycle();
            bestRead = std::min(bestRead, secondsSince(readStart));
            if (summary.read != tags || summary.failed != 0) throw std::runtime_error("a cycle's read failed");
            const auto drawStart = Clock::now();
            benchmark::DoNotOptimize(kdxhost::tableLines(host));
            bestDraw = std::min(bestDraw, secondsSince(drawStart));
        }
        costs.readPerTag = bestRead / tags;
        costs.drawPerTag = bestDraw / tags;
        costs.cyclePerTag = costs.readPerTag + costs.drawPerTag;

        kdxhost::TagState &one = host.tags().front();
        const auto singleStart = Clock::now();
        for (int k = 0; k < kSingleReads; ++k) benchmark::DoNotOptimize(host.read(one));
        costs.singleRead = secondsSince(singleStart) / kSingleReads;
        host.end();
    }
    TvxSimReset();
    return costs;
}

void BM_KdxhostTagListScaling(benchmark::State &state) {
    for (auto _ : state) {
        const Costs small = measure(kSmall);
        const Costs large = measure(kLarge);
        state.SetIterationTime(1);
        auto ns = [](double seconds) { return benchmark::Counter(seconds * 1e9); };
        state.counters["prepare_10k_ns_per_tag"] = ns(small.preparePerTag);
        state.counters["prepare_100k_ns_per_tag"] = ns(large.preparePerTag);
        state.counters["prepare_ratio"] = large.preparePerTag / small.preparePerTag;
        state.counters["cycle_10k_ns_per_tag"] = ns(small.cyclePerTag);
        state.counters["cycle_100k_ns_per_tag"] = ns(large.cyclePerTag);
        state.counters["cycle_ratio"] = large.cyclePerTag / small.cyclePerTag;
        state.counters["reads_100k_ns_per_tag"] = ns(large.readPerTag);
        state.counters["draw_100k_ns_per_tag"] = ns(large.drawPerTag);
        state.counters["single_read_ns"] = ns(large.singleRead);
        state.counters["reads_100k_vs_single_read"] = large.readPerTag / large.singleRead;
        state.counters["cycle_100k_vs_single_read"] = large.cyclePerTag / large.singleRead;
    }
}
BENCHMARK(BM_KdxhostTagListScaling)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
