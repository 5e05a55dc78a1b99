// The data path through KdxMain against the library call it ends in.
#include <array>
#include <cstring>
#include <stdexcept>

#include <benchmark/benchmark.h>

#include "bench/bench_host.h"
#include "bench/side_by_side.h"
#include "tmx.h"

namespace kdxbench {
namespace {

constexpr const char *kPressPlant =
    "[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\nR100=1234\nR200=1,2,3,4,5,6,7,8,9,10\n";
// Port, device and station repeat those of the plant above, which is how channel 1 reaches the
// press. A change to one text needs the same change in the other, and in the DirectChannel
// arguments below.
constexpr const char *kPressConfiguration = "[General]\r\n[Ch001]\r\nPort=TMX_COM\r\nDevice=1\r\nOlanStation=1\r\n";

// A started driver with channel 1 on the press.
struct PressSetup {
    Driver driver;

    // The kernel is reset while no driver is running, and both files are in place before the cold
    // start.
    PressSetup() {
        BenchHost &host = BenchHost::instance();
        host.resetKernel();
        host.writeFile("KDXLMR01.INT", kPressConfiguration);
        host.loadPlant(kPressPlant);
        // The throw destroys the driver member, whose destructor still ends the instance because
        // coldStart() marks it started even on failure.
        if (driver.coldStart() != 0) throw std::runtime_error("cold start failed");
    }
};

void BM_SingleRegisterRead(benchmark::State &state) {
    try {
        PressSetup setup;
        HostTag tag{"001R0100", KDX_TYPE_SIGNED32};
        if (!tag.prepare(setup.driver)) throw std::runtime_error("address refused");
        setup.driver.read(tag.record); // connects the channel
        // Same port, device and station as the channel's configuration, so both sides read
        // register 100 of one controller.
        DirectChannel direct(TMX_COM, 1, 1);
        std::int32_t value = 0;
        sideBySide(state, {"kdxmain", [&] { benchmark::DoNotOptimize(setup.driver.read(tag.record)); }},
                   {"tmxrdrtc", [&] { benchmark::DoNotOptimize(direct.readRtc(direct.handle, 'R', 100, 1, &value)); }},
                   256);
    } catch (const std::exception &error) {
        // Set-up failures arrive here as exceptions and mark just this benchmark as failed, so the
        // rest of the run goes on.
        state.SkipWithError(error.what());
    }
}
// With manual time the reported figure comes from SetIterationTime, not from the library's clock
// around the whole loop, which would mix the two sides.
BENCHMARK(BM_SingleRegisterRead)->UseManualTime();

void BM_BlockOf32VersusSingleReads(benchmark::State &state) {
    try {
        PressSetup setup;
        HostTag block{"001R0200", KDX_TYPE_SIGNED32, 32};
        if (!block.prepare(setup.driver)) throw std::runtime_error("block refused");
        // The tags are prepared in place, because each record points into its own tag. They keep
        // HostTag's defaults of type 4 and one element.
        std::array<HostTag, 32> singles;
        for (int k = 0; k < 32; ++k) {
            char address[16];
            // Runs from 001R0200 for k = 0 to 001R0231 for k = 31, the same 32 registers the block
            // covers.
            std::snprintf(address, sizeof address, "001R%04d", 200 + k);
            singles[static_cast<std::size_t>(k)].address = address;
            if (!singles[static_cast<std::size_t>(k)].prepare(setup.driver))
                throw std::runtime_error("address refused");
        }
        // An untimed first read, so that connecting the channel does not count against the block
        // side.
        setup.driver.read(block.record);
        sideBySide(state, {"block32", [&] { benchmark::DoNotOptimize(setup.driver.read(block.record)); }},
                   {"singles32",
                    [&] {
                        // One pass makes 32 driver calls, to be set against the single call of the
                        // block side for the same registers.
                        for (HostTag &single : singles) benchmark::DoNotOptimize(setup.driver.read(single.record));
                    }},
                   32);
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_BlockOf32VersusSingleReads)->UseManualTime();

// A host's tag list: mostly registers and flags, some bits, floats, counters and blocks.
struct Address {
    const char *text;
    std::uint8_t type;
};
constexpr std::array<Address, 16> kMix{{
    {"001R0100", 4},
    {"001R0101", 4},
    {"001R010005", 6},
    {"001F0010", 6},
    {"001F0011", 6},
    {"001I0003", 6},
    {"001O0004", 6},
    {"001E0010", 3},
    {"001C0005", 5},
    {"001T0007", 5},
    {"001D0000", 4},
    {"001Z0020", 4},
    {"001B000500003", 5},
    {"001K0005", 0},
    {"001S0000", 0},
    {"001R020031", 6},
}};

void BM_ParseAddressMix(benchmark::State &state) {
    try {
        PressSetup setup;
        std::array<KdxAddressRecord, kMix.size()> records{};
        for (std::size_t k = 0; k < kMix.size(); ++k) {
            records[k].addressText = kMix[k].text;
            records[k].dataType = kMix[k].type;
            records[k].blockSize = 1;
            // Every address has to pass once before timing, since the timed loop discards the
            // result and would not notice a refusal.
            if (BenchHost::instance().kdxMain(KDX_PARSE_ADDRESS, setup.driver.object(), 1, &records[k]) != 0)
                throw std::runtime_error(std::string("refused ") + kMix[k].text);
        }
        std::array<char, 256> copy{};
        std::size_t next = 0;
        std::size_t copied = 0;
        sideBySide(state,
                   {"parse",
                    [&] {
                        // The counter runs on from call to call and wraps over the 16 records, so
                        // call 17 parses the first address again into the same record.
                        KdxAddressRecord &record = records[next++ % records.size()];
                        benchmark::DoNotOptimize(
                            BenchHost::instance().kdxMain(KDX_PARSE_ADDRESS, setup.driver.object(), 1, &record));
                    }},
                   {"copy",
                    [&] {
                        // The baseline is a bare copy of the same texts in the same order,
                        // terminator included: "001R0100" copies 9 bytes.
                        const char *text = kMix[copied++ % kMix.size()].text;
                        std::memcpy(copy.data(), text, std::strlen(text) + 1);
                        benchmark::DoNotOptimize(copy.data());
                        // Makes the compiler treat the copied bytes as read, so it cannot drop the
                        // memcpy.
                        benchmark::ClobberMemory();
                    }},
                   1024);
        // The count() test comes first because operator[] would add a zero counter to the report.
        // A parse_ns of 250 gives 4,000,000 parses per second.
        if (state.counters.count("parse_ns") != 0 && state.counters["parse_ns"] > 0)
            state.counters["parses_per_s"] = 1e9 / state.counters["parse_ns"];
    } catch (const std::exception &error) {
        state.SkipWithError(error.what());
    }
}
BENCHMARK(BM_ParseAddressMix)->UseManualTime();

} // namespace
} // namespace kdxbench
