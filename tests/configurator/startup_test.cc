// The start-up rules without windows: settings file, file search, registry lookup and the
// library loop against the stand-in library and its variants.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include "configurator/startup.h"
#include "library_fixture.h"
#include "platform/filesystem.h"
#include "platform/environment.h"
#include "platform/registry.h"
#include "sim/plc/tmxsim.hpp"
#include "working_directory.h"

namespace {

// Checks cfg::runLibraryLoop and the smaller start-up functions with scripted answers in place of
// dialogs. A loop test queues answers and directory choices in the host, calls run() with a
// library directory, and then compares the result, the recorded messages, the settings file and
// the state of the library. One host and one library object serve a whole test, so a test that
// calls run() repeatedly clears the messages or releases the library between calls, while the
// dialog count keeps rising. The tests after the loop tests call settings, file search, registry
// lookup and the connection dialog directly, without the fixture.
class FakeHost : public cfg::StartupHost {
public:
    struct Message {
        std::string text;
        cfg::MessageIcon icon;
        cfg::MessageButtons buttons;
        int defaultAnswer;
    };
    // Records the question first, then takes the oldest queued answer. With the queue empty it
    // returns the caller's default, as a user who just presses Enter would, so a test queues
    // answers where the reply matters.
    int message(const std::string &text, cfg::MessageIcon icon, cfg::MessageButtons buttons,
                int defaultAnswer) override {
        messages.push_back(Message{text, icon, buttons, defaultAnswer});
        if (answers.empty()) return defaultAnswer;
        const int answer = answers.front();
        answers.erase(answers.begin());
        return answer;
    }
    // Counts the call before looking at the queue, so a cancelled dialog counts as well. On Cancel
    // the caller's string is left untouched; an empty string in the queue is a different case, OK
    // with nothing chosen.
    bool chooseLibraryDirectory(std::string &directory) override {
        ++dialogs;
        if (choices.empty()) return false; // Cancel
        directory = choices.front();
        choices.erase(choices.begin());
        return true;
    }
    std::vector<Message> messages;
    std::vector<int> answers;
    std::vector<std::string> choices;
    int dialogs = 0;
};

// Compared as a whole, so the space before the line break belongs to the expected text.
const char kRestart[] =
    "Please restart application. \nApplication needs to be restarted so new settings can take effect.";

class LibraryLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The registry file must be set before any test body runs, so that lookups go to this
        // temporary directory.
        platform::useRegistryFile(directory.path() + "/registry.txt");
        good = cfgtest::makeLibraryDirectory(directory.path() + "/vektdll");
        // Asked from the platform and not copied from directory.path(), so later comparisons with
        // currentDirectory() set two results of the same call side by side.
        start = platform::currentDirectory();
    }
    // An environment variable belongs to the process and outlives the fixture; left set, it would
    // point the next test at this test's directory.
    void TearDown() override { platform::unsetEnvironmentVariable(platform::kRegistryFileVariable); }

    // The string goes in as the directory to try and can come back changed to the one chosen. The
    // settings object is new on each call, as in a fresh program start, but library and host carry
    // their state over to the next call.
    cfg::StartupResult run(std::string &libraryDirectory) {
        cfg::ConfiguratorSettings settings(start);
        return cfg::runLibraryLoop(library, libraryDirectory, start, settings, host);
    }
    // Reads through a settings object of its own, so the value has to come from what run() stored
    // and not from the object used there.
    std::string storedDirectory() const { return cfg::ConfiguratorSettings(start).libraryDirectory(); }

    // Declared first and therefore destroyed last: the library object goes before the directory
    // its files were loaded from.
    cfgtest::WorkingDirectory directory;
    std::string good;
    std::string start;
    FakeHost host;
    cfg::CommunicationLibrary library;
};

} // namespace

