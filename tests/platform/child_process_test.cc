/*
 * Checks how a child program is started, talked to and ended, with a small helper program from the
 * tests' binary directory as the child. The runProgram tests let it run to its end and look at
 * exit code, output and environment. The ChildProcess tests hold it open and drive its streams
 * step by step: write a line, read the answer, close the input, then wait. Carriage returns are
 * taken out before text with line ends is compared, so the same expectations hold on Windows and
 * elsewhere.
 */
#include "platform/process.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "tests/support/bin_dir.h"

namespace {

using ::testing::HasSubstr;

std::string child() { return kdxtest::binDir() + "/platform_child"; }

// The child writes text lines, which end in CR LF on Windows.
std::string withoutCarriageReturns(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
    return text;
}

// Reads the child's output until it holds a whole line, or nothing more comes.
std::string firstLine(platform::ChildProcess &process) {
    // readOutput adds to the text, so a line that arrives in pieces is put together here. If the
    // output stops without a line end, find gives npos and substr returns all there is. Text after
    // the first line is dropped, which suits a child that answers one line at a time.
    std::string text;
    while (text.find('\n') == std::string::npos && process.readOutput(text, 10000)) {
    }
    return withoutCarriageReturns(text.substr(0, text.find('\n')));
}

// What runProgram gives the child's output as.
std::string run(const std::vector<std::string> &arguments, const platform::EnvironmentChanges &environment = {}) {
    std::string output;
    platform::runProgram(child(), arguments, environment, &output);
    return withoutCarriageReturns(output);
}

TEST(PlatformRunProgram, ExitCodeAndBothStreamsInOne) {
    EXPECT_EQ(platform::runProgram(child(), {"exit", "3"}), 3);
    EXPECT_EQ(platform::runProgram(child(), {"exit", "0"}), 0);
    std::string output;
    EXPECT_EQ(platform::runProgram(child(), {"both"}, {}, &output), 0);
    EXPECT_THAT(withoutCarriageReturns(output), HasSubstr("out\n"));
    EXPECT_THAT(withoutCarriageReturns(output), HasSubstr("err\n"));
    // The child's input is empty: a reader sees its end at once.
    EXPECT_EQ(platform::runProgram(child(), {"echo"}, {}, &output), 0);
    // The string still held the text of the "both" call: runProgram replaces it and does not
    // append.
    EXPECT_EQ(output, "");
}

TEST(PlatformRunProgram, EnvironmentChangesReachOnlyTheChild) {
    platform::EnvironmentScope inherited("PLATFORM_CHILD_INHERITED", std::string("kept"));
    platform::EnvironmentScope removed("PLATFORM_CHILD_REMOVED", std::string("present"));
    EXPECT_EQ(run({"env", "PLATFORM_CHILD_INHERITED"}), "kept\n");
    EXPECT_EQ(run({"env", "PLATFORM_CHILD_SET"}, {{"PLATFORM_CHILD_SET", "a=b c"}}), "a=b c\n");
    EXPECT_EQ(run({"env", "PLATFORM_CHILD_REMOVED"}, {{"PLATFORM_CHILD_REMOVED", std::nullopt}}), "<unset>\n");
    EXPECT_EQ(platform::environmentVariable("PLATFORM_CHILD_REMOVED"), "present");
    EXPECT_FALSE(platform::environmentVariable("PLATFORM_CHILD_SET").has_value());
}

TEST(PlatformRunProgram, AProgramThatCannotStartSaysWhy) {
    std::string output;
    // With no child to give any output, the reason for the failure is put in the output string.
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
    // The echo child runs until its input ends, so without this the wait below would not return.
    process->closeInput();
    EXPECT_FALSE(process->writeInput("three\n"));
    EXPECT_EQ(process->wait(), 0);
    // A second wait gives the same exit code again.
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
    EXPECT_EQ(withoutCarriageReturns(errors), "err\n");
    EXPECT_EQ(firstLine(*process), "out");
    EXPECT_EQ(process->wait(), 0);
}

TEST(PlatformChildProcess, NothingToReadWithinTheWaitIsNoEnd) {
    auto process = platform::ChildProcess::start(child(), {"echo"});
    ASSERT_NE(process, nullptr);
    std::string text;
    // False stands for a quiet child as well as for the end of its output. The answer below shows
    // that the stream is still open.
    EXPECT_FALSE(process->readOutput(text, 50));
    ASSERT_TRUE(process->writeInput("late\n"));
    EXPECT_EQ(firstLine(*process), "got late");
}

TEST(PlatformChildProcess, KilledChildHasNoExitCodeAndWritingToItDoesNotEndTheCaller) {
    auto process = platform::ChildProcess::start(child(), {"echo"});
    ASSERT_NE(process, nullptr);
    process->kill();
    // The same value as for a program that could not start. Waiting first also makes sure that the
    // child is gone before the writes.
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
    // The destructor has to see the child's end through before it returns; a child merely told to
    // end could still be found here.
    EXPECT_FALSE(platform::processExists(id));
}

} // namespace
