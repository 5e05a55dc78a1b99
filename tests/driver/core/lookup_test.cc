// Finding a channel by its reference character, and the registry key the library search uses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "driver/core/config_loader.h"
#include "driver/core/driver_context.h"
#include "driver/core/library_loader.h"
#include "driver/core/registry_key.h"
#include "platform/path.h"
#include "platform/registry.h"
#include "tests/support/driver_test_support.h"

namespace {

using kdx::DriverContext;

// Fills in single channels of a context by hand, with no configuration read, and looks them up.
// GoogleTest builds a new fixture for each test, so no definition carries over into the next one.
class DriverCoreReferenceLookup : public ::testing::Test {
protected:
    // Sets both fields because a reference character alone does not make a channel findable.
    void define(int channel, char reference) {
        context_->channels[channel].defined = 1;
        context_->channels[channel].referenceChar = reference;
    }
    int find(char c) const { return kdx::FindChannelByReference(*context_, c); }

    std::unique_ptr<DriverContext> context_ = std::make_unique<DriverContext>();
};

TEST_F(DriverCoreReferenceLookup, TheExactCaseWinsAndTheOtherCaseIsTheFallback) {
    define(5, 'B');
    EXPECT_EQ(find('b'), 5); // no channel has 'b': the other case serves
    EXPECT_EQ(find('B'), 5);
    define(3, 'b');
    EXPECT_EQ(find('B'), 5); // a lower channel with the other case does not win
    EXPECT_EQ(find('b'), 3);
    define(1, 'B');
    EXPECT_EQ(find('B'), 1); // among exact ones the lowest
    define(7, 'c');
    define(8, 'C');
    define(2, 'C');
    // Channel 2 has a lower number but holds 'C', so the exact 'c' at 7 wins. For 'C' both 2 and 8
    // are exact, and the lower one is returned.
    EXPECT_EQ(find('c'), 7);
    EXPECT_EQ(find('C'), 2);
    define(9, '7');
    EXPECT_EQ(find('7'), 9);
    EXPECT_EQ(find('x'), -1);
}

TEST_F(DriverCoreReferenceLookup, ChannelsWithoutSectionAreNotFound) {
    context_->channels[4].referenceChar = 'q'; // reference, but not defined
    EXPECT_EQ(find('q'), -1);
    // Channel 255 is the highest that can be found; the next index is already the spare record.
    define(255, 'q');
    context_->channels[6].referenceChar = 'Q'; // the exact case, but not defined
    // The undefined exact match at 6 is passed over and does not stop the fallback to the 'q' at
    // 255.
    EXPECT_EQ(find('Q'), 255);
    // The spare record after the last channel is never a channel.
    context_->channels[256].defined = 1;
    context_->channels[256].referenceChar = 'z';
    EXPECT_EQ(find('z'), -1);
}

TEST_F(DriverCoreReferenceLookup, TheZeroCharacterNamesNoChannel) {
    define(0, '\0'); // a section whose "Ref" was empty
    // Channel 0 is defined and its character equals the one sought, so a plain comparison would
    // return 0; the lookup has to rule out the zero character itself.
    EXPECT_EQ(find('\0'), -1);
}

// Values written through registry_ are what kdx::RegistryKey and the directory search read back,
// so each test sets up the keys it needs before it opens or searches.
class DriverCoreRegistry : public ::testing::Test {
protected:
    kdxtest::TempRegistry registry_;
    std::unique_ptr<DriverContext> context_ = std::make_unique<DriverContext>();

