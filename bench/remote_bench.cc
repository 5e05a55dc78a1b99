// Remote stations: switching a modem channel's sampling on over many host gates, and draining a
// full time-stamp buffer.
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/side_by_side.h"
#include "sim/kernel/tvxsim.h"
#include "tmx.h"

namespace kdxbench {
namespace {

constexpr const char *kModemConfiguration =
    "[General]\r\n[Ch009]\r\nPort=TMX_TAPI\r\nDevice=1\r\nOlanStation=9\r\nUseModem=1\r\nModemSample=ALWAYS\r\n";
constexpr const char *kModemPlant = "[Controller.Pump]\nPort=TMX_TAPI\nDevice=1\nStation=9\nModem=1\nR10=77\n";

std::uint16_t modemState(Driver &driver, HostTag &status) {
    if (driver.read(status.record) != 0) throw std::runtime_error("STATUS read failed");
    return static_cast<std::uint16_t>(status.values[0] >> 16);
}

void waitForState(Driver &driver, HostTag &status, std::uint16_t wanted) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (modemState(driver, status) != wanted) {
        if (std::chrono::steady_clock::now() > deadline) throw std::runtime_error("modem state not reached");
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
}

// The host's gates: one in a hundred belongs to the modem channel of this driver, the rest to
// other drivers, so the walk reads every definition and switches few.
void defineGates(std::int64_t count) {
    char name[32];
    char address[16];
    for (std::int64_t id = 0; id < count; ++id) {
        std::snprintf(name, sizeof name, "G%lld", static_cast<long long>(id));
        const bool ours = id % 100 == 0;
        std::snprintf(address, sizeof address, ours ? "009R%04lld" : "001R%04lld", static_cast<long long>(id % 10000));
        TvxSimDefineGate(name, 1, ours ? 0 : 1 + static_cast<std::int32_t>(id % 7), address, 4);
    }
}

// The SAMPLE shortcut on a connected modem channel: EnableSampling on the host's thread.
void BM_EnableSampling(benchmark::State &state) {
    try {
        BenchHost &host = BenchHost::instance();
        host.resetKernel();
        host.writeFile("KDXLMR01.INT", kModemConfiguration);
        host.loadPlant(kModemPlant);
        defineGates(state.range(0));
        Driver driver;
        if (driver.coldStart() != 0) throw std::runtime_error("cold start failed");
        HostTag status{"009MSTATUS", KDX_TYPE_UNSIGNED16};
        HostTag connect{"009MCONNECT", KDX_TYPE_UNSIGNED16};
        HostTag sample{"009MSAMPLE", KDX_TYPE_UNSIGNED16};
        HostTag disconnect{"009MDISCONNECT", KDX_TYPE_UNSIGNED16};
        for (HostTag *tag : {&status, &connect, &sample, &disconnect}) {
            if (!tag->prepare(driver)) throw std::runtime_error("modem tag refused: " + tag->address);
        }
        timedOnce(
            state,
            [&] {
                if (driver.write(connect.record) != 0) throw std::runtime_error("CONNECT refused");
                waitForState(driver, status, 6);
                TvxSimClearLog();
            },
            [&] {
                if (driver.write(sample.record) != 0) throw std::runtime_error("SAMPLE refused");
            },
            [&] {
                if (modemState(driver, status) != 7) throw std::runtime_error("SAMPLE did not end in state 7");
                driver.write(disconnect.record);
            },
            static_cast<double>(state.range(0)), "gate");
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}

BENCHMARK(BM_EnableSampling)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr int kRingBlock = 20;
constexpr std::uint32_t kRingSize = 16384;

// Fills the ring with records until the controller refuses one (it never overwrites unread
// records); each names one of 100 register gates.
int fillRing(const tmxsim::Control &plant) {
    const TmxSimTime time{2024, 5, 6, 7, 8, 9, 123};
    int records = 0;
    while (plant.appendTimeStamp("Press", kRingBlock, 'R', static_cast<std::uint16_t>(records % 100), time,
                                 static_cast<std::uint32_t>(records)) == TMXSIM_OK)
        ++records;
    return records;
}

// Reading the time-stamp tag empties a full ring of 16 384 items into the gates its records
// name, against one library read of the same block.
void BM_DrainTimeStampBuffer(benchmark::State &state) {
    try {
        BenchHost &host = BenchHost::instance();
        host.resetKernel();
        host.writeFile("KDXLMR01.INT", "[General]\r\n[Ch001]\r\nPort=TMX_COM\r\nDevice=1\r\nOlanStation=1\r\n");
        host.loadPlant("[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\nTimeStamps20=" +
                       std::to_string(kRingSize) + "\n");
        char name[32];
        char address[16];
        for (int gate = 0; gate < 100; ++gate) {
            std::snprintf(name, sizeof name, "Event%d", gate);
            std::snprintf(address, sizeof address, "001R%04d", gate);
            TvxSimDefineGate(name, 1, 0, address, 4);
        }
        TvxSimDefineGate("RingStatus", 1, 0, "001XS0020", 0);
        Driver driver;
        if (driver.coldStart() != 0) throw std::runtime_error("cold start failed");
        HostTag reader{"001XR0020", KDX_TYPE_UNSIGNED16};
        if (!reader.prepare(driver)) throw std::runtime_error("time-stamp tag refused");
        DirectChannel direct(TMX_COM, 1, 1);
        std::vector<std::uint32_t> items(kRingSize);
        int records = fillRing(host.plant());
        sideBySide(
            state,
            {"drain",
             [&] {
                 if (driver.read(reader.record) != 0) throw std::runtime_error("time-stamp read failed");
             }},
            {"rawread",
             [&] {
                 std::uint32_t count = kRingSize;
                 benchmark::DoNotOptimize(direct.readItems(direct.handle, kRingBlock, 0, &count, items.data()));
             }},
            1,
            [&] {
                const auto header = host.plant().timeStampHeader("Press", kRingBlock);
                if (header && (*header)[2] == (*header)[3]) records = fillRing(host.plant());
                TvxSimClearLog();
            });
        state.counters["records"] = records;
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_DrainTimeStampBuffer)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
} // namespace kdxbench
