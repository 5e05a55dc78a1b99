// Where a cold start takes the communication library from, and which libraries it accepts.
// Each case loads its library once and lets it go again by the end of the case (variants are
// other files of the same name).
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/filesystem.h"
#include "platform/library.h"

#include "tests/support/plugin_fixture.h"

namespace kdxtest {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;
using ::testing::Not;

// The two keys whose AppsDir value can name the library directory when the file names none. The
// start looks at the 1.4 key before the 1.3 key.
constexpr const char *kSuite14 = "Software\\KELO-Marten\\QW7\\1.4\\Global";
constexpr const char *kSuite13 = "Software\\KELO-Marten\\QW7\\1.3\\Global";

bool isLoaded(const std::string &path) { return platform::isLibraryLoaded(path); }

// Adds to the plug-in fixture a start from a given "General" section and a look at the version
// that was really loaded. The variants report different versions, so the version in the log tells
// which directory won.
class DriverCoreLibrarySelection : public PluginTest {
protected:
    // Cold-starts (comOn 2) on a file whose "General" section is `general`.
    std::int32_t start(HostDriver &host, const std::string &general) {
        // `general` has to end with a line break when it holds an entry, or the channel header
        // would be glued to its last line.
        workDir_.writeConfiguration(host.number(), "[General]\n" + general + "[Ch001]\nComment=x\n");
        return host.coldStart(2);
    }
    // The version the library reported, as the driver printed it.
    std::string reportedVersion(std::uint32_t number) {
        // Searched anywhere in the line, since the driver's prefix stands before it: "KDXLMR50:
        // Initialize() VektDll Version is: 0.4.000" gives "0.4.000".
        const std::string prefix = "Initialize() VektDll Version is: ";
        for (const std::string &line : logTextsOf(number)) {
            const auto at = line.find(prefix);
            if (at != std::string::npos) return line.substr(at + prefix.size());
        }
        // A text that equals no version, so a start that never got as far as the version fails the
        // comparison with a readable value.
        return "(none)";
    }
};

TEST_F(DriverCoreLibrarySelection, TheFilesDirectoryWinsOverTheRegistry) {
    // The registry names an acceptable library too, so the start succeeds either way and only the
    // reported version, 0.4.000 and not 1.4.000, shows that the file won.
    registry_.setString(kSuite14, "AppsDir", variantDir("version-1.4.0"));
    HostDriver &host = driver(50);
    ASSERT_EQ(start(host, "VEKT=" + variantDir("version-0.4.0") + "\n"), 0);
    EXPECT_EQ(reportedVersion(50), "0.4.000");
    EXPECT_THAT(logTextsOf(50),
                Contains("KDXLMR50: Driver will use VektDll libraries from " + variantDir("version-0.4.0")));
    // No line about QW7 at all: with a directory in the file the registry search leaves no trace
    // in the log.
    EXPECT_THAT(logMatching(50, "QW7"), ::testing::IsEmpty());
    EXPECT_STREQ(host.context()->libraryDirectory, variantDir("version-0.4.0").c_str());
    ASSERT_EQ(host.end(), 0);
    EXPECT_FALSE(isLoaded(variantDir("version-0.4.0") + "/VektDll.Dll"));
}

TEST_F(DriverCoreLibrarySelection, RegistryVersion14ComesBefore13) {
    // Both keys lead to a library that would be accepted, so the order of the search alone decides
    // between 1.3.100 and 1.4.000.
    registry_.setString(kSuite13, "AppsDir", variantDir("version-1.3.100"));
    registry_.setString(kSuite14, "AppsDir", variantDir("version-1.4.0"));
    HostDriver &host = driver(51);
    ASSERT_EQ(start(host, ""), 0);
    EXPECT_EQ(reportedVersion(51), "1.4.000");
    EXPECT_THAT(logTextsOf(51), IsSupersetOf(std::vector<std::string>{
                                    "KDXLMR51: QW7 >= 1.3.100 found in " + variantDir("version-1.4.0"),
                                    "KDXLMR51: Using VektDll libraries from that directory"}));
}

TEST_F(DriverCoreLibrarySelection, RegistryVersion13WhenAlone) {
    registry_.setString(kSuite13, "AppsDir", variantDir("version-1.3.100"));
    HostDriver &host = driver(52);
    // The entry is passed over and the search goes on in the registry, where the 1.4 key is not
    // set and the 1.3 key supplies the directory.
    ASSERT_EQ(start(host, "VEKT=FAIL\n"), 0); // "FAIL" is no directory
    EXPECT_EQ(reportedVersion(52), "1.3.100");
    EXPECT_STREQ(host.context()->libraryDirectory, variantDir("version-1.3.100").c_str());
}

TEST_F(DriverCoreLibrarySelection, WithoutDirectoryTheSystemSearchFindsTheLibraryBesideThePlugin) {
    HostDriver &host = driver(53);
    ASSERT_EQ(start(host, "VEKT=\n"), 0); // empty counts as none
    EXPECT_THAT(logTextsOf(53), IsSupersetOf(std::vector<std::string>{"KDXLMR53: QW7 >= 1.3.100 not found",
                                                                      "KDXLMR53: Using default VektDll directory"}));
    // The context keeps an empty string when no directory was chosen, and the pair is then loaded
    // by bare name.
    EXPECT_EQ(host.context()->libraryDirectory[0], '\0');
    // The same library the tests control: it was initialised by this start.
    EXPECT_TRUE(controllers().initialised());
    EXPECT_EQ(controllers().journal("TmxInitInterface").size(), 1u);
}

TEST_F(DriverCoreLibrarySelection, DirectoryEndingInASeparatorGetsNoSecondOne) {
    for (const char *separator : {"/", "\\"}) {
        SCOPED_TRACE(separator);
        // Both passes use the same library and the same journal, so it is emptied for the count
        // below to cover one start.
        controllers().clearJournal();
        // A driver number for each separator keeps the log lines of the two passes apart.
        HostDriver &host = driver(std::string(separator) == "/" ? 54 : 55);
        ASSERT_EQ(start(host, "VEKT=" + binDir() + separator + "\n"), 0);
        EXPECT_EQ(controllers().journal("TmxInitInterface").size(), 1u);
        // The directory is logged as it was given, with its one separator at the end.
        EXPECT_THAT(logTextsOf(host.number()),
                    Contains(host.prefix() + "Driver will use VektDll libraries from " + binDir() + separator));
        // Ended inside the loop, so that the next pass loads and initialises the library again.
        ASSERT_EQ(host.end(), 0);
    }
}

TEST_F(DriverCoreLibrarySelection, CurrentDirectoryIsTheCallersAgain) {
    const std::string before = platform::currentDirectory();
    HostDriver &accepted = driver(56);
    ASSERT_EQ(start(accepted, "VEKT=" + variantDir("version-1.4.0") + "\n"), 0);
    EXPECT_EQ(platform::currentDirectory(), before);
    // The refused start leaves Initialize on its failure path, which has to restore the directory
    // just as the successful one does.
    HostDriver &refused = driver(57);
    ASSERT_EQ(start(refused, "VEKT=" + variantDir("version-2.0.5") + "\n"), 1);
    EXPECT_EQ(platform::currentDirectory(), before);
}

// `printed` is the version as the log shows it, with the patch filled up to three digits:
// version-1.3.99 is printed as 1.3.099.
struct VersionCase {
    const char *variant;
    const char *printed;
    bool accepted;
};

class DriverCoreLibraryVersions : public DriverCoreLibrarySelection,
                                  public ::testing::WithParamInterface<VersionCase> {};

TEST_P(DriverCoreLibraryVersions, MinorThreeNeedsPatch100AndTheMajorIsNotExamined) {
    const VersionCase &c = GetParam();
    HostDriver &host = driver(60);
    const std::string directory = variantDir(c.variant);
    EXPECT_EQ(start(host, "VEKT=" + directory + "\n"), c.accepted ? 0 : 1);
    // Holds for refused libraries as well: the version is logged before it is judged.
    EXPECT_EQ(reportedVersion(60), c.printed);
    if (c.accepted) {
        EXPECT_EQ(host.object().started, 1);
        EXPECT_THAT(logMatching(60, "not correct"), ::testing::IsEmpty());
    } else {
        const auto lines = logTextsOf(60);
        // Stops the test when there are fewer than two lines, as end() - 2 below would otherwise
        // point before the first.
        ASSERT_GE(lines.size(), 2u);
        EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
                    ElementsAre("KDXLMR60: Initialize() VektDll Version is not correct; should be >= 1.3.100",
                                "KDXLMR60: ColdStart() Failed to load Kelo-Marten VektDll Libraries!"));
        // All of this holds before end() is called: the failed start itself has dropped the
        // context and unloaded the library.
        EXPECT_EQ(host.context(), nullptr);
        EXPECT_EQ(host.object().started, 0);
        EXPECT_FALSE(isLoaded(directory + "/VektDll.Dll"));
    }
    // end() answers 0 after a refused start too, so a host may call it without remembering how the
    // start went.
    ASSERT_EQ(host.end(), 0);
    EXPECT_FALSE(isLoaded(directory + "/VektDll.Dll"));
}

