// Two variants of one piece of work measured side by side in one run: each iteration times a
// batch of the first and then a batch of the second with the steady clock, so both see the same
// machine state. Reported: the time per operation of each (ns) and their ratio first / second.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <benchmark/benchmark.h>

namespace kdxbench {

struct Variant {
    std::string name;          // counter name prefix
    std::function<void()> run; // one operation
};

// `between`, when given, runs untimed after each batch of the first and of the second variant
// (resetting what an operation used up). The benchmark must be registered with UseManualTime().
void sideBySide(benchmark::State &state, const Variant &first, const Variant &second, int batch,
                const std::function<void()> &between = {});

// One timed operation per iteration, with untimed preparation before and cleanup after it;
// reports the time per `unitsPerOperation` unit as `unitName`_ns.
void timedOnce(benchmark::State &state, const std::function<void()> &prepare, const std::function<void()> &operation,
               const std::function<void()> &cleanup, double unitsPerOperation, const std::string &unitName);

} // namespace kdxbench
