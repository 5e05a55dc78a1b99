// Injected statuses and count changes, delays, the journal, resets and concurrent callers.
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "plc_fixture.h"

namespace plctest {
namespace {

// Starts every test with one open channel to the controller Press, so the tests can inject faults
// at once. Statuses, delays and count changes are set through the control interface sim_, the
// calls go through api_, and the journal shows what was answered.
class FaultTest : public PlcTest {
protected:
    void SetUp() override {
        PlcTest::SetUp();
        // A failed ASSERT in the base SetUp leaves that function but not this one. Without the
        // check, connectPress would run on a fixture that is half set up.
        if (!HasFatalFailure()) handle_ = connectPress();
    }
    // Reads the single register R100, which holds 11 in the fixture's plant. The value is passed
    // by reference so a test can preset it and see whether a failed call wrote to it.
    std::int32_t readRegister(TmxHandle handle, std::int32_t &value) {
        return api_->rdRTC(handle, 'R', 100, 1, &value);
    }
    // Statuses in the order of the calls, oldest first, so a whole sequence can be compared in one
    // expectation.
    std::vector<std::int32_t> journalStatuses(const std::string &function) {
        std::vector<std::int32_t> statuses;
        for (const tmxsim::JournalEntry &entry : sim_->journal(function)) statuses.push_back(entry.status);
        return statuses;
    }
    TmxHandle handle_ = 0;
};

TEST_F(FaultTest, AnInjectedStatusAnswersTheNextCallsThenTheCallsRunAgain) {
    // The 2 is the number of calls the rule answers; the third read reaches the register again.
    ASSERT_EQ(sim_->injectStatus("TmxRdRTC", TMX_NORESP, 2), TMXSIM_OK);
    std::int32_t value = -1;
    EXPECT_EQ(readRegister(handle_, value), TMX_NORESP);
    EXPECT_EQ(readRegister(handle_, value), TMX_NORESP);
    EXPECT_EQ(value, -1); // an injected failure delivers nothing
    EXPECT_EQ(readRegister(handle_, value), TMX_OK);
    EXPECT_EQ(value, 11);
    // The journal records injected answers like real ones: 6 is TMX_NORESP, twice, then 0 for the
    // read that ran.
    EXPECT_EQ(journalStatuses("TmxRdRTC"), (std::vector<std::int32_t>{6, 6, 0}));
    // Other functions never saw the rule.
    std::int32_t display = 0;
    EXPECT_EQ(api_->rdDispReg(handle_, &display), TMX_OK);
}

TEST_F(FaultTest, AFailedCallHasNoEffectAndStatusZeroLetsTheCallRun) {
    // This 11 is a status chosen for the test. The 11 expected from R100 below is the register's
    // own plant value, which shows that 99 was not written.
    ASSERT_EQ(sim_->injectStatus("TmxWrRTC", 11, 1), TMXSIM_OK);
    const std::int32_t written = 99;
    EXPECT_EQ(api_->wrRTC(handle_, 'R', 100, 1, &written), 11);
    EXPECT_EQ(sim_->readValues("Press", 'R', 100, 1), std::vector<std::int32_t>{11});
    // Status 0 is the call's own answer, refusals included.
    ASSERT_EQ(sim_->injectStatus("TmxWrRTC", TMX_OK, 2), TMXSIM_OK);
    // Two words from 65535 would need element 65536, so the call's own range check refuses it even
    // though the rule says 0. The rule's count of 2 covers this call and the next.
    EXPECT_EQ(api_->wrRTC(handle_, 'R', 65535, 2, &written), TMX_BADPARM);
    EXPECT_EQ(api_->wrRTC(handle_, 'R', 100, 1, &written), TMX_OK);
    EXPECT_EQ(sim_->readValues("Press", 'R', 100, 1), std::vector<std::int32_t>{99});
}

TEST_F(FaultTest, RulesForOneControllerLeaveTheOthersAlone) {
    const TmxHandle usb = connect(serialSetup(TMX_OLAN_USB, 1, 1));
    ASSERT_EQ(sim_->injectStatus("TmxRdRTC", TMX_NAK, 1, "usb"), TMXSIM_OK); // names without case
    std::int32_t value = 0;
    // Press is read first, before the rule for Usb has been used, so a rule that ignored the
    // controller name would show here.
    EXPECT_EQ(readRegister(handle_, value), TMX_OK);
    EXPECT_EQ(readRegister(usb, value), TMX_NAK);
    EXPECT_EQ(readRegister(usb, value), TMX_OK);
    // A rule for any controller also answers for a handle nobody knows.
    ASSERT_EQ(sim_->injectStatus("TmxRdRTC", TMX_NODCD, 1), TMXSIM_OK);
    // The rule answers before the handle is looked up. Once its single use is gone, the same call
    // gets TMX_NOTOPEN, the real answer for an unknown handle.
    EXPECT_EQ(readRegister(0x7777, value), TMX_NODCD);
    EXPECT_EQ(readRegister(0x7777, value), TMX_NOTOPEN);
}

TEST_F(FaultTest, RulesWithoutACountHoldUntilCleared) {
    // A count of 0 means no limit, not no calls: all five reads below get 14, and the rule ends
    // with clearInjections.
    ASSERT_EQ(sim_->injectStatus("TmxRdStatus", 14, 0), TMXSIM_OK);
    std::uint32_t status = 0;
    for (int k = 0; k < 5; ++k) EXPECT_EQ(api_->rdStatus(handle_, 0, &status), 14);
    sim_->clearInjections();
    EXPECT_EQ(api_->rdStatus(handle_, 0, &status), TMX_OK);
}

TEST_F(FaultTest, OnlyFunctionsThatAnswerAStatusTakeInjections) {
    // TmxRdRtc differs from TmxRdRTC in case alone and is refused, so function names are matched
    // exactly, unlike controller names. An empty name is not taken as a wildcard either.
    for (const char *name :
         {"TmxDllVersion", "TmxMessage", "TmxFFPToIEEE", "TmxInitInterface", "TmxRdRtc", "", "Nothing"})
        EXPECT_EQ(sim_->injectStatus(name, 6, 1), TMXSIM_BAD_ARGUMENT) << name;
    for (const char *name :
         {"TmxGetChannelSetup", "TmxConnectChannel", "TmxDisconnectChannel", "TmxRdRTC", "TmxWrRTC", "TmxRdIOF",
          "TmxWrOF", "TmxRdClock", "TmxWrClock", "TmxRdDispReg", "TmxRdStatus", "TmxRdDBItem", "TmxWrDBItem"})
        EXPECT_EQ(sim_->injectStatus(name, 6, 1), TMXSIM_OK) << name;
}

TEST_F(FaultTest, InjectedConnectsConnectOnNoResponseOnly) {
    TmxChannelSetup setup = serialSetup(TMX_COM, 1, 1);
    TmxHandle handle = 0;
    // With TMX_NORESP the connect still finds its controller and hands out a handle, although the
    // caller sees a failure. Such a handle counts as open.
    ASSERT_EQ(sim_->injectStatus("TmxConnectChannel", TMX_NORESP, 1), TMXSIM_OK);
    EXPECT_EQ(api_->connect(&handle, &setup, 0, 0), TMX_NORESP);
    EXPECT_NE(handle, 0u);
    // Back to 0, so the check after the next connect shows that the call left the handle alone.
    handle = 0;
    // Any other status, here 9, stops the connect before a handle exists.
    ASSERT_EQ(sim_->injectStatus("TmxConnectChannel", 9, 1, "Press"), TMXSIM_OK);
    EXPECT_EQ(api_->connect(&handle, &setup, 0, 0), 9);
    EXPECT_EQ(handle, 0u);
    EXPECT_EQ(sim_->connection("Press").handles, 2); // the fixture's and the one answered with 6
    // Nobody at the address: an injected 6 cannot make a connection.
    TmxChannelSetup nobody = serialSetup(TMX_COM, 9, 9);
    // The rule names no controller, because nobody answers at station 9 and there is no name to
    // give. The connect's own TMX_NOCONNECT wins over the injected status.
    ASSERT_EQ(sim_->injectStatus("TmxConnectChannel", TMX_NORESP, 1), TMXSIM_OK);
    EXPECT_EQ(api_->connect(&handle, &nobody, 0, 0), TMX_NOCONNECT);
    EXPECT_EQ(handle, 0u);
}

TEST_F(FaultTest, CountChangesShortenWhatTheReadHandsBack) {
    // A pattern that none of the written items has, so an item still holding it was not touched by
    // the read.
    constexpr std::uint32_t kSentinel = 0xA5A5A5A5;
    ASSERT_EQ(sim_->writeItems("Press", 5, 0, {1, 2, 3, 4, 5, 6, 7, 8}), TMXSIM_OK);
    // Status 0 lets the read run, and the last argument changes its count by -2. The rule holds
    // for two calls: 8 becomes 6, then 6 becomes 4, and the third read keeps its 4.
    ASSERT_EQ(sim_->injectStatus("TmxRdDBItem", TMX_OK, 2, "", -2), TMXSIM_OK);
    std::vector<std::uint32_t> items(8, kSentinel);
    std::uint32_t count = 8;
    ASSERT_EQ(api_->rdDBItem(handle_, 5, 0, &count, items.data()), TMX_OK);
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(items, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6, kSentinel, kSentinel}));
    // A repeated read asks for what the last one left: it gets two fewer again.
    ASSERT_EQ(api_->rdDBItem(handle_, 5, 0, &count, items.data()), TMX_OK);
    EXPECT_EQ(count, 4u);
    ASSERT_EQ(api_->rdDBItem(handle_, 5, 0, &count, items.data()), TMX_OK);
    EXPECT_EQ(count, 4u);

