/*
 * Sets, reads and removes one variable through the platform layer and checks that malformed names
 * are refused and that a scope puts the earlier state back. The tests work on the real environment
 * of the process under one shared name, so those that change it first bring it into a known state.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

namespace {

constexpr char kName[] = "PLATFORM_ENVIRONMENT_TEST";

TEST(PlatformEnvironment, SetReadAndRemove) {
    ASSERT_TRUE(platform::unsetEnvironmentVariable(kName));
    EXPECT_FALSE(platform::environmentVariable(kName).has_value());
    EXPECT_TRUE(platform::unsetEnvironmentVariable(kName)); // not set: nothing to do

    ASSERT_TRUE(platform::setEnvironmentVariable(kName, "first"));
    EXPECT_EQ(platform::environmentVariable(kName), "first");
    // With false as third argument an existing value stays, and keeping it still counts as
    // success.
    EXPECT_TRUE(platform::setEnvironmentVariable(kName, "second", false));
    EXPECT_EQ(platform::environmentVariable(kName), "first"); // kept
    EXPECT_TRUE(platform::unsetEnvironmentVariable(kName));
    EXPECT_FALSE(platform::environmentVariable(kName).has_value());
}

TEST(PlatformEnvironment, InvalidNamesAreRefused) {
    for (const char *name : {"", "A=B", "="}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(platform::setEnvironmentVariable(name, "x"));
        EXPECT_FALSE(platform::unsetEnvironmentVariable(name));
        EXPECT_FALSE(platform::environmentVariable(name).has_value());
    }
}

TEST(PlatformEnvironmentScope, PutsBackWhatWasThere) {
    ASSERT_TRUE(platform::setEnvironmentVariable(kName, "before"));
    {
        platform::EnvironmentScope changed(kName, std::string("during"));
        EXPECT_EQ(platform::environmentVariable(kName), "during");
        {
            // nullopt makes the scope remove the variable. At its end it must hand back "during",
            // the value it found, and not "before".
            platform::EnvironmentScope removed(kName, std::nullopt);
            EXPECT_FALSE(platform::environmentVariable(kName).has_value());
        }
        EXPECT_EQ(platform::environmentVariable(kName), "during");
    }
    EXPECT_EQ(platform::environmentVariable(kName), "before");

    // A variable that was unset must be unset again, not left with an empty value.
    ASSERT_TRUE(platform::unsetEnvironmentVariable(kName));
    {
        platform::EnvironmentScope changed(kName, std::string("during"));
        EXPECT_EQ(platform::environmentVariable(kName), "during");
    }
    EXPECT_FALSE(platform::environmentVariable(kName).has_value());
}

} // namespace
