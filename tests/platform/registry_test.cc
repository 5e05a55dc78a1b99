/*
 * Exercises the registry calls through two fixtures of the same name, one chosen at compile time.
 * Off Windows, the calls work on a text file named by an environment variable, so tests can supply
 * raw text, read values, and compare the file after writes. On Windows, useRegistryFile selects a
 * key tree in the system's registry, so those tests check results through the calls alone. In both
 * forms SetUp redirects the calls before the test body runs and TearDown undoes it, because the
 * redirection is process-wide state that would otherwise reach later tests.
 */
#include "platform/registry.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "temp_dir.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

using platform_test::readFile;
using platform_test::TempDir;
using platform_test::writeFile;

// Carries no root key name, yet it also finds a key listed under HKEY_LOCAL_MACHINE, as
// ValueFormsAndEscapes shows.
constexpr const char *kGlobal = "Software\\KELO-Marten\\QW7\\1.4\\Global";

#if !defined(_WIN32)
// The registry as a text file (POSIX).

class PlatformRegistryTest : public ::testing::Test {
protected:
    // Names the file without creating it; the tests for a missing file and for the first write
    // depend on that.
    void SetUp() override {
        path_ = dir_.file("etc/kdx/registry.txt");
        ::setenv("KDX_REGISTRY_FILE", path_.c_str(), 1);
    }
    void TearDown() override { ::unsetenv("KDX_REGISTRY_FILE"); }
    // The directories must be made first, since SetUp leaves even the parent of path_ uncreated.
    void registry(const std::string &content) {
        std::filesystem::create_directories(dir_.file("etc/kdx"));
        writeFile(path_, content);
    }
    // The marker keeps a missing value distinct from one that holds empty text.
    std::string text(const std::string &key, const std::string &name) {
        const auto value = platform::registryReadValue(key, name);
        return value ? value->text() : "<absent>";
    }
    TempDir dir_;
    std::string path_;
};

TEST_F(PlatformRegistryTest, LocationComesFromTheEnvironment) {
    EXPECT_EQ(platform::registryFilePath(), path_);
    ::unsetenv("KDX_REGISTRY_FILE");
    // An unset variable and an empty one both give the default path. The answer changes within one
    // process, so the location must be looked up anew on each call, not cached.
    EXPECT_EQ(platform::registryFilePath(), "/etc/kdx/registry.txt");
    ::setenv("KDX_REGISTRY_FILE", "", 1);
    EXPECT_EQ(platform::registryFilePath(), "/etc/kdx/registry.txt");
}

TEST_F(PlatformRegistryTest, MissingFileIsAnEmptyRegistry) {
    // 2 reports a key that isn't there, the same number as Windows' ERROR_FILE_NOT_FOUND. A
    // missing file gives this ordinary result, not an error of its own.
    EXPECT_EQ(platform::registryOpenKey(kGlobal), 2);
    EXPECT_FALSE(platform::registryReadValue(kGlobal, "AppsDir").has_value());
}