// The cases sit around the limit: minor 3 is refused with patch 99 and accepted with patch 100,
// and minor 4 is accepted with patch 0. 2.0.5 is refused for its minor 0 although its major is
// higher, and 0.4.0 is accepted although its major is lower.
INSTANTIATE_TEST_SUITE_P(Variants, DriverCoreLibraryVersions,
                         ::testing::Values(VersionCase{"version-1.3.99", "1.3.099", false},
                                           VersionCase{"version-1.3.100", "1.3.100", true},
                                           VersionCase{"version-1.4.0", "1.4.000", true},
                                           VersionCase{"version-2.0.5", "2.0.005", false},
                                           VersionCase{"version-0.4.0", "0.4.000", true}),
                         [](const auto &info) {
                             // GoogleTest takes only letters, digits and underscores in the name
                             // of a parameter, so version-1.3.99 becomes version_1_3_99.
                             std::string name = info.param.variant;
                             for (char &c : name)
                                 if (c == '.' || c == '-') c = '_';
                             return name;
                         });

// One way for Initialize to fail. `line` is what the failing step logs, expected just before the
// closing line of ColdStart.
struct FailureCase {
    const char *variant; // a directory under variants/, or "" for a directory of the test's own
    const char *line;
};

class DriverCoreInitializeFailures : public DriverCoreLibrarySelection,
                                     public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DriverCoreInitializeFailures, EachStepNamesItsFailureAndTheStartReleasesEverything) {
    const FailureCase &c = GetParam();
    std::string directory;
    // Two cases need no built variant. An empty directory fails at the first library, and one that
    // holds a copy of VektDll.Dll alone gets past that and fails at the second.
    if (std::string(c.variant) == "empty") {
        directory = workDir_.makeDirectory("empty");
    } else if (std::string(c.variant) == "no-VektUsr") {
        directory = workDir_.makeDirectory("no-usr");
        std::filesystem::copy_file(binDir() + "/VektDll.Dll", directory + "/VektDll.Dll");
    } else {
        directory = variantDir(c.variant);
    }
    HostDriver &host = driver(61);
    EXPECT_EQ(start(host, "VEKT=" + directory + "\n"), 1);
    const auto lines = logTextsOf(61);
    ASSERT_GE(lines.size(), 2u);
    EXPECT_THAT(std::vector<std::string>(lines.end() - 2, lines.end()),
                ElementsAre(c.line, "KDXLMR61: ColdStart() Failed to load Kelo-Marten VektDll Libraries!"));
    EXPECT_EQ(host.context(), nullptr);
    // For a variant that is really unmapped the lookup gives null and the block is skipped.
    if (platform::LibraryHandle still = platform::findLoadedLibrary(directory + "/VektDll.Dll")) {
        // Released, but kept mapped by glibc: its initialisation ran the platform's loader,
        // whose per-thread state held it on the thread that released it. Its interface was
        // closed again before the release.
        const tmxsim::Control variant(still);
        EXPECT_EQ(std::string(c.variant), "missing-TmxDrvVersion");
        EXPECT_FALSE(variant.initialised());
        EXPECT_EQ(variant.journal("TmxExitInterface").size(), 1u);
        // Gives back the reference that the lookup above took.
        platform::freeLibrary(still);
    }
    EXPECT_FALSE(isLoaded(directory + "/VektUsr.Dll"));
    // No client was registered: the kernel is asked for one after the library has been loaded.
    EXPECT_EQ(tvxsim::findClient(host.clientName()), std::nullopt);

    tvxsim::clearLog();
    EXPECT_EQ(host.end(), 0);
    // No Shutdown lines between the two, because the failed start left end() nothing to release.
    EXPECT_THAT(logTexts(), ElementsAre("KDXLMR61: Calling EndKdx()", "KDXLMR61: EndKdx() comleted successfully"));
}

