// Many threads at once on every part of the kernel; run it under ThreadSanitizer.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kernel_fixture.h"

namespace {

TEST_F(KernelTest, ConcurrentClientsGatesAndLogStayConsistent) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::vector<std::uint32_t> gates;
    for (int t = 0; t < kThreads; ++t) {
        // One gate per thread: thread 3 gets "g3" at "001R0003". The thread number fills a single
        // digit of the address, so more than ten threads would change the address length. The
        // vector is filled before any worker starts and only read afterwards, so it needs no lock.
        gates.push_back(tvxsim::defineGate("g" + std::to_string(t), 1, 0, "001R000" + std::to_string(t), 4));
    }
    std::atomic<int> failures{0};
    std::atomic<bool> stop{false};

    // A host thread that keeps posting shutdowns and reading the log meanwhile.
    std::thread host([&] {
        while (!stop.load()) {
            TvxSimPostShutdownAll();
            (void)tvxsim::logEntries();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop goes on changing it. The rest is captured by
        // reference and outlives the workers, which are joined below.
        workers.emplace_back([&, t] {
            const TvxErrFunction log = tvxsim::errFunction();
            for (int round = 0; round < kRounds; ++round) {
                std::uint8_t id = 0;
                if (TvxMkClient("worker", 1, 0, &id) != TVX_OK) {
                    ++failures;
                    // Without an id there is nothing to use or remove, so the round is skipped. It
                    // then also lacks its log line.
                    continue;
                }
                std::uint32_t found = 0;
                double value = 0;
                unsigned char message[24];
                const std::string address = "001R000" + std::to_string(t);
                // The chain stops at the first call that fails, so a round adds at most one
                // failure here. The cooked round number is what goes into the gate's history.
                if (TvxGetGateIdByAddressStr(id, 1, address.c_str(), &found) != TVX_OK ||
                    found != gates[static_cast<std::size_t>(t)] ||
                    TvxCook(id, found, static_cast<std::uint32_t>(round), &value) != TVX_OK ||
                    TvxPutGateVal(id, found, 2, value, 0, 0) != TVX_OK || TvxSetGateFlag(id, found, 4, 0) != TVX_OK) {
                    ++failures;
                }
                // The result is ignored on purpose: whether the host posted to this short-lived
                // client is a matter of timing.
                TvxWaitMsg(id, message, 0);
                log(32, "worker %d round %d", t, round);
                // An id has only eight bits, while the run makes 8 * 300 = 2400 clients, so each
                // round must give its own back.
                if (TvxRmClient(id) != TVX_OK) {
                    ++failures;
                }
            }
        });
    }
    for (auto &worker : workers) {
        worker.join();
    }
    // The host is stopped only after the workers are done, so it competes with them for their
    // whole run.
    stop = true;
    host.join();

    EXPECT_EQ(failures.load(), 0);
    // One log line per round gives 2400, so a lost or doubled entry shows.
    EXPECT_EQ(TvxSimLogCount(), static_cast<std::uint32_t>(kThreads * kRounds));
    EXPECT_EQ(TvxSimClientCount(), 1u) << "only the fixture's client is left";
    for (int t = 0; t < kThreads; ++t) {
        const auto history = tvxsim::gateHistory(gates[static_cast<std::size_t>(t)]);
        // The check is fatal because back() on an empty history would be undefined.
        ASSERT_EQ(history.size(), static_cast<std::size_t>(kRounds));
        EXPECT_EQ(history.back().value, kRounds - 1) << "values of one thread stay in order";
    }
}

} // namespace