    // A larger count is only reported: no more items than asked for are written.
    ASSERT_EQ(sim_->injectStatus("TmxRdDBItem", TMX_OK, 1, "", 3), TMXSIM_OK);
    std::fill(items.begin(), items.end(), kSentinel);
    count = 2;
    ASSERT_EQ(api_->rdDBItem(handle_, 5, 0, &count, items.data()), TMX_OK);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(items[2], kSentinel);

    // With a failure the count changes and nothing is delivered.
    ASSERT_EQ(sim_->injectStatus("TmxRdDBItem", TMX_NORESP, 1, "", -8), TMXSIM_OK);
    std::fill(items.begin(), items.end(), kSentinel);
    count = 4;
    EXPECT_EQ(api_->rdDBItem(handle_, 5, 0, &count, items.data()), TMX_NORESP);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(items[0], kSentinel);
    const auto entries = sim_->journal("TmxRdDBItem");
    // Three shortened or plain reads, one with the larger count and one failure make five entries.
    // It is an ASSERT because entries[0] is used next.
    ASSERT_EQ(entries.size(), 5u);
    // The journal keeps both the count asked for and the count delivered, so a shortened read can
    // be told from a small one.
    EXPECT_EQ(entries[0].arguments, "handle=" + std::to_string(handle_) + " block=5 first=0 count=8 delivered=6");
}