// Listed in the order in which Initialize takes its steps. TmxDrvVersion is fetched after
// TmxInitInterface has run, so that case has an interface to close again before the library is
// released.
INSTANTIATE_TEST_SUITE_P(
    Steps, DriverCoreInitializeFailures,
    ::testing::Values(
        FailureCase{"empty", "KDXLMR61: Initialize() Failed to load VektDll.dll"},
        FailureCase{"no-VektUsr", "KDXLMR61: Initialize() Failed to load VektUsr.dll"},
        FailureCase{"missing-TmxMessage", "KDXLMR61: Initialize() Failed to get TmxMessage() address "},
        FailureCase{"missing-TmxDllVersion", "KDXLMR61: Initialize() Failed to get TmxDllVersion() address "},
        FailureCase{"missing-TmxInitInterface", "KDXLMR61: Initialize() Failed to get TmxInitInterface() address "},
        FailureCase{"init-fails", "KDXLMR61: Initialize() TmxInitInterface() Failed"},
        FailureCase{"missing-TmxDrvVersion", "KDXLMR61: Initialize() Failed to get TmxDrvVersion() address "}),
    [](const auto &info) {
        std::string name = info.param.variant;
        for (char &c : name)
            if (c == '-') c = '_';
        return name;
    });

} // namespace
} // namespace kdxtest
