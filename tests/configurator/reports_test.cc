// What the examples and the connection test report about a channel, without windows: the
// example addresses in every addressing mode, and the connection test against the stand-in
// library's simulated controllers.
#include <gtest/gtest.h>

#include <cstring>

#include "configurator/channel_view.h"
#include "configurator/communication_library.h"
#include "configurator/connection_test.h"
#include "configurator/connection_test_run.h"
#include "library_fixture.h"
#include "sim/plc/tmxsim.hpp"
#include "working_directory.h"

namespace {

// Keeps the order in which the examples are returned, so a comparison with a list checks the order
// as well as the texts.
std::vector<std::string> addresses(const cfg::ConfigurationDocument &document, int channel) {
    std::vector<std::string> texts;
    for (const cfg::AddressExample &example : cfg::addressExamples(document, channel)) texts.push_back(example.address);
    return texts;
}

// One combination of the two document-wide switches. The expected texts run in the order register,
// input, output, float register, flag, data block.
struct AddressingCase {
    bool singleReference;
    bool longAddressing;
    std::vector<std::string> expected;
};

} // namespace

// The first switch picks the channel part, "005" or the reference character "a"; the second adds
// one digit to the number. In the data block form the extra digit goes to the block: 400100010 is
// block 4001 with element 00010, and 0400100010 is block 04001 with the same element.
TEST(AddressExamplesTest, ChannelFiveInEveryAddressing) {
    const AddressingCase cases[] = {
        {false, false, {"005R0023", "005I0016", "005O0064", "005E3253", "005F0500", "005B400100010"}},
        {false, true, {"005R00023", "005I00016", "005O00064", "005E03253", "005F00500", "005B0400100010"}},
        {true, false, {"aR0023", "aI0016", "aO0064", "aE3253", "aF0500", "aB400100010"}},
        {true, true, {"aR00023", "aI00016", "aO00064", "aE03253", "aF00500", "aB0400100010"}},
    };
    cfg::ConfigurationDocument document;
    document.channel(5).setDefined(true);
    document.channel(5).setReferenceChar('a');
    // The document is shared by the passes, so both switches are set each time and no case depends
    // on the one before it.
    for (const AddressingCase &c : cases) {
        document.setSingleReferenceChar(c.singleReference);
        document.setLongAddressing(c.longAddressing);
        EXPECT_EQ(addresses(document, 5), c.expected) << c.singleReference << c.longAddressing;
    }

    // The descriptions are compared just once, with the switches as the last case left them (both
    // on). They name the plain numbers, without the padding of the addresses.
    std::vector<std::string> descriptions;
    for (const cfg::AddressExample &example : cfg::addressExamples(document, 5))
        descriptions.push_back(example.description);
    EXPECT_EQ(descriptions, (std::vector<std::string>{"Register 23", "Input 16", "Output 64", "Float register 3253",
                                                      "Flag 500", "Data block 4001, element 10"}));
}

TEST(AddressExamplesTest, TheZeroReferenceCharacterGivesNoChannelPart) {
    cfg::ConfigurationDocument document;
    document.channel(200).setDefined(true);
    // Zero is a valid setting here: the address then starts directly with its type letter, "R0023"
    // instead of "aR0023".
    document.channel(200).setReferenceChar('\0');
    document.setSingleReferenceChar(true);
    EXPECT_EQ(addresses(document, 200),
              (std::vector<std::string>{"R0023", "I0016", "O0064", "E3253", "F0500", "B400100010"}));
    // With channel numbers the reference character plays no part, so the same channel gets its
    // "200" back.
    document.setSingleReferenceChar(false);
    EXPECT_EQ(addresses(document, 200).front(), "200R0023");
}

// ---- connection test ------------------------------------------------------------------------------

namespace {

// Gives each test a freshly loaded library with two simulated controllers: Press at station 1,
// which answers, and Dead at station 4, which is offline. Tests choose the outcome through the
// station they put into the setup.
class ConnectionTestTest : public ::testing::Test {
protected:
    // A fatal assertion inside loadLibrary leaves only that function. The wrapper turns it into a
    // fatal failure of SetUp, so the test body does not run with a half-prepared fixture.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(loadLibrary(cfgtest::binDir())); }

