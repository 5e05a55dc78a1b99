// The plug-in loaded, started, read, ended and unloaded many times in a row, some cycles with a
// modem dial under way at the end, each unloaded while its shutdown thread is still on its way
// out: no cycle hangs (an unload that waited for that thread under the Windows loader's lock
// would), the thread's last line comes before the plug-in goes, and the process's threads,
// handles and heap stay where they were.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/process_usage.h"
#include "tests/support/driver_test_support.h"

namespace kdxtest {
namespace {

constexpr int kCycles = 500;
// Every so many cycles EndKdx comes while channel 2 dials; the dial takes this long.
constexpr int kDialEvery = 10;
constexpr std::uint32_t kDialMs = 20;
// Cycles before the first count: what the first loads set up for good (the library's and the
// platform's one-off state) is not a leak.
constexpr int kWarmUp = 20;
// What the heap may differ by beyond what plain loads and unloads leave behind (the toolchain's
// own per-load cost, measured below): the heap's own bookkeeping settles within about 20 KiB
// however many cycles run, while a loss of 64 bytes a cycle would come to 32 KiB.
constexpr std::size_t kHeapSlack = 32 * 1024;
// Handles the system itself may hold more or fewer of at a moment (Wine's own, a thread still on
// its way out); a loss of one a cycle would be 500.
constexpr std::size_t kHandleSlack = 16;
constexpr auto kUnloadGrace = std::chrono::seconds(10);

constexpr char kPlant[] = "[Controller.Press]\nPort=TMX_COM\nDevice=1\nStation=1\n"
                          "[Controller.Remote]\nPort=TMX_COM\nDevice=1\nStation=2\nModem=1\n";
constexpr char kChannels[] = "[Ch001]\nRef=A\nOlanStation=1\n"
                             "[Ch002]\nRef=m\nOlanStation=2\nUseModem=1\n";

class DriverCoreUnloadCycles : public ::testing::Test {
protected:
    void SetUp() override {
        loadPlant(kPlant);
        workDir_.writeConfiguration(1, "[General]\nVEKT=" + binDir() + "\n" + kChannels);
        ASSERT_EQ(controllers().setDelay("TmxConnectChannel", kDialMs, "Remote"), TMXSIM_OK);
    }
    void TearDown() override {
        controllers().setDelay("TmxConnectChannel", 0, "Remote");
        Plugin::instance().load();
    }

    // Loads the plug-in and unloads it again, with nothing in between.
    static void loadAndUnload() {
        Plugin::instance().load();
        ASSERT_TRUE(Plugin::instance().unload(kUnloadGrace)) << "the plug-in stays mapped";
        tvxsim::clearLog();
    }

    // One cycle: load, cold start, one read, a dial when asked, EndKdx, the kernel's shutdown
    // message, unload; the plug-in must have left the process at the end.
    static void cycle(bool dial) {
        tvxsim::clearLog();
        controllers().clearJournal();
        Plugin::instance().load();
        HostDriver host(1);
        ASSERT_EQ(host.coldStart(1), 0);
        std::int32_t values[4] = {};
        ASSERT_EQ(access(host, KDX_BLOCK_READ, "001R0000", KDX_TYPE_SIGNED32, values), 0);
        if (dial) {
            ASSERT_EQ(access(host, KDX_BLOCK_WRITE, "002MCONNECT", 0, values), 0);
            // The end comes while the library is still dialling.
            ASSERT_TRUE(tvxsim::waitUntil([&] { return tvxsim::logHas("KDXLMR01: ConnectThread() Connecting..."); }));
        }
        ASSERT_EQ(host.end(), 0);
        if (dial) {
            // EndKdx waited for the dial, which had finished before the end's last line.
            const std::vector<std::string> lines = logTextsOf(1);
            const auto connected = std::find(lines.begin(), lines.end(), "KDXLMR01: ConnectThread() Connected [OK]");
            const auto ended = std::find(lines.begin(), lines.end(), "KDXLMR01: EndKdx() comleted successfully");
            ASSERT_NE(connected, lines.end());
            ASSERT_LT(connected, ended);
        }
        // As a host ends: the kernel's message, and the unload as soon as the client is gone,
        // while the shutdown thread is still on its way out of the plug-in.
        const std::uint8_t client = host.object().clientId;
        ASSERT_EQ(TvxSimPostShutdown(client), TVX_OK);
        ASSERT_TRUE(tvxsim::waitUntil([&] { return TvxSimClientExists(client) == 0; }));
        ASSERT_TRUE(Plugin::instance().unload(kUnloadGrace)) << "the plug-in stays mapped";
        // The thread's last line came before the plug-in went.
        const std::vector<std::string> lines = logTexts();
        const auto ended = std::find(lines.begin(), lines.end(), "KDXLMR01: Ended WaitTvxKrnShutdownThread");
        const auto gone = std::find(lines.begin(), lines.end(), "KDXLMR: CTvxDrv::~CTvxDrv()");
        ASSERT_NE(gone, lines.end());
        ASSERT_LT(ended, gone) << ::testing::PrintToString(lines);
    }

