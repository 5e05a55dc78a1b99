// The communication library loader on a context of its own: initialising, connecting and
// disconnecting channels against the simulated controllers, and unloading.
#include <gtest/gtest.h>
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "driver/core/channel_connection.h"
#include "driver/core/driver_context.h"
#include "driver/core/library_loader.h"
#include "platform/filesystem.h"
#include "platform/library.h"
#include "schema/config_schema.h"
#include "tests/support/driver_test_support.h"
#include "tests/support/full_regex.h"

namespace {

using kdx::DriverContext;
using kdxtest::controllers;
using kdxtest::logTextsOf;
using kdxtest::onFreshThread;
using ::testing::ElementsAre;

// The number shows up in the log prefix "KDXLMR41: ", and logTextsOf(kDriver) picks the lines of
// this driver by it.
constexpr std::uint16_t kDriver = 41;

// Three controllers on the same port and device, told apart by station alone: 1 is Alpha, 2 is
// Beta, 3 is Gamma. A test that needs a failing connect uses a station outside this list.
const char kPlant[] = "[Controller.Alpha]\nPort=TMX_COM\nDevice=1\nStation=1\n"
                      "[Controller.Beta]\nPort=TMX_COM\nDevice=1\nStation=2\n"
                      "[Controller.Gamma]\nPort=TMX_COM\nDevice=1\nStation=3\n";

bool isLoaded(const std::string &path) { return platform::isLibraryLoaded(path); }

// Gives each test a fresh context that never passes through a cold start, so the loader functions
// are called directly. The simulated plant, its journal, the injected statuses and the log live
// outside the fixture object and would carry over from the test before, which is why SetUp resets
// them.
class DriverCoreLibraryLoader : public ::testing::Test {
protected:
    void SetUp() override {
        context_->driverNumber = kDriver;
        kdxtest::loadPlant(kPlant);
        controllers().clearJournal();
        controllers().clearInjections();
        tvxsim::clearLog();
    }
    void TearDown() override {
        // A test that shut down by itself, or whose Initialize failed, leaves the module null and
        // has nothing to release here. Otherwise the library would stay loaded into the next test.
        if (context_->vektDllModule != nullptr) kdx::Shutdown(*context_);
    }

    // A channel on the controller of that station, defined as a section would define it.
    void defineChannel(int channel, std::uint16_t station, bool defined = true) {
        kdx::ChannelRecord &record = context_->channels[channel];
        // The defaults go in first, since they would overwrite a station set before them.
        kdx::config::setChannelDefaults(record);
        record.setup.olanStation = station;
        record.defined = defined ? 1 : 0;
    }
    bool connected(int channel) { return kdx::isConnected(context_->channels[channel]); }

    kdxtest::TempWorkDir workDir_;
    std::unique_ptr<DriverContext> context_ = std::make_unique<DriverContext>();
};

TEST_F(DriverCoreLibraryLoader, InitializesFromTheNamedDirectoryAndComesBack) {
    // The working directory belongs to the whole process, so Initialize has to put it back even
    // though it was given a directory to load from.
    const std::string before = platform::currentDirectory();
    ASSERT_TRUE(kdx::Initialize(*context_, kdxtest::binDir().c_str()));
    EXPECT_EQ(platform::currentDirectory(), before);
    EXPECT_NE(context_->statusText, nullptr);
    // The text comes through the function pointer that Initialize stored in the context. A failed
    // connect logs the same text for a station that does not exist.
    EXPECT_STREQ(kdx::statusText(*context_, 33), "Can't connect to Olan station.");
    EXPECT_TRUE(controllers().initialised());
    const auto lines = logTextsOf(kDriver);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "KDXLMR41: Driver will use VektDll libraries from " + kdxtest::binDir());
    // The last part of the version is printed with exactly three digits, as in 1.4.000, so the
    // pattern asks for three and not for one or more.
    EXPECT_THAT(lines[1],
                kdxtest::MatchesFullRegex("KDXLMR41: Initialize\\(\\) VektDll Version is: [0-9]+\\.[0-9]+\\.[0-9]{3}"));
    EXPECT_THAT(lines[2], kdxtest::MatchesFullRegex(
                              "KDXLMR41: Initialize\\(\\) VektDll TMX Driver Version is [0-9]+\\.[0-9]+\\.[0-9]{3}"));
}

TEST_F(DriverCoreLibraryLoader, FailedInitializeLeavesNothingLoadedAndTheDirectoryAsItWas) {
    const std::string before = platform::currentDirectory();
    const std::string variant = kdxtest::variantDir("version-1.3.99");
    // Load and release both happen inside this one call on another thread, because the checks
    // below need the variant to be really unmapped and not just released.
    EXPECT_FALSE(kdxtest::onFreshThread([&] { return kdx::Initialize(*context_, variant.c_str()); }));
    EXPECT_EQ(context_->vektDllModule, nullptr);
    EXPECT_EQ(context_->vektUsrModule, nullptr);
    EXPECT_EQ(context_->statusText, nullptr);
    EXPECT_FALSE(isLoaded(variant + "/VektDll.Dll"));
    EXPECT_FALSE(isLoaded(variant + "/VektUsr.Dll"));
    EXPECT_EQ(platform::currentDirectory(), before);
    // The refusal is the last line: undoing the load adds nothing to the log after it.
    EXPECT_EQ(logTextsOf(kDriver).back(),
              "KDXLMR41: Initialize() VektDll Version is not correct; should be >= 1.3.100");
}

