/*
 * Measures closures with the steady clock and hands each iteration's time to the benchmark
 * library, so untimed work between the clock readings stays out of the results. Both functions sum
 * seconds and operations over all iterations and turn the sums into nanosecond counters after the
 * loop. A run without iterations sets no counters.
 */
#include "bench/side_by_side.h"

#include <chrono>

namespace kdxbench {
namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

} // namespace

void sideBySide(benchmark::State &state, const Variant &first, const Variant &second, int batch,
                const std::function<void()> &between) {
    double firstSeconds = 0;
    double secondSeconds = 0;
    std::int64_t operations = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        for (int k = 0; k < batch; ++k) first.run();
        const double a = secondsSince(start);
        if (between) between();
        start = Clock::now();
        for (int k = 0; k < batch; ++k) second.run();
        const double b = secondsSince(start);
        if (between) between();
        firstSeconds += a;
        secondSeconds += b;
        // Counts the runs of one variant, not of both: 10 iterations with a batch of 100 give
        // 1000, the divisor for each.
        operations += batch;
        state.SetIterationTime(a + b);
    }
    if (operations == 0) return;
    state.counters[first.name + "_ns"] = firstSeconds * 1e9 / static_cast<double>(operations);
    state.counters[second.name + "_ns"] = secondSeconds * 1e9 / static_cast<double>(operations);
    // Both variants ran equally often, so the totals can be divided directly: 3 s against 2 s
    // gives 1.5.
    state.counters["ratio"] = secondSeconds > 0 ? firstSeconds / secondSeconds : 0;
}

void timedOnce(benchmark::State &state, const std::function<void()> &prepare, const std::function<void()> &operation,
               const std::function<void()> &cleanup, double unitsPerOperation, const std::string &unitName) {
    double seconds = 0;
    std::int64_t operations = 0;
    for (auto _ : state) {
        if (prepare) prepare();
        const auto start = Clock::now();
        operation();
        const double elapsed = secondsSince(start);
        if (cleanup) cleanup();
        seconds += elapsed;
        ++operations;
        state.SetIterationTime(elapsed);
    }
    if (operations == 0) return;
    const double perOperation = seconds * 1e9 / static_cast<double>(operations);
    // An operation of 5120 ns covering 256 units reports 20 ns.
    if (unitsPerOperation > 0) state.counters[unitName + "_ns"] = perOperation / unitsPerOperation;
}

} // namespace kdxbench