    // The steps build on each other: the functions can be looked up once the library is loaded,
    // the control is bound to that loaded library, and the plant is loaded through the control.
    void loadLibrary(const std::string &libraryDirectory) {
        int error = 0;
        ASSERT_TRUE(library.load(libraryDirectory, error)) << libraryDirectory << " " << error;
        const auto init = library.dllFunction<TmxInitInterfaceFunction>("TmxInitInterface");
        ASSERT_NE(init, nullptr);
        ASSERT_NE(init(), 0);
        control = std::make_unique<tmxsim::Control>(library.vektDll());
        ASSERT_TRUE(control->bound()) << control->missing();
        directory.write("plant.ini",
                        cfgtest::crlf({"[Controller.Press]", "Port=TMX_COM", "Device=1", "Station=1", "Cpu2=0x00A1",
                                       "[Controller.Dead]", "Port=TMX_COM", "Device=1", "Station=4", "Online=0"}));
        ASSERT_EQ(control->loadPlant(directory.path() + "/plant.ini"), TMXSIM_OK) << control->plantMessages();
        // Empties the call journal so that the tests count only calls made after the setup.
        control->clearJournal();
    }

    // The library's own setup of an Olan channel on COM device 1, for a station.
    TmxChannelSetup serialSetup(std::uint16_t station) const {
        TmxChannelSetup setup{};
        const auto getSetup = library.dllFunction<TmxGetChannelSetupFunction>("TmxGetChannelSetup");
        // This has to be an EXPECT, because the fatal assertions of the test framework need a
        // function that returns void.
        EXPECT_EQ(getSetup("Olan", &setup), 0);
        setup.port = TMX_COM;
        setup.device = 1;
        setup.olanStation = station;
        // CPU 2 matches the Cpu2 entry of the Press controller, so a status read there yields
        // 0x00A1.
        setup.cpu = 2;
        return setup;
    }

    // Reduces the steps to the two texts a user would see, the call with any value read and the
    // result, so whole runs can be compared as lists.
    static std::vector<std::pair<std::string, std::string>> columns(const std::vector<cfg::ConnectionTestStep> &steps) {
        std::vector<std::pair<std::string, std::string>> rows;
        for (const cfg::ConnectionTestStep &step : steps) rows.emplace_back(step.functionColumn(), step.returnColumn());
        return rows;
    }

    // The order matters on destruction, which runs backwards: the control goes first, while the
    // library it was created from is still there.
    cfgtest::WorkingDirectory directory;
    cfg::CommunicationLibrary library;
    std::unique_ptr<tmxsim::Control> control;
};

using Rows = std::vector<std::pair<std::string, std::string>>;

} // namespace

TEST_F(ConnectionTestTest, AReachableControllerIsConnectedReadAndDisconnected) {
    TmxChannelSetup setup = serialSetup(1);
    // A copy from before the run, compared byte by byte afterwards: the test must leave the
    // caller's setup as it was.
    const TmxChannelSetup given = setup;
    const std::optional<ClockRecord> before = control->clock("Press");
    const std::vector<cfg::ConnectionTestStep> steps = cfg::runConnectionTest(library, setup);
    EXPECT_EQ(std::memcmp(&setup, &given, sizeof setup), 0);
    const std::optional<ClockRecord> after = control->clock("Press");
    // Both readings are dereferenced below, so a missing one has to end the test here.
    ASSERT_TRUE(before && after);

    ASSERT_EQ(steps.size(), 4u);
    const Rows rows = columns(steps);
    EXPECT_EQ(rows[0], Rows::value_type("TmxConnectChannel()", "0 Everything is OK."));
    // A successful read appends its value to the call, here the status word set in plant.ini.
    EXPECT_EQ(rows[1], Rows::value_type("TmxRdStatus() CPU 2: 0x00A1", "0 Everything is OK."));
    // The clock runs: the row shows it as it was at one of the two readings around the test.
    EXPECT_TRUE(rows[2].first == "TmxRdClock(): " + cfg::clockText(*before) ||
                rows[2].first == "TmxRdClock(): " + cfg::clockText(*after))
        << rows[2].first;
    EXPECT_EQ(rows[2].second, "0 Everything is OK.");
    EXPECT_EQ(rows[3], Rows::value_type("TmxDisconnectChannel()", "0 Everything is OK."));

    // One connection, on demand, closed again.
    const std::vector<tmxsim::JournalEntry> connects = control->journal("TmxConnectChannel");
    ASSERT_EQ(connects.size(), 1u);
    EXPECT_EQ(connects[0].controller, "Press");
    EXPECT_EQ(control->connection("Press").handles, 0);
}