TEST_F(PlatformRegistryTest, KeyPathsCollapseDoubledBackslashesAndIgnoreCase) {
    // After C++ unescaping, the header has a doubled backslash after Software and single ones
    // elsewhere. The value text still holds two, which its own escaping reduces to C:\QW7.
    registry("[Software\\\\KELO-Marten\\QW7\\1.4\\Global]\n\"AppsDir\"=\"C:\\\\QW7\"\n");
    for (const char *spelling :
         {"Software\\KELO-Marten\\QW7\\1.4\\Global", "Software\\\\KELO-Marten\\\\QW7\\\\1.4\\\\Global",
          "software\\kelo-marten\\qw7\\1.4\\GLOBAL\\", "\\Software\\KELO-Marten\\QW7\\1.4\\Global"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(platform::registryOpenKey(spelling), 0);
        EXPECT_EQ(text(spelling, "appsdir"), "C:\\QW7");
    }
    // Keys above a listed key exist; siblings and partial names do not.
    EXPECT_EQ(platform::registryOpenKey("Software\\KELO-Marten\\QW7"), 0);
    EXPECT_EQ(platform::registryOpenKey("Software\\KELO-Marten\\QW7\\1.3\\Global"), 2);
    // This is a prefix of the listed path as text, but its last part is not a whole key name, so
    // matching has to go part by part.
    EXPECT_EQ(platform::registryOpenKey("Software\\KELO-Mar"), 2);
    EXPECT_EQ(platform::normalizeRegistryPath("\\\\a\\\\\\b\\"), "a\\b");
}

TEST_F(PlatformRegistryTest, ValueFormsAndEscapes) {
    // Mixes what an exported file may contain: a banner line, CRLF endings, a comment, a root key
    // name, and a hex value whose trailing backslash continues it on the next line.
    registry("Windows Registry Editor Version 5.00\r\n"
             "; comment\r\n"
             "[HKEY_LOCAL_MACHINE\\Software\\KELO-Marten\\QW7\\1.4\\Global]\r\n"
             "\"AppsDir\"=\"C:\\\\Program Files\\\\QW7\"\r\n"
             "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
             "\"Count\"=dword:0000002a\r\n"
             "\"Blob\"=hex:01,ff,\\\r\n"
             "  10\r\n"
             "@=\"unnamed\"\r\n"
             "\"appsdir\"=\"second listing\"\r\n"
             "\"Broken\"=dword:xyz\r\n");
    // The same name is listed again later as "appsdir"; the first listing wins.
    EXPECT_EQ(text(kGlobal, "AppsDir"), "C:\\Program Files\\QW7");
    EXPECT_EQ(text(kGlobal, "Quoted"), "say \"hi\"");
    // An empty name asks for the key's unnamed value, written as @ in the file.
    EXPECT_EQ(text(kGlobal, ""), "unnamed");
    const auto count = platform::registryReadValue(kGlobal, "COUNT");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->type, platform::RegistryType::Dword);
    // Number data is held as bytes, lowest first, so 0x0000002a becomes 2a 00 00 00.
    EXPECT_EQ(count->data, (std::vector<std::uint8_t>{0x2a, 0, 0, 0}));
    const auto blob = platform::registryReadValue(kGlobal, "Blob");
    ASSERT_TRUE(blob.has_value());
    EXPECT_EQ(blob->type, platform::RegistryType::Binary);
    EXPECT_EQ(blob->data, (std::vector<std::uint8_t>{0x01, 0xff, 0x10}));
    // A malformed number reads as absent rather than as zero, and the other values of the key stay
    // readable.
    EXPECT_FALSE(platform::registryReadValue(kGlobal, "Broken").has_value());
    EXPECT_FALSE(platform::registryReadValue(kGlobal, "Missing").has_value());
}

TEST_F(PlatformRegistryTest, WritesCreateTheFileAndReadBack) {
    // Neither the file nor its directories exist yet, so the first write has to make both.
    ASSERT_EQ(platform::registryWriteString(kGlobal, "AppsDir", "C:\\Program Files\\\"QW7\""), 0);
    ASSERT_EQ(platform::registryWriteDword(kGlobal, "Count", 0xdeadbeef), 0);
    // Backslashes and quotes are each escaped, so \" in the value becomes \\\" in the file. The
    // second write joins the existing section instead of repeating its header.
    EXPECT_EQ(readFile(path_), "[Software\\KELO-Marten\\QW7\\1.4\\Global]\n"
                               "\"AppsDir\"=\"C:\\\\Program Files\\\\\\\"QW7\\\"\"\n"
                               "\"Count\"=dword:deadbeef\n");
    EXPECT_EQ(text(kGlobal, "appsdir"), "C:\\Program Files\\\"QW7\"");
    const auto count = platform::registryReadValue(kGlobal, "Count");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->data, (std::vector<std::uint8_t>{0xef, 0xbe, 0xad, 0xde}));
    EXPECT_EQ(platform::registryCreateKey("Software\\KELO-Marten\\QW7\\1.3\\Global"), 0);
    EXPECT_EQ(platform::registryOpenKey("Software\\KELO-Marten\\QW7\\1.3\\Global"), 0);
    // Creating a key that exists (also only implied by one below it) writes nothing.
    const std::string before = readFile(path_);
    EXPECT_EQ(platform::registryCreateKey("software\\kelo-marten"), 0);
    EXPECT_EQ(readFile(path_), before);
}