    // A read or write of one element of a tag that the address check accepts first.
    static std::int32_t access(HostDriver &host, std::uint32_t command, const char *address, std::uint32_t dataType,
                               std::int32_t *values) {
        KdxAddressRecord parsed{};
        parsed.addressText = address;
        parsed.dataType = dataType;
        parsed.blockSize = 1;
        if (host.send(KDX_PARSE_ADDRESS, &parsed) != 0) return -1;
        KdxBlockRecord record{};
        record.addressText = address;
        record.tag = parsed.tag;
        record.dataType = dataType;
        record.count = 1;
        record.values = values;
        return host.send(command, &record);
    }

    TempWorkDir workDir_;
    TempRegistry registry_;
};

TEST_F(DriverCoreUnloadCycles, FiveHundredCyclesLeaveNothingBehind) {
    ASSERT_TRUE(Plugin::instance().unload(kUnloadGrace));
    for (int k = 0; k < kWarmUp; ++k) {
        ASSERT_NO_FATAL_FAILURE(cycle(k % kDialEvery == 0));
    }
    // What loading alone costs (nothing on Linux; under Windows the toolchain's static runtimes
    // keep a record, two handles and some heap of the loading thread at every load), to keep
    // apart from what the cycles' own work would lose.
    constexpr int kLoads = kCycles / kDialEvery;
    const platform::ProcessUsage beforeLoads = platform::processUsage();
    for (int k = 0; k < kLoads; ++k) {
        ASSERT_NO_FATAL_FAILURE(loadAndUnload());
    }
    const platform::ProcessUsage afterLoads = platform::processUsage();
    const auto perLoad = [](std::size_t before, std::size_t after) {
        return after > before ? (after - before) / kLoads : 0;
    };
    const std::size_t handlesPerLoad = perLoad(beforeLoads.handles, afterLoads.handles);
    const std::size_t heapPerLoad = perLoad(beforeLoads.heapBytes, afterLoads.heapBytes);

    const platform::ProcessUsage before = platform::processUsage();
    int dials = 0;
    for (int k = 0; k < kCycles; ++k) {
        SCOPED_TRACE("cycle " + std::to_string(k));
        const bool dial = k % kDialEvery == kDialEvery - 1;
        ASSERT_NO_FATAL_FAILURE(cycle(dial));
        dials += dial ? 1 : 0;
    }
    const platform::ProcessUsage after = platform::processUsage();
    EXPECT_EQ(dials, kCycles / kDialEvery);

    EXPECT_EQ(after.threads, before.threads);
    EXPECT_LE(after.handles, before.handles + handlesPerLoad * kCycles + kHandleSlack)
        << "before " << before.handles << ", after " << after.handles << ", per load " << handlesPerLoad;
    EXPECT_LE(after.heapBytes, before.heapBytes + heapPerLoad * kCycles + kHeapSlack)
        << "before " << before.heapBytes << ", after " << after.heapBytes << ", per load " << heapPerLoad;
}

} // namespace
} // namespace kdxtest