    std::string libraryDirectory() {
        char directory[260];
        // Leaves no terminator in the buffer, so an empty result shows that the search wrote one
        // even when it found nothing.
        std::memset(directory, 'x', sizeof directory);
        kdx::FindLibraryDirectory(*context_, directory, sizeof directory);
        return directory;
    }
};

TEST_F(DriverCoreRegistry, KeyOpensThroughTheDoubledSeparatorAndReadsStrings) {
    registry_.setString("Software\\KELO-Marten\\QW7\\1.4\\Global", "AppsDir", "/opt/qw7");
    kdx::RegistryKey key(kdx::RegistryRoot::LocalMachine, "Software\\KELO-Marten\\QW7");
    // The subkey brings its own leading separator, yet must reach the key that was written with
    // single ones.
    ASSERT_EQ(key.Open("\\1.4\\Global", false), 0);
    char value[16];
    // Value names match without regard to case: "appsdir" finds "AppsDir".
    EXPECT_TRUE(key.ReadString("appsdir", value, sizeof value, nullptr));
    EXPECT_STREQ(value, "/opt/qw7");
    // Cut to the caller's capacity, terminated.
    EXPECT_TRUE(key.ReadString("AppsDir", value, 4, nullptr));
    // Capacity 4 leaves room for three characters and the terminator. The read still reports true,
    // so the return value does not tell a caller that the text was cut.
    EXPECT_STREQ(value, "/op");
    EXPECT_FALSE(key.ReadString("Missing", value, sizeof value, "fallback"));
    EXPECT_STREQ(value, "fallback");
    // A null default stands for the empty string: the buffer is still written, and false is still
    // returned.
    EXPECT_FALSE(key.ReadString("Missing", value, sizeof value, nullptr));
    EXPECT_STREQ(value, "");
    key.Close();
    EXPECT_FALSE(key.ReadString("AppsDir", value, sizeof value, "closed"));
    EXPECT_STREQ(value, "closed");
}

TEST_F(DriverCoreRegistry, MissingKeyIsCreatedOnlyWhenAsked) {
    kdx::RegistryKey key(kdx::RegistryRoot::LocalMachine, "Software\\Test");
    EXPECT_NE(key.Open("\\New\\Key", false), 0);
    EXPECT_FALSE(key.isOpen());
    // The same object can be opened again after a failed attempt; here both missing levels, New
    // and Key, are created.
    EXPECT_EQ(key.Open("\\New\\Key", true), 0);
    EXPECT_TRUE(key.isOpen());
    EXPECT_EQ(platform::registryOpenKey("Software\\Test\\New\\Key"), 0);
}

TEST_F(DriverCoreRegistry, ValuesThatDoNotFitTheReadBufferCountAsUnreadable) {
    // With its terminator, 256 characters need 257 bytes and 255 need 256, which puts the limit
    // between them. The caller's 300 bytes would hold either, so the refusal cannot come from its
    // capacity.
    registry_.setString("Software\\T", "Long", std::string(256, 'a'));
    registry_.setString("Software\\T", "Fits", std::string(255, 'b'));
    kdx::RegistryKey key(kdx::RegistryRoot::LocalMachine, "Software");
    ASSERT_EQ(key.Open("\\T", false), 0);
    char value[300];
    EXPECT_FALSE(key.ReadString("Long", value, sizeof value, "default"));
    EXPECT_STREQ(value, "default");
    EXPECT_TRUE(key.ReadString("Fits", value, sizeof value, nullptr));
    EXPECT_EQ(std::string(value), std::string(255, 'b'));
}

TEST_F(DriverCoreRegistry, NumbersAreCopiedAsRawBytes) {
    ASSERT_EQ(platform::registryWriteDword("Software\\T", "Count", 0x01020304u), 0);
    kdx::RegistryKey key(kdx::RegistryRoot::LocalMachine, "Software");
    ASSERT_EQ(key.Open("\\T", false), 0);
    unsigned char bytes[8] = {};
    EXPECT_TRUE(key.ReadString("Count", reinterpret_cast<char *>(bytes), sizeof bytes, nullptr));
    // The value is not turned into text: 0x01020304 arrives low byte first, as 04 03 02 01.
    EXPECT_EQ(bytes[0], 0x04);
    EXPECT_EQ(bytes[3], 0x01);
}

TEST_F(DriverCoreRegistry, SuiteDirectoryPrefersVersion14) {
    EXPECT_EQ(libraryDirectory(), "");
    registry_.setString("Software\\KELO-Marten\\QW7\\1.3\\Global", "AppsDir", "/qw7/1.3");
    EXPECT_EQ(libraryDirectory(), "/qw7/1.3");
    registry_.setString("Software\\KELO-Marten\\QW7\\1.4\\Global", "AppsDir", "/qw7/1.4");
    // The 1.3 entry is still there, so this shows precedence and not just the only match.
    EXPECT_EQ(libraryDirectory(), "/qw7/1.4");
}

TEST_F(DriverCoreRegistry, SuiteKeyWithoutTheValueGivesNoDirectory) {
    // 1.4 exists without "AppsDir": the search does not go on to 1.3.
    ASSERT_EQ(platform::registryCreateKey("Software\\KELO-Marten\\QW7\\1.4\\Global"), 0);
    registry_.setString("Software\\KELO-Marten\\QW7\\1.3\\Global", "AppsDir", "/qw7/1.3");
    EXPECT_EQ(libraryDirectory(), "");
}

// An empty directory gives the bare file name with no separator in front. A trailing '/' or '\' is
// not doubled, and a backslash inside the directory becomes the platform's separator too.
TEST(DriverCoreLibraryPath, OneSeparatorBetweenDirectoryAndFile) {
    struct Case {
        const char *directory;
        const char *path;
    } cases[] = {
        {"", "VektDll.Dll"},
        {"/opt/vekt", "/opt/vekt/VektDll.Dll"},
        {"/opt/vekt/", "/opt/vekt/VektDll.Dll"},
        {"/opt/vekt\\", "/opt/vekt/VektDll.Dll"},
        {".\\vekt", "./vekt/VektDll.Dll"},
    };
    for (const Case &c : cases) {
        // The expected paths are written with '/'; the loader joins with the platform's own.
        std::string expected = c.path;
        std::replace(expected.begin(), expected.end(), '/', platform::kPathSeparator);
        EXPECT_EQ(kdx::libraryPath(c.directory, "VektDll.Dll"), expected) << c.directory;
    }
}

TEST(DriverCoreLibraryVersion, SplitAndRule) {
    struct Case {
        // Packed as major * 1000000 + minor * 1000 + patch: 1003099 splits into 1, 3 and 99.
        std::int32_t packed;
        int major, minor, patch;
        bool accepted;
    } cases[] = {
        {1003099, 1, 3, 99, false}, {1003100, 1, 3, 100, true},  {1004000, 1, 4, 0, true}, {2000005, 2, 0, 5, false},
        {4000, 0, 4, 0, true},      {3002999, 3, 2, 999, false}, {0, 0, 0, 0, false},
    };
    for (const Case &c : cases) {
        const kdx::LibraryVersion v = kdx::splitVersion(c.packed);
        EXPECT_EQ(v.major, c.major) << c.packed;
        EXPECT_EQ(v.minor, c.minor) << c.packed;
        EXPECT_EQ(v.patch, c.patch) << c.packed;
        // Within 1.3 the patch decides, 99 refused and 100 accepted. The rule is no plain minimum:
        // 0.4.0 passes while 2.0.5 and 3.2.999 do not.
        EXPECT_EQ(kdx::isAcceptedVersion(v), c.accepted) << c.packed;
    }
}

} // namespace