TEST_F(LibraryLoopTest, FirstRunAsksForTheDirectoryStoresItAndLoadsAtOnce) {
    std::string libraryDirectory; // no "VEKT" yet
    host.choices = {good};
    EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ready);
    EXPECT_EQ(host.dialogs, 1);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_TRUE(library.loaded());
    // The choice has to arrive in two places, the caller's string for this run and the settings
    // file for the next one.
    EXPECT_EQ(libraryDirectory, good);
    EXPECT_EQ(storedDirectory(), good);
    EXPECT_EQ(directory.read("KeloDriverConfigurator.ini"), cfgtest::crlf({"[General]", "VEKT=" + good}));
    // Wherever loading may have moved the working directory, it has to be the start directory when
    // the loop returns, because the configuration files are looked for there.
    EXPECT_EQ(platform::currentDirectory(), start);
}

TEST_F(LibraryLoopTest, ATooOldLibraryIsRefusedAndTheNewChoiceNeedsARestart) {
    std::string libraryDirectory = cfgtest::variantDir("version-1.3.99");
    // Copied before the run, since run() takes the string by reference and the message must name
    // the refused directory, not the new choice.
    const std::string old = libraryDirectory;
    host.choices = {good};
    EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ended);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Loaded VektDll (1.3.99) from directory:\n" + old +
                                         "\nis not correct.\n\nVersion should be >= 1.3.100\n\n"
                                         "Please choose another location for VektDll.");
    EXPECT_EQ(host.messages[0].icon, cfg::MessageIcon::Information);
    EXPECT_EQ(host.messages[1].text, kRestart);
    EXPECT_EQ(host.messages[1].icon, cfg::MessageIcon::Information);
    EXPECT_EQ(storedDirectory(), good);
    EXPECT_FALSE(library.loaded()); // released before the directory was asked for
}

TEST_F(LibraryLoopTest, ALibraryThatDoesNotLoadOffersAnotherDirectory) {
    const std::string missing = directory.path() + "/nothing-here";
    std::string libraryDirectory = missing;
    // No is queued although it is also the default; the default passed with the question is
    // checked separately below.
    host.answers = {cfg::kAnswerNo};
    EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ended);
    ASSERT_EQ(host.messages.size(), 1u);
    const FakeHost::Message &asked = host.messages[0];
    // rfind with position 0 can match at the very beginning and nowhere else, so this means
    // "starts with". The error number and its text depend on the system and are not compared; the
    // search that follows picks up at the blank line after them.
    EXPECT_EQ(asked.text.rfind("Last error#", 0), 0u);
    EXPECT_NE(asked.text.find("\n\nUnable to load VektDll libs from folder:\n" + missing +
                              "\n\nProgram will be terminated.\n\nPlease check: \n - if QW7 >= 1.3 is correctly "
                              "installed,\n - check if another program isn't running with other version of vektdll\n"
                              " - check if in choosen directory there are correct vektdll files\n - set correct path "
                              "to VektDll in KeloDriverConfigurator.ini for example:\n   [General]\n   VEKT=c:\\vektdll"
                              "\n\nDo You want to specify a another directory where are these libs?"),
              std::string::npos)
        << asked.text;
    EXPECT_EQ(asked.icon, cfg::MessageIcon::Warning);
    EXPECT_EQ(asked.buttons, cfg::MessageButtons::YesNo);
    EXPECT_EQ(asked.defaultAnswer, cfg::kAnswerNo);
    // No ends the loop without opening the directory dialog.
    EXPECT_EQ(host.dialogs, 0);

    // Yes: a new directory is asked for, stored, and the program wants a restart.
    host.messages.clear();
    host.answers = {cfg::kAnswerYes};
    host.choices = {good};
    libraryDirectory = missing;
    // Ended although the new directory is good: after a failed load the choice is stored for the
    // next start and not tried in this process. Compare the first run, where no directory was set
    // and the choice is loaded at once.
    EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ended);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[1].text, kRestart);
    EXPECT_EQ(storedDirectory(), good);
}