TEST_F(FaultTest, TheJournalNamesEachCallItsArgumentsAndItsAnswer) {
    // Drops the fixture's own connect, so the first entry expected below is the connect that
    // follows.
    sim_->clearJournal();
    const TmxHandle handle = connectPress();
    const std::string h = std::to_string(handle);
    std::int32_t values[2];
    const std::int32_t written[] = {1, -2, 3};
    char text[4];
    const ClockRecord clock{0, 0, 24, 5, 6, 7, 8, 9};
    ASSERT_EQ(api_->rdRTC(handle, 'R', 100, 2, values), TMX_OK);
    ASSERT_EQ(api_->wrRTC(handle, 'C', 5, 3, written), TMX_OK);
    ASSERT_EQ(api_->rdIOF(handle, 'I', 0, 3, text), TMX_OK);
    ASSERT_EQ(api_->wrOF(handle, 'F', 7, 3, "101"), TMX_OK);
    ASSERT_EQ(api_->wrClock(handle, &clock), TMX_OK);
    // No controller belongs to this handle, so its entry has an empty controller name. The journal
    // writes handles in decimal: 0x4242 is 16962.
    ASSERT_EQ(api_->rdRTC(0x4242, 'T', 0, 1, values), TMX_NOTOPEN);
    ASSERT_EQ(api_->disconnect(handle, 0, 0), TMX_OK);
    // The address is packed with its first octet in the top byte, and the journal unpacks it in
    // the same order.
    TmxChannelSetup socket = socketSetup(192u << 24 | 168u << 16 | 10u << 8 | 21u, 502);
    TmxHandle none = 0;
    ASSERT_EQ(api_->connect(&none, &socket, 0, 0), TMX_TCPCONNECT);

    // One journal entry as it should read. The arguments are a std::string because they contain
    // the handle, which is known only at run time.
    struct Expected {
        const char *function;
        const char *controller;
        std::string arguments;
        std::int32_t status;
    };
    // The entries stand in the order of the calls above. The successful connect records the handle
    // it gave out, the failed one at the end has none; 35 and 57 are the numbers of TMX_NOTOPEN
    // and TMX_TCPCONNECT.
    const Expected expected[] = {
        {"TmxConnectChannel", "Press", "port=0 device=1 station=1 useModem=0 mode=0 handle=" + h, 0},
        {"TmxRdRTC", "Press", "handle=" + h + " letter=R first=100 count=2", 0},
        {"TmxWrRTC", "Press", "handle=" + h + " letter=C first=5 count=3 values=1,-2,3", 0},
        {"TmxRdIOF", "Press", "handle=" + h + " letter=I first=0 count=3", 0},
        {"TmxWrOF", "Press", "handle=" + h + " letter=F first=7 count=3 text='101'", 0},
        {"TmxWrClock", "Press", "handle=" + h + " clock=0,0,24,5,6,7,8,9", 0},
        {"TmxRdRTC", "", "handle=16962 letter=T first=0 count=1", 35},
        {"TmxDisconnectChannel", "Press", "handle=" + h, 0},
        {"TmxConnectChannel", "", "port=5 ip=192.168.10.21 tcpPort=502 useModem=0 mode=0", 57},
    };
    const std::vector<tmxsim::JournalEntry> journal = sim_->journal();
    // Stops on a difference in length, since the loop indexes both lists with the same k.
    ASSERT_EQ(journal.size(), std::size(expected));
    for (std::size_t k = 0; k < journal.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(journal[k].function, expected[k].function);
        EXPECT_EQ(journal[k].controller, expected[k].controller);
        EXPECT_EQ(journal[k].arguments, expected[k].arguments);
        EXPECT_EQ(journal[k].status, expected[k].status);
    }
    sim_->clearJournal();
    EXPECT_TRUE(sim_->journal().empty());
}

