// Cold start, end and the shutdown thread of a driver instance, through KdxMain.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/full_regex.h"
#include "tests/support/plugin_fixture.h"

namespace kdxtest {
namespace {

using kdxtest::MatchesFullRegex;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

// The line carries no driver number. The first place of the day may be a blank, because __DATE__
// pads the days 1 to 9 with a space.
constexpr const char *kVersionLine =
    "KDXLMR: Version compiled on [A-Z][a-z][a-z] [ 123][0-9] [0-9]{4} at time [0-9]{2}:[0-9]{2}:[0-9]{2}";

using DriverCoreLifecycle = PluginTest;

// Drops the levels, to give a short printout when a count of log lines is wrong.
std::vector<std::string> texts(const std::vector<tvxsim::LogLine> &lines) {
    std::vector<std::string> result;
    for (const auto &line : lines) result.push_back(line.text);
    return result;
}

TEST_F(DriverCoreLifecycle, ColdStartWithoutCommunicationInstallsOnly) {
    writeConfiguration(5, "ADDRESS=CHAR\n", "[Ch001]\nComment=not read\n"); // not even looked at
    HostDriver &host = driver(5);
    EXPECT_EQ(host.coldStart(0), 0);
    const auto lines = tvxsim::logEntries();
    // Exactly three lines, so neither the file nor the library search has logged anything although
    // a file is there.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_THAT(lines[0].text, MatchesFullRegex(kVersionLine));
    EXPECT_EQ(lines[1], (tvxsim::LogLine{32, "KDXLMR: ColdStart() comOn = 0"}));
    // The driver number enters the prefix with this line, filled up to two digits; the two lines
    // before it have none.
    EXPECT_EQ(lines[2], (tvxsim::LogLine{32, "KDXLMR05: Installing KDX, comOn = 0"}));
    EXPECT_EQ(host.context(), nullptr);
    EXPECT_EQ(host.object().started, 0);
    EXPECT_EQ(host.object().comOn, 0u);
    EXPECT_EQ(host.object().driverNumber, 5u);
    // The driver object lies in host memory that starts as garbage, so these zeros were written by
    // the start, even though it installs nothing more.
    EXPECT_EQ(host.object().timeStampBuffer, nullptr);
    EXPECT_EQ(host.object().timeStampItemCount, 0u);
    EXPECT_EQ(host.object().singleReferenceChar, 0);
    EXPECT_EQ(tvxsim::findClient(host.clientName()), std::nullopt);
    EXPECT_TRUE(controllers().journal().empty());
}

TEST_F(DriverCoreLifecycle, ColdStartWithComOnOneNeedsTheFile) {
    HostDriver &host = driver(6);
    // No configuration was written for driver 6. With comOn 1 that refuses the start, while the
    // next test gets through with comOn 2.
    EXPECT_EQ(host.coldStart(1), 1);
    EXPECT_THAT(logTextsOf(6), ElementsAre("KDXLMR06: Initialization file '.\\KDXLMR06.INT' not found!",
                                           "KDXLMR06: ColdStart() Please define INT file first!"));
    EXPECT_EQ(host.context(), nullptr);
    EXPECT_EQ(host.object().started, 0);
    EXPECT_TRUE(controllers().journal().empty()); // the library was never touched
}

TEST_F(DriverCoreLifecycle, ColdStartWithOtherComOnGoesOnWithoutTheFile) {
    HostDriver &host = driver(7);
    ASSERT_EQ(host.coldStart(2), 0);
    EXPECT_EQ(host.object().started, 1);
    ASSERT_NE(host.context(), nullptr);
    for (int channel = 0; channel < kdx::kChannelTableSize; ++channel) {
        // An ASSERT ends the loop at the first wrong channel, where an EXPECT could report the
        // whole table.
        ASSERT_EQ(host.channel(channel).defined, 0) << channel;
    }
    EXPECT_EQ(host.object().comOn, 2u);
    EXPECT_EQ(host.object().libraryDirectory[0], '\0');
    EXPECT_TRUE(controllers().initialised());
    // The kernel knows the client by a name that ends in the two-digit driver number. Its id is
    // kept in the object and in the context, and both have to agree with the kernel's.
    const auto client = tvxsim::findClient("Kelo-Marten LMR Client 07");
    ASSERT_TRUE(client.has_value());
    EXPECT_EQ(host.object().clientId, *client);
    EXPECT_EQ(host.context()->clientId, *client);
    EXPECT_EQ(host.context()->driverNumber, 7);
    EXPECT_THAT(logTextsOf(7), ::testing::IsSupersetOf(std::vector<std::string>{
                                   "KDXLMR07: Initialization file '.\\KDXLMR07.INT' not found!",
                                   "KDXLMR07: QW7 >= 1.3.100 not found", "KDXLMR07: Using default VektDll directory"}));
    // The lines of level 64 are those about the thread. The start logs the result of creating it
    // before the thread's own first line, hence index 0.
    const auto started = tvxsim::logLines(64);
    ASSERT_FALSE(started.empty());
    EXPECT_THAT(started[0], MatchesFullRegex("KDXLMR07: _beginthread\\(\\); rc = [1-9][0-9]*, errno = 0"));
    // Polled, because the new thread writes this line in its own time, possibly after coldStart
    // has returned.
    EXPECT_TRUE(tvxsim::waitUntil([] { return tvxsim::logHas(64, "KDXLMR07: Started WaitTvxKrnShutdownThread"); }));
}

TEST_F(DriverCoreLifecycle, ColdStartWithTheFileStartsForAnyComOn) {
    // comOn and driver number. The value 0x80000000 has just the top bit set and would be negative
    // if read as signed, so it shows that large values start the driver too. Different numbers
    // give each case its own file and instance.
    const std::pair<std::uint32_t, std::uint32_t> cases[] = {{1u, 21u}, {2u, 22u}, {0x80000000u, 23u}};
    for (const auto &[comOn, number] : cases) {
        SCOPED_TRACE(comOn);
        writeConfiguration(number, "", "[Ch001]\nComment=one\n");
        HostDriver &host = driver(number);
        ASSERT_EQ(host.coldStart(comOn), 0);
        EXPECT_EQ(host.object().started, 1);
        EXPECT_EQ(host.object().comOn, comOn);
        EXPECT_EQ(host.channel(1).defined, 1);
        EXPECT_STREQ(host.channel(1).comment, "one");
    }
}

TEST_F(DriverCoreLifecycle, RefusedKernelClientReleasesTheLibrary) {
    writeConfiguration(8, "", "[Ch000]\nComment=x\n");
    HostDriver &host = driver(8);
    // Makes the next request for a kernel client fail. By then the library is loaded and
    // initialised, so the start has something to undo.
    tvxsim::failNext("TvxMkClient", 4);
    EXPECT_EQ(host.coldStart(1), 1);
    const auto lines = logTextsOf(8);
    ASSERT_GE(lines.size(), 3u);
    // The last three lines show the order: first the refusal, then the same two unloading steps
    // that an ordinary end logs.
    EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                ElementsAre("KDXLMR08: ColdStart() TvxMkClient() failed!", "KDXLMR08: Shutdown() Unload Vekt Driver",
                            "KDXLMR08: Shutdown() Closing Vekt Interface"));
    EXPECT_EQ(host.context(), nullptr);
    EXPECT_EQ(host.object().started, 0);
    EXPECT_FALSE(controllers().initialised());