TEST_F(LibraryLoopTest, MissingEntriesAndAFailingInitialisationEndTheProgram) {
    const struct {
        const char *variant;
        const char *message;
    } cases[] = {
        {"missing-TmxMessage", "Can't load TmxMessage()"},
        {"missing-TmxDllVersion", "Can't load TmxDllVersion()"},
        {"missing-TmxInitInterface", "Can't load TmxInitInterface()"},
    };
    // The host and the library object are shared by the cases, so each one starts with the
    // messages cleared and ends with a release.
    for (const auto &entry : cases) {
        host.messages.clear();
        std::string libraryDirectory = cfgtest::variantDir(entry.variant);
        EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ended) << entry.variant;
        // A fatal check, because the lines below index the first message.
        ASSERT_EQ(host.messages.size(), 1u) << entry.variant;
        EXPECT_EQ(host.messages[0].text, entry.message);
        EXPECT_EQ(host.messages[0].icon, cfg::MessageIcon::None);
        EXPECT_EQ(host.messages[0].buttons, cfg::MessageButtons::Ok);
        library.release();
    }
}

TEST_F(LibraryLoopTest, ALibraryThatFailsToInitialiseOffersAnotherDirectory) {
    std::string libraryDirectory = cfgtest::variantDir("init-fails");
    host.choices = {good};
    // The order is: message about the driver, directory dialog, storing the choice, restart
    // message. As with a failed load, the new directory is not loaded in this run.
    EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ended);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_EQ(host.messages[0].text, "Can't initalize driver (VektDrv.exe)");
    EXPECT_EQ(host.messages[0].buttons, cfg::MessageButtons::Ok);
    EXPECT_EQ(host.dialogs, 1);
    EXPECT_EQ(host.messages[1].text, kRestart);
    EXPECT_EQ(storedDirectory(), good);
    EXPECT_FALSE(library.loaded());

    // Cancel in the directory dialog ends the program without a further message.
    host.messages.clear();
    libraryDirectory = cfgtest::variantDir("init-fails");
    EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ended);
    EXPECT_EQ(host.messages.size(), 1u);
    // The count continues from the first round, 1 + 1. The queued choice was used up there, so
    // this second dialog finds an empty queue and returns Cancel.
    EXPECT_EQ(host.dialogs, 2);
}

TEST_F(LibraryLoopTest, TheLibraryIsInitialisedFromTheStartDirectory) {
    // The stand-in reads the plant file beside the configuration files, not the one (none
    // here) of the directory the files were loaded from.
    directory.write("TmxPlant.ini", cfgtest::crlf({"[Controller.Here]", "Port=TMX_COM", "Device=1", "Station=1"}));
    std::string libraryDirectory = good;
    ASSERT_EQ(run(libraryDirectory), cfg::StartupResult::Ready);
    // The control functions are looked up in the library the loop loaded, so this has to come
    // after a Ready result.
    const tmxsim::Control control(library.vektDll());
    ASSERT_TRUE(control.bound()) << control.missing();
    const std::vector<tmxsim::JournalEntry> inits = control.journal("TmxInitInterface");
    // Guards back() below, which is undefined on an empty vector.
    ASSERT_FALSE(inits.empty());
    // The latest entry is the one made by this run; the path in it shows that the start directory
    // was current during initialisation, not the library's own.
    EXPECT_EQ(inits.back().arguments, "plant=" + start + "/TmxPlant.ini");
    EXPECT_EQ(control.connection("Here").handles, 0) << "the controller of that file exists";
}