TEST_F(FaultTest, TheJournalKeepsTheLatestEntries) {
    sim_->clearJournal();
    // Each call gets its own argument by adding k to the mantissa bits above the low byte. With
    // 10005 calls and room for 10000, those with k from 0 to 4 drop out, and k = 5 gives
    // 0x80000041 + 0x500 = 0x80000541.
    for (std::uint32_t k = 0; k < 10005; ++k) api_->ffpToIeee(0x80000041u + (k << 8));
    const std::vector<tmxsim::JournalEntry> journal = sim_->journal("TmxFFPToIEEE");
    ASSERT_EQ(journal.size(), 10000u);
    EXPECT_EQ(journal.front().arguments.substr(0, 12), "ffp=80000541"); // the sixth call
}

TEST_F(FaultTest, ResetPutsThePlantBackAndKeepsHandles) {
    // Changes one thing of each kind before the reset: memory, link, clock, time stamp ring, an
    // injection without limit and a delay.
    ASSERT_EQ(sim_->writeValues("Press", 'R', 100, {5}), TMXSIM_OK);
    ASSERT_EQ(sim_->setOnline("Press", false), TMXSIM_OK);
    ASSERT_EQ(sim_->setClockOffset("Press", 77), TMXSIM_OK);
    ASSERT_EQ(sim_->appendTimeStamp("Press", 20, 'R', 1, TmxSimTime{2024, 1, 1, 0, 0, 0, 0}, 1), TMXSIM_OK);
    ASSERT_EQ(sim_->injectStatus("TmxRdDispReg", 4, 0), TMXSIM_OK);
    ASSERT_EQ(sim_->setDelay("TmxRdRTC", 10), TMXSIM_OK);
    ASSERT_EQ(sim_->resetPlant(), TMXSIM_OK);
    std::int32_t value = 0;
    // TMX_OK shows the controller is online again, and it is read through the handle opened before
    // the reset, which therefore survived.
    EXPECT_EQ(readRegister(handle_, value), TMX_OK);
    EXPECT_EQ(value, 11);
    // The injection on this function had no count and would still answer 4 if the reset had kept
    // it.
    EXPECT_EQ(api_->rdDispReg(handle_, &value), TMX_OK);
    EXPECT_EQ(sim_->clockOffset("Press"), std::optional<std::int64_t>(0));
    // An untouched ring header has 7 in this item as well, as the header in plant_test.cc shows,
    // so the appended stamp is gone.
    EXPECT_EQ(sim_->timeStampHeader("Press", 20)->at(3), 7u);
    EXPECT_FALSE(sim_->journal().empty()); // the journal is kept
}

