/*
 * Exercises named shared memory blocks against the real system: who creates, who opens, which
 * sizes are accepted and when a block disappears. The fixture makes a new name for each test and
 * unlinks it in TearDown, so tests do not meet each other's blocks. Tests call createOrOpen
 * repeatedly under that name and read `created` to tell a new block from an existing one. Removal
 * differs by system: with the last user on Windows, by unlink elsewhere.
 */
#include "platform/shared_memory.h"

#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "platform/thread.h"
#include "temp_dir.h"

namespace {

class PlatformSharedMemoryTest : public ::testing::Test {
protected:
    // Runs even when an ASSERT has left the test early. The result is ignored, because the test
    // may have removed the name itself or never created it.
    void TearDown() override { platform::SharedMemory::unlink(name_); }
    std::string name_ = platform_test::uniqueName("kdx_platform_test");
};

TEST_F(PlatformSharedMemoryTest, CreatedThenOpenedSeeTheSameBytes) {
    bool created = false;
    auto first = platform::SharedMemory::createOrOpen(name_, 4096, created);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(created);
    ASSERT_EQ(first->size(), 4096u);
    const auto *bytes = static_cast<const unsigned char *>(first->data());
    for (std::size_t i = 0; i < first->size(); ++i) ASSERT_EQ(bytes[i], 0) << i;
    std::strcpy(static_cast<char *>(first->data()), "VektComMemoryMap");

    // `first` still holds the block, so this call must open it and turn `created` from true to
    // false.
    auto second = platform::SharedMemory::createOrOpen(name_, 4096, created);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(created);
    EXPECT_STREQ(static_cast<const char *>(second->data()), "VektComMemoryMap");
    // Two mappings at different addresses: the text read above came through the shared block, not
    // through the same pointer.
    EXPECT_NE(second->data(), first->data());

    // A smaller view of an existing block is fine; a larger one is not.
    EXPECT_NE(platform::SharedMemory::createOrOpen(name_, 16, created), nullptr);
    EXPECT_EQ(platform::SharedMemory::createOrOpen(name_, 8192, created), nullptr);
}

#if defined(_WIN32)
// A Windows mapping has no name to remove: it goes with its last user.
TEST_F(PlatformSharedMemoryTest, TheBlockGoesWithItsLastUser) {
    bool created = false;
    auto first = platform::SharedMemory::createOrOpen(name_, 64, created);
    ASSERT_NE(first, nullptr);
    static_cast<char *>(first->data())[0] = 'x';
    auto second = platform::SharedMemory::createOrOpen(name_, 64, created);
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(created);
    first.reset();
    EXPECT_EQ(static_cast<char *>(second->data())[0], 'x');
    second.reset();
    auto fresh = platform::SharedMemory::createOrOpen(name_, 64, created);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(static_cast<char *>(fresh->data())[0], '\0');
}
#else
TEST_F(PlatformSharedMemoryTest, UnlinkLetsTheNextUserCreateAfresh) {
    bool created = false;
    auto first = platform::SharedMemory::createOrOpen(name_, 64, created);
    ASSERT_NE(first, nullptr);
    static_cast<char *>(first->data())[0] = 'x';
    EXPECT_TRUE(platform::SharedMemory::unlink(name_));
    auto fresh = platform::SharedMemory::createOrOpen(name_, 64, created);
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(static_cast<char *>(fresh->data())[0], '\0');
    EXPECT_EQ(static_cast<char *>(first->data())[0], 'x'); // the old holder keeps its block
    // Removes the name of `fresh`; the second call finds nothing and says so.
    EXPECT_TRUE(platform::SharedMemory::unlink(name_));
    EXPECT_FALSE(platform::SharedMemory::unlink(name_));
}

TEST_F(PlatformSharedMemoryTest, OpenerWaitsForTheCreatorToSizeTheBlock) {
    // Play a creator that has made the object but not sized it yet.
    const std::string object = "/" + name_;
    // O_EXCL makes this fail if the name exists, so the object is new and has length zero until
    // ftruncate.
    const int fd = ::shm_open(object.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
    ASSERT_GE(fd, 0);
    std::thread creator([fd] {
        platform::sleepMs(50);
        EXPECT_EQ(::ftruncate(fd, 256), 0);
        ::close(fd);
    });
    bool created = true;
    auto opened = platform::SharedMemory::createOrOpen(name_, 256, created);
    // Joined before the ASSERT, whose early return would destroy a joinable std::thread and
    // terminate the process.
    creator.join();
    ASSERT_NE(opened, nullptr);
    EXPECT_FALSE(created);
}

#endif

TEST_F(PlatformSharedMemoryTest, BadArgumentsFail) {
    // Starts true, so the last check proves that a failing call clears it.
    bool created = true;
    EXPECT_EQ(platform::SharedMemory::createOrOpen("", 64, created), nullptr);
    EXPECT_EQ(platform::SharedMemory::createOrOpen("a/b", 64, created), nullptr);
    EXPECT_EQ(platform::SharedMemory::createOrOpen(name_, 0, created), nullptr);
    EXPECT_FALSE(created);
}

} // namespace