TEST_F(DriverCoreLibraryLoader, ShutdownDisconnectsOnlyDefinedConnectedChannels) {
    ASSERT_TRUE(kdx::Initialize(*context_, kdxtest::binDir().c_str()));
    // The three channels cover the cases: 1 is defined and connected, 2 is defined but never
    // connected, and 3 is connected but loses its definition below. Shutdown may hang up channel 1
    // alone.
    defineChannel(1, 1);
    defineChannel(2, 2);
    defineChannel(3, 3);
    ASSERT_EQ(kdx::ConnectChannel(*context_, 1, TMX_CONNECT_ON_DEMAND), kdx::kChannelOk);
    ASSERT_EQ(kdx::ConnectChannel(*context_, 3, TMX_CONNECT_ON_DEMAND), kdx::kChannelOk);
    EXPECT_EQ(controllers().connection("Alpha").handles, 1);
    EXPECT_EQ(controllers().connection("Gamma").handles, 1);
    context_->channels[3].defined = 0; // connected, but no longer a channel of the file
    // Read before the shutdown, to be compared with the handle the library was given and with the
    // one left in the record afterwards.
    const TmxHandle first = context_->channels[1].channelHandle;
    // Cleared after the connects, so that the journal and the log hold nothing but what Shutdown
    // does.
    controllers().clearJournal();
    tvxsim::clearLog();

    kdx::Shutdown(*context_);

    const auto disconnects = controllers().journal("TmxDisconnectChannel");
    ASSERT_EQ(disconnects.size(), 1u);
    EXPECT_EQ(disconnects[0].arguments, "handle=" + std::to_string(first));
    EXPECT_EQ(disconnects[0].controller, "Alpha");
    EXPECT_FALSE(connected(1));
    EXPECT_TRUE(connected(3));
    EXPECT_EQ(context_->channels[1].channelHandle, first); // kept after a disconnect
    // at() throws when the call was never made, which fails the test where an index would read
    // past the end.
    EXPECT_EQ(controllers().journal("TmxComUnloadDrv").at(0).arguments, "1");
    EXPECT_EQ(controllers().journal("TmxExitInterface").size(), 1u);
    // The successful hang-up of channel 1 leaves no line; just the two unloading steps are logged.
    EXPECT_THAT(logTextsOf(kDriver),
                ElementsAre("KDXLMR41: Shutdown() Unload Vekt Driver", "KDXLMR41: Shutdown() Closing Vekt Interface"));
    EXPECT_EQ(context_->vektDllModule, nullptr);
    EXPECT_EQ(context_->vektUsrModule, nullptr);
}

TEST_F(DriverCoreLibraryLoader, ConnectPassesTheModeAndCountsNoResponseAsConnected) {
    ASSERT_TRUE(kdx::Initialize(*context_, kdxtest::binDir().c_str()));
    defineChannel(7, 2);
    // The library answers this connect with TMX_NORESP. ConnectChannel still returns kChannelOk
    // and sets the flag, so a controller that is silent for the moment does not cost the channel
    // its connection.
    controllers().injectStatus("TmxConnectChannel", TMX_NORESP);
    EXPECT_EQ(kdx::ConnectChannel(*context_, 7, TMX_CONNECT_ON_DEMAND), kdx::kChannelOk);
    EXPECT_TRUE(connected(7));

    // A second channel without an injected status, on station 1, so that the mode can be read back
    // from Alpha's connection.
    defineChannel(8, 1);
    ASSERT_EQ(kdx::ConnectChannel(*context_, 8, TMX_CONNECT_ON_DEMAND), kdx::kChannelOk);
    EXPECT_EQ(controllers().connection("Alpha").mode, TMX_CONNECT_ON_DEMAND);
    EXPECT_TRUE(logTextsOf(kDriver).size() == 3u); // the three of Initialize, none of the connects
}