TEST_F(FaultTest, DelaysHoldTheCallerNotTheLibrary) {
    using Clock = std::chrono::steady_clock;
    const TmxHandle usb = connect(serialSetup(TMX_OLAN_USB, 1, 1));
    // The delay is tied to Press; Usb stays fast, and the second half of the test depends on that.
    ASSERT_EQ(sim_->setDelay("TmxRdRTC", 200, "Press"), TMXSIM_OK);
    EXPECT_EQ(sim_->setDelay("TmxNothing", 200), TMXSIM_BAD_ARGUMENT);

    std::int32_t value = 0;
    const auto begin = Clock::now();
    EXPECT_EQ(readRegister(handle_, value), TMX_OK);
    // Ten milliseconds less than the delay, so a slightly coarse timer does not fail the test.
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(190)); // ComTickDelay waited

    // While one caller sits in its delay, calls on another controller go through.
    sim_->clearJournal();
    // The display read has no delay, so its journal entry appears just before the thread enters
    // the slow register read. The main thread waits for that entry.
    std::thread slow([&] {
        std::int32_t display = 0, v = 0;
        api_->rdDispReg(handle_, &display); // marks the thread as started
        readRegister(handle_, v);
    });
    // Polls for about five seconds at least, then goes on, so a thread that never starts makes the
    // test fail instead of hang.
    for (int k = 0; k < 5000 && sim_->journal("TmxRdDispReg").empty(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(readRegister(usb, value), TMX_OK);
    // Joined before the journal is read, so the slow read has finished and its entry is there.
    slow.join();
    const std::vector<tmxsim::JournalEntry> reads = sim_->journal("TmxRdRTC");
    ASSERT_EQ(reads.size(), 2u);
    // Usb comes first although Press was called earlier. The order proves that the library took
    // the second call during the first one's delay and that a delayed call is entered after its
    // wait.
    EXPECT_EQ(reads[0].controller, "Usb");
    EXPECT_EQ(reads[1].controller, "Press");

    ASSERT_EQ(sim_->setDelay("TmxRdRTC", 0, "Press"), TMXSIM_OK);
}

TEST_F(FaultTest, AnOfflineLinkCanWaitOutTheChannelsTimeout) {
    using Clock = std::chrono::steady_clock;
    // Loading this plant replaces the fixture's. Port and Device are left out, and the connect
    // below with TMX_COM and device 1 relies on their defaults.
    ASSERT_EQ(sim_->loadPlant(temp_.write("slow.ini", "[Controller.Slow]\nStation=4\nOfflineTimeout=1\n")), TMXSIM_OK);
    TmxChannelSetup setup = serialSetup(TMX_COM, 1, 4);
    setup.timeout = 60;
    // Retries come on top of the first try: 3 tries of 60 ms make 180 ms. The checks ask for 170
    // to leave some room for the timer.
    setup.retry = 2; // three tries
    const TmxHandle handle = connect(setup);
    ASSERT_EQ(sim_->setOnline("Slow", false), TMXSIM_OK);
    std::int32_t value = 0;
    const auto begin = Clock::now();
    EXPECT_EQ(readRegister(handle, value), TMX_NORESP);
    EXPECT_GE(Clock::now() - begin, std::chrono::milliseconds(170));
    const auto connecting = Clock::now();
    TmxHandle another = 0;
    // A connect waits out the same tries as a read, using the timeout and retry of the setup it
    // was given.
    EXPECT_EQ(api_->connect(&another, &setup, 0, 0), TMX_NORESP);
    EXPECT_GE(Clock::now() - connecting, std::chrono::milliseconds(170));
}

// Eight threads write and read back their own registers through their own handles, while also
// calling the control interface. Any mixed-up data or lost call is counted and judged after the
// threads have joined.
TEST_F(FaultTest, ConcurrentCallersEachSeeTheirOwnWrites) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 300;
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Blocks start ten registers apart and three are used, so threads do not overlap:
            // thread 7 has 1070 to 1072.
            const auto first = static_cast<std::uint16_t>(1000 + 10 * t);
            TmxChannelSetup setup = serialSetup(TMX_COM, 1, 1);
            TmxHandle handle = 0;
            // Failures are counted rather than asserted, and the return leaves this thread alone;
            // the others carry on.
            if (api_->connect(&handle, &setup, 0, 0) != TMX_OK) {
                ++mismatches;
                return;
            }
            for (int k = 0; k < kRounds; ++k) {
                // The thread number shows whose data it is and the round shows whether it is
                // stale: thread 3 in round 4 expects 3, 4, 12.
                const std::int32_t written[3] = {t, k, t * k};
                std::int32_t read[3] = {};
                if (api_->wrRTC(handle, 'R', first, 3, written) != TMX_OK ||
                    api_->rdRTC(handle, 'R', first, 3, read) != TMX_OK || read[0] != t || read[1] != k ||
                    read[2] != t * k)
                    ++mismatches;
                // Adds traffic on the control side during the calls. Every thread has its own
                // flag, so these writes do not collide, and their results are not looked at.
                sim_->writeBits("Press", 'F', static_cast<std::uint32_t>(t), k % 2 ? "1" : "0");
                sim_->connection("Press");
            }
            // Gives the handle back, so that only the fixture's is left for the count at the end.
            api_->disconnect(handle, 0, 0);
        });
    }
    for (std::thread &thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(sim_->connection("Press").handles, 1);
}

} // namespace
} // namespace plctest
