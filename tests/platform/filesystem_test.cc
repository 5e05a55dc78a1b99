/*
 * Changes the current directory, makes unique directories and lets a scope restore the current
 * directory, all on real temporary directories. The current directory belongs to the whole
 * process, so the tests that change it save it first and return to it before they end. Where a
 * symbolic link could make two spellings of one directory differ, canonical paths are compared.
 */
#include "platform/filesystem.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "temp_dir.h"

namespace {

TEST(PlatformCurrentDirectory, SetAndGet) {
    platform_test::TempDir dir;
    const std::string saved = platform::currentDirectory();
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(platform::setCurrentDirectory(dir.path()));
    const std::string now = platform::currentDirectory();
    // Both refused changes, a missing directory and an empty name, must leave the current
    // directory as it was.
    EXPECT_FALSE(platform::setCurrentDirectory(dir.file("missing")));
    EXPECT_FALSE(platform::setCurrentDirectory(""));
    const std::string after = platform::currentDirectory();
    // Goes back before the comparisons, because canonical() can throw and would leave the process
    // in the temporary directory.
    ASSERT_TRUE(platform::setCurrentDirectory(saved));
    EXPECT_EQ(std::filesystem::canonical(now), std::filesystem::canonical(dir.path()));
    EXPECT_EQ(after, now);
}

TEST(PlatformUniqueDirectory, NewEmptyAndDistinctInsideTheParent) {
    platform_test::TempDir parent;
    const std::string first = platform::createUniqueDirectory("kdx_unique_", parent.path());
    const std::string second = platform::createUniqueDirectory("kdx_unique_", parent.path());
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_NE(first, second);
    for (const std::string &made : {first, second}) {
        EXPECT_TRUE(std::filesystem::is_directory(made)) << made;
        EXPECT_TRUE(std::filesystem::is_empty(made)) << made;
        EXPECT_EQ(std::filesystem::path(made).parent_path(), std::filesystem::path(parent.path()));
        // rfind from position 0 can match only at the start, so 0 means that the name begins with
        // the prefix.
        EXPECT_EQ(std::filesystem::path(made).filename().string().rfind("kdx_unique_", 0), 0u) << made;
    }
    EXPECT_EQ(platform::createUniqueDirectory("kdx_unique_", parent.file("missing")), "");
    EXPECT_FALSE(platform::temporaryDirectory().empty());
}

TEST(PlatformCurrentDirectoryScope, RestoresThePreviousDirectory) {
    platform_test::TempDir dir;
    const std::string saved = platform::currentDirectory();
    {
        platform::CurrentDirectoryScope scope(dir.path());
        EXPECT_TRUE(scope.ok());
        EXPECT_EQ(std::filesystem::canonical(platform::currentDirectory()), std::filesystem::canonical(dir.path()));
    }
    EXPECT_EQ(platform::currentDirectory(), saved);
    {
        platform::CurrentDirectoryScope refused(dir.file("missing"));
        EXPECT_FALSE(refused.ok());
        EXPECT_EQ(platform::currentDirectory(), saved);
    }
    {
        // Only remembers: whatever the scope's code changes to is undone.
        platform::CurrentDirectoryScope remember;
        // ok() tells of a change made by the scope itself; none was asked for here.
        EXPECT_FALSE(remember.ok());
        ASSERT_TRUE(platform::setCurrentDirectory(dir.path()));
    }
    EXPECT_EQ(platform::currentDirectory(), saved);
}

} // namespace