TEST_F(LibraryLoopTest, VersionsByTheRemainderOfTheirValue) {
    // The first number of a version does not count: 0.4.0 is accepted and 2.0.5 refused.
    const struct {
        const char *variant;
        bool accepted;
    } cases[] = {{"version-1.3.100", true}, {"version-1.4.0", true}, {"version-0.4.0", true}, {"version-2.0.5", false}};
    for (const auto &entry : cases) {
        host.messages.clear();
        host.choices.clear(); // a refused library asks again: Cancel ends
        std::string libraryDirectory = cfgtest::variantDir(entry.variant);
        // Comparing with Ready first turns the result into a bool, so one check covers accepted
        // and refused variants alike.
        EXPECT_EQ(run(libraryDirectory) == cfg::StartupResult::Ready, entry.accepted) << entry.variant;
        // An accepted library is still loaded here and has to go before the next variant is tried
        // with the same object.
        library.release();
    }
    // Comparing just the last four digits with 3100 gives these answers: 3099 is too low, 3100
    // passes, 9003100 also leaves 3100 and passes, and 1100005 leaves 0005 and is refused although
    // the whole number is larger than 1003100.
    EXPECT_FALSE(cfg::acceptedLibraryVersion(1003099));
    EXPECT_TRUE(cfg::acceptedLibraryVersion(1003100));
    EXPECT_TRUE(cfg::acceptedLibraryVersion(9003100));
    EXPECT_FALSE(cfg::acceptedLibraryVersion(1100005));
}

TEST_F(LibraryLoopTest, ADirectoryWithATrailingSeparatorLoads) {
    std::string libraryDirectory = good + "/";
    EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ready);
    EXPECT_TRUE(host.messages.empty());
}

TEST_F(LibraryLoopTest, AnEmptyChoiceIsAskedAgainAndCancelEnds) {
    std::string libraryDirectory;
    host.choices = {""}; // OK with no choice checked, then Cancel
    EXPECT_EQ(run(libraryDirectory), cfg::StartupResult::Ended);
    // The first dialog returns true with an empty string, which the loop does not try to load but
    // answers by asking again; the second finds the queue empty and cancels. Neither round shows a
    // message.
    EXPECT_EQ(host.dialogs, 2);
    EXPECT_TRUE(host.messages.empty());
    EXPECT_FALSE(library.loaded());
}

TEST_F(LibraryLoopTest, ReleaseUnloadsTheDriverThenClosesTheInterface) {
    // A reference of our own keeps the library's state readable after the release.
    platform::LibraryHandle own = platform::loadLibrary(good + "/VektDll.Dll");
    ASSERT_NE(own, nullptr);
    tmxsim::Control control(own);
    ASSERT_TRUE(control.bound()) << control.missing();
    // Cleared after binding and before the loop, so the journal holds just what run() and
    // release() call.
    control.clearJournal();
    std::string libraryDirectory = good;
    ASSERT_EQ(run(libraryDirectory), cfg::StartupResult::Ready);
    library.release();
    std::vector<std::string> calls;
    for (const tmxsim::JournalEntry &entry : control.journal()) calls.push_back(entry.function);
    // The whole list is compared, so order and number both count: the version is read before
    // initialisation, and the driver is unloaded while the interface is still open. An additional
    // journalled call would fail the test too.
    EXPECT_EQ(calls,
              (std::vector<std::string>{"TmxDllVersion", "TmxInitInterface", "TmxComUnloadDrv", "TmxExitInterface"}));
    const auto unload = control.journal("TmxComUnloadDrv");
    ASSERT_EQ(unload.size(), 1u);
    EXPECT_EQ(unload[0].arguments, "1");
    // Freed last, because the journal is read through this handle.
    platform::freeLibrary(own);
}

TEST(ConfiguratorSettingsTest, TheLibraryDirectoryKey) {
    cfgtest::WorkingDirectory directory;
    cfg::ConfiguratorSettings settings(directory.path());
    EXPECT_EQ(settings.libraryDirectory(), "");
    settings.setLibraryDirectory("/opt/vekt dll");
    EXPECT_EQ(directory.read("KeloDriverConfigurator.ini"), cfgtest::crlf({"[General]", "VEKT=/opt/vekt dll"}));
    // Replaces the file behind the settings object, with lower-case names and bare line feeds. The
    // same object must find the new value, so it may not hold on to the earlier one, and section
    // and key have to match regardless of case. write() also flushes the profile cache.
    directory.write("KeloDriverConfigurator.ini", "[general]\nvekt=/from/elsewhere\n");
    EXPECT_EQ(settings.libraryDirectory(), "/from/elsewhere");
}