TEST_F(DriverCoreLibraryLoader, LibraryFailuresAreReportedWithTheLibrarysText) {
    ASSERT_TRUE(kdx::Initialize(*context_, kdxtest::binDir().c_str()));
    defineChannel(4, 99); // no controller at station 99
    tvxsim::clearLog();
    EXPECT_EQ(kdx::ConnectChannel(*context_, 4, TMX_CONNECT_ON_DEMAND), kdx::kChannelLibraryFailed);
    EXPECT_FALSE(connected(4));

    defineChannel(5, 2);
    ASSERT_EQ(kdx::ConnectChannel(*context_, 5, TMX_CONNECT_ON_DEMAND), kdx::kChannelOk);
    // The injected status is used up by one call: the first hang-up gets TMX_NORESP and fails, the
    // second goes through. The status that a connect accepts is therefore a failure for a
    // disconnect.
    controllers().injectStatus("TmxDisconnectChannel", TMX_NORESP);
    EXPECT_EQ(kdx::DisconnectChannel(*context_, 5), kdx::kChannelLibraryFailed);
    EXPECT_TRUE(connected(5)); // stays set when the hang-up fails
    EXPECT_EQ(kdx::DisconnectChannel(*context_, 5), kdx::kChannelOk);
    EXPECT_FALSE(connected(5));

    // Two lines for four calls, because the successful connect and the second, successful hang-up
    // log nothing.
    EXPECT_THAT(logTextsOf(kDriver),
                ElementsAre("KDXLMR41: ConnectChannel() 4 Failed. TMX Error: Can't connect to Olan station.",
                            "KDXLMR41: DisconnectChannel() 5 Failed. TMX Error: No response."));
}

TEST_F(DriverCoreLibraryLoader, ChannelsOutsideTheTableAreRefused) {
    ASSERT_TRUE(kdx::Initialize(*context_, kdxtest::binDir().c_str()));
    // Initialize has made library calls of its own. With those removed, an empty journal at the
    // end shows that the channel number was refused before the library was called.
    controllers().clearJournal();
    EXPECT_EQ(kdx::ConnectChannel(*context_, 257, TMX_CONNECT_ON_DEMAND), kdx::kChannelFunctionMissing);
    EXPECT_EQ(kdx::ConnectChannel(*context_, -1, TMX_CONNECT_ON_DEMAND), kdx::kChannelFunctionMissing);
    EXPECT_EQ(kdx::DisconnectChannel(*context_, 1000), kdx::kChannelFunctionMissing);
    EXPECT_TRUE(controllers().journal().empty());
}

// Missing channel functions and unload functions, each from a library built without it.
TEST_F(DriverCoreLibraryLoader, MissingFunctionsAreLoggedAndAnsweredWithOne) {
    // `lines` is the whole log from the connect to the end of Shutdown. A missing function does
    // not stop the steps after it: without TmxComUnloadDrv the interface is still closed, and
    // without TmxConnectChannel both unloading steps still run.
    struct Case {
        const char *variant;
        std::vector<std::string> lines;
    } cases[] = {
        {"missing-TmxConnectChannel",
         {"KDXLMR41: ConnectChannel() Failed to get TmxConnectChannel() address ",
          "KDXLMR41: DisconnectChannel() 6 Failed. TMX Error: Port not open.",
          "KDXLMR41: Shutdown() Unload Vekt Driver", "KDXLMR41: Shutdown() Closing Vekt Interface"}},
        {"missing-TmxDisconnectChannel",
         {"KDXLMR41: DisconnectChannel() Failed to get TmxDisconnectChannel() address ",
          "KDXLMR41: Shutdown() Unload Vekt Driver", "KDXLMR41: Shutdown() Closing Vekt Interface"}},
        {"missing-TmxComUnloadDrv",
         {"KDXLMR41: Shutdown() Failed to get TmxComUnloadDrv() address",
          "KDXLMR41: Shutdown() Closing Vekt Interface"}},
        {"missing-TmxExitInterface",
         {"KDXLMR41: Shutdown() Unload Vekt Driver", "KDXLMR41: Shutdown() Failed to get TmxExitInterface() address"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.variant);
        // Each variant gets its own context. The fixture's context stays uninitialised in this
        // test, so TearDown skips it.
        auto context = std::make_unique<DriverContext>();
        context->driverNumber = kDriver;
        const std::string directory = kdxtest::variantDir(c.variant);
        // Initialised on another thread because the variant has to be gone from the process when
        // the case ends.
        ASSERT_TRUE(onFreshThread([&] { return kdx::Initialize(*context, directory.c_str()); }));
        kdx::ChannelRecord &record = context->channels[6];
        kdx::config::setChannelDefaults(record);
        record.defined = 1;
        tvxsim::clearLog();
        const std::uint16_t connect = kdx::ConnectChannel(*context, 6, TMX_CONNECT_ON_DEMAND);
        if (std::string(c.variant) == "missing-TmxConnectChannel") {
            EXPECT_EQ(connect, kdx::kChannelFunctionMissing);
            // Marked connected by hand: the hang-up then reaches the library, which knows no
            // such handle.
            kdx::connectedFlag(record).store(1);
        } else {
            // Channel 6 keeps its default settings and connects with them. In the variant without
            // TmxDisconnectChannel it is Shutdown's own hang-up of this channel that logs the
            // missing function.
            EXPECT_EQ(connect, kdx::kChannelOk);
        }
        kdx::Shutdown(*context);
        EXPECT_EQ(logTextsOf(kDriver), c.lines);
        EXPECT_FALSE(isLoaded(directory + "/VektDll.Dll"));
    }
}

} // namespace