TEST_F(PlatformRegistryTest, WriteReplacesInPlaceAndKeepsOtherLines) {
    // Blob spans two lines here, so replacing it must also remove the continuation line; a
    // leftover "  02" would corrupt the section.
    registry("; machine settings\n"
             "[Software\\A]\n"
             "\"Blob\"=hex:01,\\\n"
             "  02\n"
             "\"Keep\"=\"yes\"\n"
             "\n"
             "; next key\n"
             "[Software\\B]\n"
             "\"X\"=dword:00000001\n");
    // Changes the type as well as the data, while the file keeps its own spelling of the key and
    // value names.
    ASSERT_EQ(platform::registryWriteString("software\\a", "blob", "text now"), 0);
    // A new value goes after the section's last value and before the blank line, so the comment
    // stays attached to the next key.
    ASSERT_EQ(platform::registryWriteDword("Software\\A", "New", 7), 0);
    EXPECT_EQ(readFile(path_), "; machine settings\n"
                               "[Software\\A]\n"
                               "\"Blob\"=\"text now\"\n"
                               "\"Keep\"=\"yes\"\n"
                               "\"New\"=dword:00000007\n"
                               "\n"
                               "; next key\n"
                               "[Software\\B]\n"
                               "\"X\"=dword:00000001\n");
}

TEST_F(PlatformRegistryTest, WriteFailures) {
    // A value takes one line of the file, so text with a line break is refused with 87, before
    // anything is created.
    EXPECT_EQ(platform::registryWriteString(kGlobal, "AppsDir", "two\nlines"), 87);
    EXPECT_FALSE(std::filesystem::exists(path_));
    // The file's directory cannot be made: a regular file stands in its way.
    writeFile(dir_.file("blocker"), "");
    ::setenv("KDX_REGISTRY_FILE", dir_.file("blocker/registry.txt").c_str(), 1);
    EXPECT_EQ(platform::registryCreateKey(kGlobal), 5);
    EXPECT_EQ(platform::registryWriteDword(kGlobal, "Count", 1), 5);
}

#else
// The system's registry, pointed at a key tree of the test's own (Windows).
class PlatformRegistryTest : public ::testing::Test {
protected:
    // A failed assertion here skips the test body, so no test writes to the machine's own
    // registry.
    void SetUp() override {
        name_ = dir_.file("registry.txt");
        ASSERT_TRUE(platform::useRegistryFile(name_));
    }
    void TearDown() override {
        std::string tree = name_; // the tree's key name: the file's name with '\\' as '/'
        // A backslash separates keys, so a name containing them would become nested keys. With
        // '/', C:\t\registry.txt becomes the single key name C:/t/registry.txt.
        for (char &c : tree) {
            if (c == '\\') c = '/';
        }
        ::RegDeleteTreeA(HKEY_CURRENT_USER, ("Software\\KdxRegistryFiles\\" + tree).c_str());
        platform::useRegistryFile("");
    }
    std::string text(const std::string &key, const std::string &name) {
        const auto value = platform::registryReadValue(key, name);
        return value ? value->text() : "<absent>";
    }
    TempDir dir_;
    std::string name_;
};