// The stop request is derived from the number of steps reported so far. With stopAfter 1 it
// becomes true once the connect is reported, so both reads are skipped. With 9 it stays false,
// because a full run has four steps.
TEST_F(ConnectionTestTest, EachStepIsReportedAsItsCallReturnsAndAStopSkipsOnlyTheReads) {
    // Stopped after the connect, after the status read, or never: the disconnect always comes.
    struct Case {
        std::size_t stopAfter;
        std::vector<std::string> functions;
    };
    const std::string status = "TmxRdStatus() CPU 2";
    for (const Case &c : {Case{1, {"TmxConnectChannel()", "TmxDisconnectChannel()"}},
                          Case{2, {"TmxConnectChannel()", status, "TmxDisconnectChannel()"}},
                          Case{9, {"TmxConnectChannel()", status, "TmxRdClock()", "TmxDisconnectChannel()"}}}) {
        SCOPED_TRACE(c.stopAfter);
        std::vector<std::string> reported;
        cfg::ConnectionTestProgress progress;
        progress.stepDone = [&](const cfg::ConnectionTestStep &step) { reported.push_back(step.function); };
        progress.stopRequested = [&] { return reported.size() >= c.stopAfter; };
        const std::vector<cfg::ConnectionTestStep> steps = cfg::runConnectionTest(library, serialSetup(1), progress);
        std::vector<std::string> functions;
        // Uses the bare function text, without the value that functionColumn() adds, so the
        // expected lists need no status word or clock time.
        for (const cfg::ConnectionTestStep &step : steps) functions.push_back(step.function);
        EXPECT_EQ(functions, c.functions);
        EXPECT_EQ(reported, c.functions);
        // Checked in every pass: no handle may stay open, whether the run was stopped or not, and
        // the next pass connects to the same controller again.
        EXPECT_EQ(control->connection("Press").handles, 0);
    }
}

TEST_F(ConnectionTestTest, ARunOnItsOwnThreadHandsOverItsStepsAndEnds) {
    // Slows the clock read so that the run is likely to be polled while it is still going on.
    ASSERT_EQ(control->setDelay("TmxRdClock", 200), TMXSIM_OK);
    cfg::ConnectionTestRun run(library, serialSetup(1));
    std::vector<std::string> functions;
    bool finished = false;
    // Bounds the wait: 1000 polls with pauses of 10 ms give the run at least about ten seconds,
    // after which the test fails instead of hanging.
    for (int polls = 0; !finished && polls < 1000; ++polls) {
        cfg::ConnectionTestRun::News news = run.take();
        // The steps are collected before the finished flag is acted on, since the last news may
        // carry both.
        for (const cfg::ConnectionTestStep &step : news.steps) functions.push_back(step.function);
        finished = news.finished;
        if (!finished) platform::sleepMs(10);
    }
    EXPECT_TRUE(finished);
    EXPECT_EQ(functions, (std::vector<std::string>{"TmxConnectChannel()", "TmxRdStatus() CPU 2", "TmxRdClock()",
                                                   "TmxDisconnectChannel()"}));
    // Steps are handed over once; a further call after the end brings none again.
    EXPECT_TRUE(run.take().steps.empty());
}

// The record's third to eighth fields are year, month, day, hour, minute and second; the first two
// do not show in the text. Year 7 becomes 2007 and 49 becomes 2049, while 99 becomes 1999.
TEST(ClockTextTest, TheYearOfTheCenturyTakesItsCentury) {
    EXPECT_EQ(cfg::clockText(ClockRecord{10, 1, 7, 3, 5, 14, 3, 9}), "2007-03-05 14:03:09");
    EXPECT_EQ(cfg::clockText(ClockRecord{52, 5, 49, 12, 31, 23, 59, 59}), "2049-12-31 23:59:59");
    EXPECT_EQ(cfg::clockText(ClockRecord{52, 5, 99, 12, 31, 0, 0, 0}), "1999-12-31 00:00:00");
}