TEST(ConfigurationFileSearch, TheLowestNumberWithAFileWins) {
    cfgtest::WorkingDirectory directory;
    EXPECT_EQ(cfg::findConfigurationFile(), std::nullopt);
    EXPECT_EQ(cfg::windowTitle(std::nullopt), "Kelo-Marten driver configurator [UNDEFINED]");
    // Number 7 is written before number 3, so the result cannot come from the order in which the
    // files were made.
    directory.write("KDXLMR07.INT", "");
    directory.write("KDXLMR03.INT", "[General]\r\n");
    directory.write("KDXLMR33.INT", "");
    EXPECT_EQ(cfg::findConfigurationFile(), 3);
    // The number is padded to two digits in the file name: 3 becomes KDXLMR03.INT.
    EXPECT_EQ(cfg::windowTitle(3), "Kelo-Marten driver configurator [KDXLMR03.INT]");
}

TEST(SuiteRegistry, InstalledVersionsAndTheirLimits) {
    cfgtest::WorkingDirectory directory;
    const std::string file = directory.path() + "/registry.txt";
    platform::useRegistryFile(file);
    EXPECT_EQ(cfg::suiteDirectory("1.3"), "");
    platform::registryWriteString("Software\\KELO-Marten\\QW7\\1.3\\Global", "AppsDir", "/opt/qw7-13");
    // One character over the limit gives an empty result, not a shortened path; the same value
    // rewritten with 255 characters below comes back whole.
    platform::registryWriteString("Software\\KELO-Marten\\QW7\\1.4\\Global", "AppsDir", std::string(256, 'x'));
    platform::registryWriteString("Software\\KELO-Marten\\QW7\\1.5\\Global", "Other", "/opt/qw7-15");
    EXPECT_EQ(cfg::suiteDirectory("1.3"), "/opt/qw7-13");
    EXPECT_EQ(cfg::suiteDirectory("1.4"), ""); // longer than 255 characters
    EXPECT_EQ(cfg::suiteDirectory("1.5"), ""); // no "AppsDir"
    platform::registryWriteString("Software\\KELO-Marten\\QW7\\1.4\\Global", "AppsDir", std::string(255, 'x'));
    EXPECT_EQ(cfg::suiteDirectory("1.4"), std::string(255, 'x'));
    // There is no fixture here to take the variable back.
    platform::unsetEnvironmentVariable(platform::kRegistryFileVariable);
}

TEST(ConnectionDialogLibrary, DeclinesInAProcessWithoutADisplay) {
    // This program has no application object and, here, no display: the library must answer
    // "not accepted" instead of taking the process down.
    for (const char *variable : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
        // Has to happen before the dialog is called, since a Qt application picks its display from
        // these variables.
        platform::unsetEnvironmentVariable(variable);
    }
    platform::LibraryHandle usr = platform::loadLibrary(cfgtest::variantDir("configurator-dialog") + "/VektUsr.Dll");
    ASSERT_NE(usr, nullptr) << platform::lastLoadError();
    const auto dialog = platform::findFunction<TmxConnectionDialogFunction>(usr, "TmxConnectionDialog");
    ASSERT_NE(dialog, nullptr);
    TmxChannelSetup setup;
    // A pattern other than zero, so that a dialog which clears or fills in the structure before
    // declining is noticed by the memcmp below.
    std::memset(&setup, 0x5A, sizeof setup);
    const TmxChannelSetup before = setup;
    EXPECT_EQ(dialog(nullptr, &setup), 0);
    // A null setup must be answered with 0 as well.
    EXPECT_EQ(dialog(nullptr, nullptr), 0);
    EXPECT_EQ(std::memcmp(&setup, &before, sizeof setup), 0);
    platform::freeLibrary(usr);
}
