// Remote stations: switching a modem channel's sampling on over many host gates, and draining a
// full time-stamp buffer.
#include <chrono>
#include <cstdio>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/side_by_side.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "schema/channel_record.h"
#include "sim/kernel/tvxsim.h"
#include "tests/support/broken_down_time.h"
#include "tmx.h"
#include "tvxkrn.h"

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
                waitForState(driver, status, kdx::MODEM_CONNECTED);
                TvxSimClearLog();
            },
            [&] {
                if (driver.write(sample.record) != 0) throw std::runtime_error("SAMPLE refused");
            },
            [&] {
                if (modemState(driver, status) != kdx::MODEM_SAMPLING) {
                    throw std::runtime_error("SAMPLE did not end in sampling");
                }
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
constexpr int kEventGates = 100;
const TmxSimTime kEventTime{2024, 5, 6, 7, 8, 9, 123};

// Fills the ring with records until the controller refuses one (it never overwrites unread
// records); record k names register gate k % 100 and holds the value k.
int fillRing(const tmxsim::Control &plant) {
    int records = 0;
    while (plant.appendTimeStamp("Press", kRingBlock, 'R', static_cast<std::uint16_t>(records % kEventGates),
                                 kEventTime, static_cast<std::uint32_t>(records)) == TMXSIM_OK)
        ++records;
    return records;
}

// The host's gates: `count` in all, of which the 100 that the records name (driver 1, channel
// 1) and the ring's status gate come last; the others belong to other drivers.
void defineEventGates(std::int64_t count) {
    char name[32];
    char address[16];
    for (std::int64_t id = 0; id < count - kEventGates - 1; ++id) {
        std::snprintf(name, sizeof name, "Other%lld", static_cast<long long>(id));
        std::snprintf(address, sizeof address, "%03lldR%04lld", static_cast<long long>(id / 10000 % 256),
                      static_cast<long long>(id % 10000));
        TvxSimDefineGate(name, 1, 1 + static_cast<std::int32_t>(id % 7), address, 4);
    }
    for (int gate = 0; gate < kEventGates; ++gate) {
        std::snprintf(name, sizeof name, "Event%d", gate);
        std::snprintf(address, sizeof address, "001R%04d", gate);
        TvxSimDefineGate(name, 1, 0, address, 4);
    }
    TvxSimDefineGate("RingStatus", 1, 0, "001XS0020", 0);
}

// Reading the time-stamp tag empties a full ring of 16 384 items (4 093 records) into the gates
// its records name, against a loop that makes the same host-kernel calls for the same records
// and yields as often: what is left is the driver's own share (the library reads, the address
// texts, the time and value conversions).
void BM_DrainTimeStampBuffer(benchmark::State &state) {
    try {
        BenchHost &host = BenchHost::instance();
        host.resetKernel();
        host.writeFile("KDXLMR01.INT", "[General]\r\n[Ch001]\r\nPort=TMX_COM\r\nDevice=1\r\nOlanStation=1\r\n");
        host.loadPlant(
            "[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\nTimeStamps20=" + std::to_string(kRingSize) + "\n");
        defineEventGates(state.range(0));
        Driver driver;
        if (driver.coldStart() != 0) throw std::runtime_error("cold start failed");
        HostTag reader{"001XR0020", KDX_TYPE_UNSIGNED16};
        if (!reader.prepare(driver)) throw std::runtime_error("time-stamp tag refused");
        int records = fillRing(host.plant());

        const std::uint8_t client = TvxSimFindClient("Kelo-Marten LMR Client 01");
        if (client == 0) throw std::runtime_error("the driver's kernel client is missing");
        std::tm broken = kdxtest::brokenDown(kEventTime.year, kEventTime.month, kEventTime.day, kEventTime.hour,
                                             kEventTime.minute, kEventTime.second);
        const std::int64_t seconds = platform::makeTime(broken);
        std::vector<std::string> addresses;
        for (int gate = 0; gate < kEventGates; ++gate) {
            char address[16];
            std::snprintf(address, sizeof address, "001R%04d", gate);
            addresses.emplace_back(address);
        }
        sideBySide(state,
                   {"drain",
                    [&] {
                        if (driver.read(reader.record) != 0) throw std::runtime_error("time-stamp read failed");
                    }},
                   {"kernelcalls",
                    [&] {
                        for (int k = 0; k < records; ++k) {
                            std::uint32_t gate = 0;
                            if (TvxGetGateIdByAddressStr(client, 1,
                                                         addresses[static_cast<std::size_t>(k % kEventGates)].c_str(),
                                                         &gate) != TVX_OK)
                                throw std::runtime_error("event gate not found");
                            double value = 0;
                            TvxCook(client, gate, static_cast<std::uint32_t>(k), &value);
                            if (TvxPutGateVal(client, gate, 2, value, seconds, kEventTime.millisecond) != TVX_OK)
                                throw std::runtime_error("event gate not stored");
                            platform::sleepMs(0);
                        }
                    }},
                   1, [&] {
                       const auto header = host.plant().timeStampHeader("Press", kRingBlock);
                       if (header && (*header)[2] == (*header)[3]) records = fillRing(host.plant());
                       TvxSimClearLog();
                   });
        state.counters["records"] = records;
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_DrainTimeStampBuffer)->Arg(100)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond);

// The kernel stand-in's address look-up of one driver's gate among that driver's 1 000 gates
// against among another driver's 100 000, in one gate list.
void BM_GateLookUp1000Versus100000(benchmark::State &state) {
    try {
        BenchHost &host = BenchHost::instance();
        host.resetKernel();
        char name[32];
        char address[16];
        for (int id = 0; id < 1000; ++id) {
            std::snprintf(name, sizeof name, "Small%d", id);
            std::snprintf(address, sizeof address, "001R%04d", id);
            TvxSimDefineGate(name, 1, 0, address, 4);
        }
        for (int id = 0; id < 100000; ++id) {
            std::snprintf(name, sizeof name, "Large%d", id);
            std::snprintf(address, sizeof address, "%03dR%04d", id / 10000, id % 10000);
            TvxSimDefineGate(name, 1, 1, address, 4);
        }
        std::uint8_t client = 0;
        if (TvxMkClient("look-up bench", 1, 0, &client) != TVX_OK) throw std::runtime_error("no client");
        // The same number of probes on each side, spread over the whole of each set.
        std::vector<std::string> small;
        std::vector<std::string> large;
        for (int k = 0; k < 1000; ++k) {
            std::snprintf(address, sizeof address, "001r%04d", k * 7 % 1000);
            small.emplace_back(address);
            const int id = k * 7919 % 100000;
            std::snprintf(address, sizeof address, "%03dr%04d", id / 10000, id % 10000);
            large.emplace_back(address);
        }
        std::size_t nextSmall = 0;
        std::size_t nextLarge = 0;
        sideBySide(
            state,
            {"among100000",
             [&] {
                 std::uint32_t gate = 0;
                 if (TvxGetGateIdByAddressStr(client, 2, large[nextLarge++ % large.size()].c_str(), &gate) != TVX_OK)
                     throw std::runtime_error("large gate not found");
             }},
            {"among1000",
             [&] {
                 std::uint32_t gate = 0;
                 if (TvxGetGateIdByAddressStr(client, 1, small[nextSmall++ % small.size()].c_str(), &gate) != TVX_OK)
                     throw std::runtime_error("small gate not found");
             }},
            256);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_GateLookUp1000Versus100000)->UseManualTime();

} // namespace
} // namespace kdxbench