TEST_F(ConnectionTestTest, FailureRows) {
    // No controller at station 9: the connect fails and nothing else is called.
    EXPECT_EQ(columns(cfg::runConnectionTest(library, serialSetup(9))),
              (Rows{{"TmxConnectChannel()", "33 Can't connect to Olan station."}}));
    // A connect that failed with 33 leaves nothing to close, unlike the "no response" case below,
    // where the disconnect is still made.
    EXPECT_TRUE(control->journal("TmxDisconnectChannel").empty());

    // An offline controller: "no response" opens the channel, so every call is made and fails.
    EXPECT_EQ(columns(cfg::runConnectionTest(library, serialSetup(4))),
              (Rows{{"TmxConnectChannel()", "6 No response."},
                    {"TmxRdStatus() CPU 2", "6 No response."},
                    {"TmxRdClock()", "6 No response."},
                    {"TmxDisconnectChannel()", "6 No response."}}));

    // A read refused by the controller keeps the row without a value; the test goes on.
    control->injectStatus("TmxRdStatus", 14);
    const Rows refused = columns(cfg::runConnectionTest(library, serialSetup(1)));
    ASSERT_EQ(refused.size(), 4u);
    // The refused read shows neither a colon nor a value after the CPU number, and the disconnect
    // still follows as the fourth row.
    EXPECT_EQ(refused[1], Rows::value_type("TmxRdStatus() CPU 2", "14 CPU not present."));
    EXPECT_EQ(refused[3], Rows::value_type("TmxDisconnectChannel()", "0 Everything is OK."));
}

TEST_F(ConnectionTestTest, AModemChannelDials) {
    directory.write("modem.ini",
                    cfgtest::crlf({"[Controller.Pump]", "Port=TMX_TAPI", "Device=1", "Station=9", "Modem=1"}));
    // Brings in a controller at station 9 that is reached by modem; the plant from the setup has
    // none at that station.
    ASSERT_EQ(control->loadPlant(directory.path() + "/modem.ini"), TMXSIM_OK);
    TmxChannelSetup setup = serialSetup(9);
    setup.port = TMX_TAPI;
    setup.useModem = 1;
    const Rows rows = columns(cfg::runConnectionTest(library, setup));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[0], Rows::value_type("TmxConnectChannel()", "0 Everything is OK."));
    const std::vector<tmxsim::JournalEntry> connects = control->journal("TmxConnectChannel");
    ASSERT_EQ(connects.size(), 1u);
    // The journal holds the arguments as text, so the connect mode is searched for in it, and the
    // text is printed if it is absent.
    EXPECT_NE(connects[0].arguments.find("mode=2"), std::string::npos) << connects[0].arguments;
}

// Works without the fixture because it needs a different build of the library, one without
// TmxRdStatus. The missing function gets a row of its own and ends the reads: no clock row
// follows, but the disconnect does.
TEST(ConnectionTestMissingTest, AFunctionTheLibraryLacksIsListedAndTheChannelStillClosed) {
    cfgtest::WorkingDirectory directory;
    cfg::CommunicationLibrary library;
    int error = 0;
    ASSERT_TRUE(library.load(cfgtest::variantDir("missing-TmxRdStatus"), error)) << error;
    ASSERT_NE(library.dllFunction<TmxInitInterfaceFunction>("TmxInitInterface")(), 0);
    directory.write("plant.ini", cfgtest::crlf({"[Controller.Press]", "Station=1"}));
    const tmxsim::Control control(library.vektDll());
    ASSERT_EQ(control.loadPlant(directory.path() + "/plant.ini"), TMXSIM_OK);
    // The setup is zeroed and the CPU is not filled in, which is why the status row below names
    // CPU 0.
    TmxChannelSetup setup{};
    setup.port = TMX_COM;
    setup.device = 1;
    setup.olanStation = 1;
    std::vector<std::pair<std::string, std::string>> rows;
    for (const cfg::ConnectionTestStep &step : cfg::runConnectionTest(library, setup)) {
        rows.emplace_back(step.functionColumn(), step.returnColumn());
    }
    EXPECT_EQ(rows,
              (std::vector<std::pair<std::string, std::string>>{{"TmxConnectChannel()", "0 Everything is OK."},
                                                                {"TmxRdStatus() CPU 0", "not in the library"},
                                                                {"TmxDisconnectChannel()", "0 Everything is OK."}}));
}
