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
    EXPECT_FALSE(platform::setCurrentDirectory(dir.file("missing")));
    EXPECT_FALSE(platform::setCurrentDirectory(""));
    const std::string after = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(saved));
    EXPECT_EQ(std::filesystem::canonical(now), std::filesystem::canonical(dir.path()));
    EXPECT_EQ(after, now);
}

} // namespace