TEST_F(PlatformRegistryTest, LocationComesFromTheEnvironment) {
    EXPECT_EQ(platform::registryFilePath(), name_);
    platform::useRegistryFile("");
    EXPECT_EQ(platform::registryFilePath(), ""); // the machine's own
}

TEST_F(PlatformRegistryTest, WritesReadBackWithTheirTypes) {
    // Nothing has been written under this name yet, so the key is absent until the first write
    // below creates it.
    EXPECT_EQ(platform::registryOpenKey(kGlobal), 2);
    EXPECT_FALSE(platform::registryReadValue(kGlobal, "AppsDir").has_value());
    ASSERT_EQ(platform::registryWriteString(kGlobal, "AppsDir", "C:\\Program Files\\\"QW7\""), 0);
    ASSERT_EQ(platform::registryWriteDword(kGlobal, "Count", 0xdeadbeef), 0);
    for (const char *spelling :
         {"Software\\KELO-Marten\\QW7\\1.4\\Global", "Software\\\\KELO-Marten\\\\QW7\\\\1.4\\\\Global",
          "software\\kelo-marten\\qw7\\1.4\\GLOBAL\\", "\\Software\\KELO-Marten\\QW7\\1.4\\Global"}) {
        SCOPED_TRACE(spelling);
        EXPECT_EQ(platform::registryOpenKey(spelling), 0);
        EXPECT_EQ(text(spelling, "appsdir"), "C:\\Program Files\\\"QW7\"");
    }
    const auto count = platform::registryReadValue(kGlobal, "COUNT");
    ASSERT_TRUE(count.has_value());
    EXPECT_EQ(count->type, platform::RegistryType::Dword);
    EXPECT_EQ(count->data, (std::vector<std::uint8_t>{0xef, 0xbe, 0xad, 0xde}));
    const auto apps = platform::registryReadValue(kGlobal, "AppsDir");
    ASSERT_TRUE(apps.has_value());
    EXPECT_EQ(apps->type, platform::RegistryType::String);
    // The stored size must equal the 22 characters of the text, without the null that Windows
    // strings commonly carry in the registry.
    EXPECT_EQ(apps->data.size(), std::string("C:\\Program Files\\\"QW7\"").size()); // no terminator
    // Keys above a written key exist; siblings do not.
    EXPECT_EQ(platform::registryOpenKey("Software\\KELO-Marten\\QW7"), 0);
    EXPECT_EQ(platform::registryOpenKey("Software\\KELO-Marten\\QW7\\1.3\\Global"), 2);
    EXPECT_EQ(platform::registryCreateKey("Software\\KELO-Marten\\QW7\\1.3\\Global"), 0);
    EXPECT_EQ(platform::registryOpenKey("Software\\KELO-Marten\\QW7\\1.3\\Global"), 0);
}

TEST_F(PlatformRegistryTest, EachNameHasATreeOfItsOwn) {
    ASSERT_EQ(platform::registryWriteString(kGlobal, "AppsDir", "first"), 0);
    const std::string other = dir_.file("other.txt");
    ASSERT_TRUE(platform::useRegistryFile(other));
    // The key written under the first name must not show through here; switching back then proves
    // that the first tree kept its value.
    EXPECT_EQ(platform::registryOpenKey(kGlobal), 2);
    ASSERT_TRUE(platform::useRegistryFile(name_));
    EXPECT_EQ(text(kGlobal, "AppsDir"), "first");
}

TEST_F(PlatformRegistryTest, LineBreaksAreRefusedAsInTheFileForm) {
    EXPECT_EQ(platform::registryWriteString(kGlobal, "AppsDir", "two\nlines"), 87);
    // Value names are held to the same rule as value text.
    EXPECT_EQ(platform::registryWriteDword(kGlobal, "two\nlines", 1), 87);
    // Both refusals come before the key is created, so it still doesn't exist.
    EXPECT_EQ(platform::registryOpenKey(kGlobal), 2);
}
#endif

} // namespace