    tvxsim::clearLog();
    // The failed start has already released the library, so end() adds no Shutdown lines.
    EXPECT_EQ(host.end(), 0);
    EXPECT_THAT(logTexts(), ElementsAre("KDXLMR08: Calling EndKdx()", "KDXLMR08: EndKdx() comleted successfully"));
}

TEST_F(DriverCoreLifecycle, EndOfAStartedInstanceShutsTheLibraryDownAndKeepsTheClient) {
    writeConfiguration(9, "", "[Ch002]\nComment=x\n");
    HostDriver &host = driver(9);
    ASSERT_EQ(host.coldStart(1), 0);
    // Lets the shutdown thread reach its wait first. Otherwise its start-up line could land in the
    // log after it is cleared, and the thread might not yet be counted as waiting below.
    ASSERT_TRUE(waitForShutdownThread(host));
    const std::uint8_t client = host.object().clientId;
    tvxsim::clearLog();
    controllers().clearJournal();

    EXPECT_EQ(host.end(), 0);
    // The whole log with levels: the library goes down between the two EndKdx lines, and the
    // shutdown thread writes nothing.
    EXPECT_THAT(tvxsim::logEntries(), ElementsAre(tvxsim::LogLine{32, "KDXLMR09: Calling EndKdx()"},
                                                  tvxsim::LogLine{32, "KDXLMR09: Shutdown() Unload Vekt Driver"},
                                                  tvxsim::LogLine{32, "KDXLMR09: Shutdown() Closing Vekt Interface"},
                                                  tvxsim::LogLine{32, "KDXLMR09: EndKdx() comleted successfully"}));
    EXPECT_EQ(host.context(), nullptr);
    EXPECT_EQ(host.object().started, 0);
    EXPECT_FALSE(controllers().initialised());
    // end() leaves the kernel client and its thread alone. The thread still waits for the kernel's
    // message, which is what removes the client.
    EXPECT_EQ(TvxSimClientExists(client), 1);
    EXPECT_EQ(TvxSimWaitingThreads(client), 1);

    // A second end has nothing left to release.
    tvxsim::clearLog();
    controllers().clearJournal();
    EXPECT_EQ(host.end(), 0);
    EXPECT_THAT(logTexts(), ElementsAre("KDXLMR09: Calling EndKdx()", "KDXLMR09: EndKdx() comleted successfully"));
    EXPECT_TRUE(controllers().journal().empty());
}

TEST_F(DriverCoreLifecycle, EndWithoutAStartTouchesNothing) {
    // The four instances stop at different points: never started, installed without communication,
    // refused for want of a file, and refused for the library's version. Their end must look the
    // same.
    HostDriver &never = driver(10); // host memory full of garbage
    EXPECT_EQ(never.end(), 0);
    HostDriver &installed = driver(11);
    ASSERT_EQ(installed.coldStart(0), 0);
    HostDriver &failed = driver(12);
    ASSERT_EQ(failed.coldStart(1), 1);
    HostDriver &refused = driver(13);
    workDir_.writeConfiguration(13, "[General]\nVEKT=" + variantDir("version-1.3.99") + "\n");
    ASSERT_EQ(refused.coldStart(1), 1);
    // The starts above have logged and called the library, so both records are emptied before the
    // ends are examined.
    tvxsim::clearLog();
    controllers().clearJournal();

    for (HostDriver *host : {&never, &installed, &failed, &refused}) {
        EXPECT_EQ(host->end(), 0);
        EXPECT_THAT(logTextsOf(host->number()), ElementsAre(host->prefix() + "Calling EndKdx()",
                                                            host->prefix() + "EndKdx() comleted successfully"));
    }
    EXPECT_TRUE(controllers().journal().empty());
}

TEST_F(DriverCoreLifecycle, ShutdownThreadEndsOnTheKernelsMessageAndRemovesTheClient) {
    HostDriver &host = driver(15);
    ASSERT_EQ(host.coldStart(2), 0);
    ASSERT_TRUE(waitForShutdownThread(host));
    // Taken while the instance is running, to follow the client after the end.
    const std::uint8_t client = host.object().clientId;
    // Ended first, so the thread has to finish its work when the object no longer has a context.
    ASSERT_EQ(host.end(), 0);
    tvxsim::clearLog();

    ASSERT_EQ(TvxSimPostShutdown(client), TVX_OK);
    ASSERT_TRUE(tvxsim::waitUntil([&] { return TvxSimClientExists(client) == 0; }));
    // The client goes before the thread logs its last line, so waiting for the removal alone could
    // read the log too early.
    ASSERT_TRUE(tvxsim::waitForLogLine("KDXLMR15: Ended WaitTvxKrnShutdownThread"));
    EXPECT_THAT(tvxsim::logEntries(), ElementsAre(tvxsim::LogLine{32, "KDXLMR15: TvxRmClient(), rc=0"},
                                                  tvxsim::LogLine{64, "KDXLMR15: Ended WaitTvxKrnShutdownThread"}));
}

TEST_F(DriverCoreLifecycle, ShutdownThreadWaitsOnThroughTimeOuts) {
    HostDriver &host = driver(16);
    ASSERT_EQ(host.coldStart(2), 0);
    ASSERT_TRUE(waitForShutdownThread(host));
    const std::uint8_t client = host.object().clientId;
    // The counters run on through the whole process, so the test compares with their values at
    // this point.
    const std::int64_t waits = tvxsim::callCount("TvxWaitMsg");
    const std::int64_t removals = tvxsim::callCount("TvxRmClient");
    // Two more time-outs: each wait is followed by a pause, and another wait.
    ASSERT_TRUE(tvxsim::waitUntil([&] { return tvxsim::callCount("TvxWaitMsg") >= waits + 2; }));
    EXPECT_EQ(TvxSimClientExists(client), 1);
    // A time-out is no reason to leave: the client stays registered, and no removal was attempted
    // while the waits went on.
    EXPECT_EQ(tvxsim::callCount("TvxRmClient"), removals);
    EXPECT_FALSE(tvxsim::logHas("KDXLMR16: Ended WaitTvxKrnShutdownThread"));
}

TEST_F(DriverCoreLifecycle, SecondColdStartOfAStartedObjectReleasesTheFirst) {
    HostDriver &host = driver(17);
    ASSERT_EQ(host.coldStart(2), 0);
    ASSERT_TRUE(waitForShutdownThread(host));
    // The second start overwrites the id in the object, so it is kept here to reach the first
    // client later.
    const std::uint8_t firstClient = host.object().clientId;
    const kdx::DriverContext *first = host.context();
    // From here the log holds the second start alone, so its first lines show what that start does
    // before anything else.
    tvxsim::clearLog();

    ASSERT_EQ(host.coldStart(2), 0);
    // The first client still exists at this point, so the kernel has to hand out another id.
    EXPECT_NE(host.object().clientId, firstClient);
    EXPECT_EQ(host.object().started, 1);
    const auto lines = logTextsOf(17);
    ASSERT_GE(lines.size(), 2u);
    // The first start's library goes before the second's is loaded.
    EXPECT_EQ(lines[0], "KDXLMR17: Shutdown() Unload Vekt Driver");
    EXPECT_EQ(lines[1], "KDXLMR17: Shutdown() Closing Vekt Interface");
    EXPECT_TRUE(controllers().initialised());
    static_cast<void>(first);

    // The first client stays until the kernel's message reaches its thread.
    EXPECT_EQ(TvxSimClientExists(firstClient), 1);
    // Sent to the first client; its thread is still waiting although the object has moved on to
    // the second.
    ASSERT_EQ(TvxSimPostShutdown(firstClient), TVX_OK);
    EXPECT_TRUE(tvxsim::waitUntil([&] { return TvxSimClientExists(firstClient) == 0; }));
}

TEST_F(DriverCoreLifecycle, AFullStartAndEndLogsExactlyTheseLines) {
    // Three channels that exercise different settings: a reference character with a comment and
    // station, a socket connection, and a modem. The key made of asterisks in the second section
    // leaves no line in the expected log.
    writeConfiguration(18, "ADDRESS=CHAR\n",
                       "[Ch001]\nRef=a\nComment=Boiler\nOlanStation=3\n"
                       "[Ch004]\n****************************************=\nPort=TMX_SOCKET\nIpAddress=10.0.0.9\n"
                       "TcpPort=5051\n"
                       "[Ch200]\nRef=Z\nUseModem=1\nModemSample=ALWAYS\n");
    HostDriver &host = driver(18);
    ASSERT_EQ(host.coldStart(1), 0);
    // The driver and its shutdown thread write to one log. These waits fix the order between them:
    // the thread's first line comes before the end, and its last lines come after it.
    ASSERT_TRUE(waitForShutdownThread(host));
    ASSERT_TRUE(tvxsim::waitForLogLine("KDXLMR18: Started WaitTvxKrnShutdownThread"));
    ASSERT_EQ(host.end(), 0);
    ASSERT_TRUE(endShutdownThread(host));

    const auto lines = tvxsim::logEntries();
    ASSERT_FALSE(lines.empty());
    EXPECT_THAT(lines[0].text, MatchesFullRegex(kVersionLine));
    std::vector<tvxsim::LogLine> rest(lines.begin() + 1, lines.end());
    const std::string bin = binDir();
    // Everything from the second line of the log to the library versions. Each channel section
    // gives an empty line, a heading, an empty line, one line for each setting reported, and then
    // an empty line, the closing line and another empty line.
    const std::vector<tvxsim::LogLine> expected = {
        {32, "KDXLMR: ColdStart() comOn = 1"},
        {32, "KDXLMR18: ReadInitFile() Driver configured for single reference char for station addresses"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: *** Initialing parameters for Channel 001 ***"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: 'a' will be used as reference character for channel 001"},
        {32, "KDXLMR18: Channel commented as: Boiler"},
        {32, "KDXLMR18: OlanStation number is set to 3"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: *** Initialing parameters for Channel 001 completed ***"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: *** Initialing parameters for Channel 004 ***"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: Channel is set up for TCP/IP (Socket) communication"},
        {32, "KDXLMR18: IpAddress is set to 10.0.0.9"},
        {32, "KDXLMR18: Tcp Port no. is set to 5051"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: *** Initialing parameters for Channel 004 completed ***"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: *** Initialing parameters for Channel 200 ***"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: 'Z' will be used as reference character for channel 200"},
        {32, "KDXLMR18: Channel is set up for modem connection"},
        {32, "KDXLMR18: ModemSample is set to ALWAYS"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: *** Initialing parameters for Channel 200 completed ***"},
        {32, "KDXLMR18: "},
        {32, "KDXLMR18: Driver will use VektDll libraries from " + bin},
        {32, "KDXLMR18: Initialize() VektDll Version is: " + std::string("1.4.000")},
        {32, "KDXLMR18: Initialize() VektDll TMX Driver Version is " + std::string("1.4.000")},
    };
    // Checked before slicing, as a shorter log would put the end of the range past its last
    // element.
    ASSERT_GE(rest.size(), expected.size());
    std::vector<tvxsim::LogLine> head(rest.begin(), rest.begin() + static_cast<long>(expected.size()));
    // The library's own version numbers are the stand-in's; only their form is fixed.
    for (std::size_t i : {expected.size() - 2, expected.size() - 1}) {
        // The last two expected lines carry the library's versions. Their form is matched here,
        // then the expected text is put in their place, so that the comparison below still covers
        // their level and position.
        EXPECT_THAT(head[i].text, MatchesFullRegex(".* [0-9]+\\.[0-9]+\\.[0-9]{3}"));
        head[i].text = expected[i].text;
    }
    EXPECT_EQ(head, expected);
    std::vector<tvxsim::LogLine> tail(rest.begin() + static_cast<long>(expected.size()), rest.end());
    // Eight lines remain: the creation of the thread, its first line, four from the end of the
    // instance, and two from the end of the thread. If the count is off, the texts are printed.
    ASSERT_EQ(tail.size(), 8u) << ::testing::PrintToString(texts(tail));
    EXPECT_EQ(tail[0].level, 64);
    EXPECT_THAT(tail[0].text, MatchesFullRegex("KDXLMR18: _beginthread\\(\\); rc = [1-9][0-9]*, errno = 0"));
    // The line just matched holds a thread number that differs from run to run. With it removed,
    // the other seven can be compared exactly.
    tail.erase(tail.begin());
    EXPECT_THAT(tail, ElementsAre(tvxsim::LogLine{64, "KDXLMR18: Started WaitTvxKrnShutdownThread"},
                                  tvxsim::LogLine{32, "KDXLMR18: Calling EndKdx()"},
                                  tvxsim::LogLine{32, "KDXLMR18: Shutdown() Unload Vekt Driver"},
                                  tvxsim::LogLine{32, "KDXLMR18: Shutdown() Closing Vekt Interface"},
                                  tvxsim::LogLine{32, "KDXLMR18: EndKdx() comleted successfully"},
                                  tvxsim::LogLine{32, "KDXLMR18: TvxRmClient(), rc=0"},
                                  tvxsim::LogLine{64, "KDXLMR18: Ended WaitTvxKrnShutdownThread"}));
}

} // namespace
} // namespace kdxtest
