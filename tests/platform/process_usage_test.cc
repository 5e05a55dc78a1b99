#include "platform/process_usage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/thread.h"
#include "temp_dir.h"

namespace {

TEST(PlatformProcessUsage, CountsFollowThreadsFilesAndTheHeap) {
    const platform::ProcessUsage before = platform::processUsage();
    EXPECT_GE(before.threads, 1u);

    std::atomic<bool> release{false};
    std::atomic<bool> running{false};
    auto thread = platform::Thread::start(
        [&] {
            running = true;
            while (!release) platform::sleepMs(1);
        },
        4096);
    ASSERT_NE(thread, nullptr);
    while (!running) platform::sleepMs(1);
    const platform_test::TempDir directory;
    std::ofstream file(directory.file("open.txt"));
    ASSERT_TRUE(file.is_open());
    // Big enough for a heap of its own pages; touched so that it is not optimised away.
    std::unique_ptr<char[]> block(new char[1 << 20]);
    block[0] = 1;

    const platform::ProcessUsage during = platform::processUsage();
    // A sanitizer may start a thread of its own with the first one of the program.
    EXPECT_GE(during.threads, before.threads + 1);
    EXPECT_GE(during.handles, before.handles + 1);
    if (before.heapBytes != 0) {
        EXPECT_GE(during.heapBytes, before.heapBytes + (1u << 20));
    }

    release = true;
    thread->join();
    file.close();
    EXPECT_EQ(platform::processUsage().threads + 1, during.threads);
}

} // namespace
