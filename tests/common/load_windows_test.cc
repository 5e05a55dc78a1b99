// VektCom.Dll's load on Windows: DllMain at process attach decides it through the single-load
// guard. One process holds the copies here (each copy is a module of its own with a guard of
// its own), so the machine-wide block is met as by separate processes. The program has a block
// name of its own and links no copy itself; its boxes go to stderr (VEKTCOM_MESSAGE_BOXES).
// One scenario, one test: cases of this program running side by side would share the block.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/filesystem.h"
#include "platform/library.h"
#include "tests/support/bin_dir.h"

namespace fs = std::filesystem;

namespace {

class WindowsLoad : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string directory = platform::createUniqueDirectory("vektcom-load-");
        ASSERT_FALSE(directory.empty());
        root_ = fs::path(directory);
        const fs::path original = fs::path(kdxtest::binDir()) / "VektCom.Dll";
        ASSERT_TRUE(fs::exists(original)) << original;
        for (const char *dir : {"Copy", "Other"}) {
            fs::create_directory(root_ / dir);
            fs::copy_file(original, root_ / dir / "VektCom.Dll");
        }
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // The path as the system reports a loaded module's file name.
    std::string copy(const char *dir) const { return (root_ / dir / "VektCom.Dll").make_preferred().string(); }

    // Loads a copy, capturing what its load wrote to stderr.
    platform::LibraryHandle load(const std::string &path, std::string &errors) {
        ::testing::internal::CaptureStderr();
        platform::LibraryHandle library = platform::loadLibrary(path);
        errors = ::testing::internal::GetCapturedStderr();
        return library;
    }

    fs::path root_;
};

std::string refusalText(const std::string &loaded, const std::string &loading) {
    return "VektCom\nTry to load another VektCom.Dll\nLoaded is :\n" + loaded + "\nLoading    :\n" + loading + "\n";
}

TEST_F(WindowsLoad, AnotherCopyIsRefusedUntilTheFirstIsUnloaded) {
    std::string errors;
    platform::LibraryHandle first = load(copy("Copy"), errors);
    ASSERT_NE(first, nullptr) << platform::lastLoadError();
    EXPECT_EQ(errors, "");
    // The load set the shared last tick: the first call measures from it, a moment ago.
    using FromLastCall = std::uint32_t (*)(std::uint32_t *);
    auto fromLastCall = platform::findFunction<FromLastCall>(first, "ComGetTickCountFromLastCall");
    ASSERT_NE(fromLastCall, nullptr);
    EXPECT_LT(fromLastCall(nullptr), 5000u);

    EXPECT_EQ(load(copy("Other"), errors), nullptr);
    EXPECT_EQ(errors, refusalText(copy("Copy"), copy("Other")));
    // DllMain said no (the system's ERROR_DLL_INIT_FAILED), which the loader tells apart.
    EXPECT_EQ(platform::lastLoadError(), "library refused to load: " + copy("Other"));

    // The first copy's block goes with its last handle: then the other copy is the first.
    ASSERT_TRUE(platform::freeLibrary(first));
    platform::LibraryHandle other = load(copy("Other"), errors);
    ASSERT_NE(other, nullptr) << platform::lastLoadError();
    EXPECT_EQ(errors, "");
    EXPECT_EQ(load(copy("Copy"), errors), nullptr);
    EXPECT_EQ(errors, refusalText(copy("Other"), copy("Copy")));
    EXPECT_TRUE(platform::freeLibrary(other));
}

} // namespace
