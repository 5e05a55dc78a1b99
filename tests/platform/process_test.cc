/*
 * Confirms that the running process is found by its own positive id, and that 0 and -1 are not.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

namespace {

TEST(PlatformProcess, OwnProcessExistsAndImpossibleIdsDoNot) {
    const std::int32_t self = platform::currentProcessId();
    EXPECT_GT(self, 0);
    EXPECT_TRUE(platform::processExists(self));
    EXPECT_FALSE(platform::processExists(0));
    EXPECT_FALSE(platform::processExists(-1));
}

} // namespace
