#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/environment.h"

namespace {

using ::testing::HasSubstr;

std::string child() {
    const auto dir = platform::environmentVariable("KDX_BIN_DIR");
    return (dir ? *dir : std::string(".")) + "/platform_child";
}

// Reads the child's output until it holds a whole line, or nothing more comes.
std::string firstLine(platform::ChildProcess &process) {
    std::string text;
    while (text.find('\n') == std::string::npos && process.readOutput(text, 10000)) {
    }
    return text.substr(0, text.find('\n'));
}

TEST(PlatformRunProgram, ExitCodeAndBothStreamsInOne) {
    EXPECT_EQ(platform::runProgram(child(), {"exit", "3"}), 3);
    EXPECT_EQ(platform::runProgram(child(), {"exit", "0"}), 0);
    std::string output;
    EXPECT_EQ(platform::runProgram(child(), {"both"}, {}, &output), 0);
    EXPECT_THAT(output, HasSubstr("out\n"));
    EXPECT_THAT(output, HasSubstr("err\n"));
    // The child's input is empty: a reader sees its end at once.
    EXPECT_EQ(platform::runProgram(child(), {"echo"}, {}, &output), 0);
    EXPECT_EQ(output, "");
}

TEST(PlatformRunProgram, EnvironmentChangesReachOnlyTheChild) {
    platform::EnvironmentScope inherited("PLATFORM_CHILD_INHERITED", std::string("kept"));
    platform::EnvironmentScope removed("PLATFORM_CHILD_REMOVED", std::string("present"));
    std::string output;
    platform::runProgram(child(), {"env", "PLATFORM_CHILD_INHERITED"}, {}, &output);
    EXPECT_EQ(output, "kept\n");
    platform::runProgram(child(), {"env", "PLATFORM_CHILD_SET"}, {{"PLATFORM_CHILD_SET", "a=b c"}}, &output);
    EXPECT_EQ(output, "a=b c\n");
    platform::runProgram(child(), {"env", "PLATFORM_CHILD_REMOVED"}, {{"PLATFORM_CHILD_REMOVED", std::nullopt}},
                         &output);
    EXPECT_EQ(output, "<unset>\n");
    EXPECT_EQ(platform::environmentVariable("PLATFORM_CHILD_REMOVED"), "present");
    EXPECT_FALSE(platform::environmentVariable("PLATFORM_CHILD_SET").has_value());
}

TEST(PlatformRunProgram, AProgramThatCannotStartSaysWhy) {
    std::string output;
    EXPECT_EQ(platform::runProgram(child() + "-missing", {}, {}, &output), platform::kNoExitCode);
    EXPECT_THAT(output, HasSubstr("platform_child-missing"));
    std::string error;
    EXPECT_EQ(platform::ChildProcess::start(child() + "-missing", {}, {}, &error), nullptr);
    EXPECT_THAT(error, HasSubstr("platform_child-missing"));
}

TEST(PlatformChildProcess, TalksThroughItsStreamsAndEndsAtTheEndOfItsInput) {
    auto process = platform::ChildProcess::start(child(), {"echo"});
    ASSERT_NE(process, nullptr);
    EXPECT_GT(process->id(), 0);
    EXPECT_NE(process->id(), platform::currentProcessId());
    ASSERT_TRUE(process->writeInput("one\n"));
    EXPECT_EQ(firstLine(*process), "got one");
    ASSERT_TRUE(process->writeInput("two\n"));
    EXPECT_EQ(firstLine(*process), "got two");
    process->closeInput();
    EXPECT_FALSE(process->writeInput("three\n"));
    EXPECT_EQ(process->wait(), 0);
    EXPECT_EQ(process->wait(), 0);
    std::string rest;
    EXPECT_FALSE(process->readOutput(rest, 1000)); // the end of its output
    EXPECT_EQ(rest, "");
}

TEST(PlatformChildProcess, ErrorsComeApartFromTheOutput) {
    auto process = platform::ChildProcess::start(child(), {"both"});
    ASSERT_NE(process, nullptr);
    std::string errors;
    while (process->readErrors(errors, 10000)) {
    }
    EXPECT_EQ(errors, "err\n");
    EXPECT_EQ(firstLine(*process), "out");
    EXPECT_EQ(process->wait(), 0);
}

TEST(PlatformChildProcess, NothingToReadWithinTheWaitIsNoEnd) {
    auto process = platform::ChildProcess::start(child(), {"echo"});
    ASSERT_NE(process, nullptr);
    std::string text;
    EXPECT_FALSE(process->readOutput(text, 50));
    ASSERT_TRUE(process->writeInput("late\n"));
    EXPECT_EQ(firstLine(*process), "got late");
}

TEST(PlatformChildProcess, KilledChildHasNoExitCodeAndWritingToItDoesNotEndTheCaller) {
    auto process = platform::ChildProcess::start(child(), {"echo"});
    ASSERT_NE(process, nullptr);
    process->kill();
    EXPECT_EQ(process->wait(), platform::kNoExitCode);
    // Nobody reads the input any more: the write fails and this process lives on.
    EXPECT_FALSE(process->writeInput(std::string(1 << 16, 'x')));
    EXPECT_FALSE(process->writeInput("again\n"));
}

TEST(PlatformChildProcess, DestroyingARunningChildEndsIt) {
    std::int32_t id = 0;
    {
        auto process = platform::ChildProcess::start(child(), {"echo"});
        ASSERT_NE(process, nullptr);
        id = process->id();
        ASSERT_TRUE(platform::processExists(id));
    }
    EXPECT_FALSE(platform::processExists(id));
}

} // namespace
