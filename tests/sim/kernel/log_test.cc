// The host log: formatting without a length limit, levels, and the copies to a file, stderr
// and a callback.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "kernel_fixture.h"
#include "platform/library.h"

namespace {

// Writes log lines through err, which formats its arguments like printf, and through the host's
// own calls, which take finished text, and reads them back from the list the kernel keeps in
// memory. File, stderr and callback are extra copies switched on and off separately; a line goes
// into memory whether or not a copy is made. The last test loads the kernel by its library name
// and checks that this reaches the same functions and the same log as the linked calls.
TEST_F(KernelTest, ErrFormatsLongLinesWholeAndKeepsTheirLevels) {
    const TvxErrFunction log = tvxsim::errFunction();
    const std::string tag(5000, 'x');
    log(32, "KDXLMR%02d: DoBlockRead() failed Tag '%s' rc: %d", 3, tag.c_str(), 2);
    log(64, "KDXLMR%02d: Started WaitTvxKrnShutdownThread", 3);
    // This text is stored as it stands. Passed to err as a format, its %s would ask for an
    // argument that is not there.
    tvxsim::log(7, "100% as it stands %s");

    const auto entries = tvxsim::logEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], (tvxsim::LogLine{32, "KDXLMR03: DoBlockRead() failed Tag '" + tag + "' rc: 2"}));
    EXPECT_EQ(entries[1], (tvxsim::LogLine{64, "KDXLMR03: Started WaitTvxKrnShutdownThread"}));
    EXPECT_EQ(entries[2], (tvxsim::LogLine{7, "100% as it stands %s"}));
    EXPECT_EQ(tvxsim::logLines(64), std::vector<std::string>{"KDXLMR03: Started WaitTvxKrnShutdownThread"});
    // Two lines came through err and one through the host's call, so the host's line is counted as
    // well.
    EXPECT_EQ(TvxSimCallCount("err"), 3);
}

TEST_F(KernelTest, NullFormatIsLoggedNotFollowed) {
    // The format attribute would warn about a literal null; a variable gets past it, as a
    // careless caller's would.
    const char *format = nullptr;
    tvxsim::errFunction()(32, format);
    TvxSimLog(32, nullptr);
    // The formatting call and the plain one both store a placeholder line, so the entry is not
    // lost.
    EXPECT_EQ(tvxsim::logLines(), (std::vector<std::string>{"(null)", "(null)"}));
}

TEST_F(KernelTest, LogLineIsCutToTheBufferAndReportsItsFullLength) {
    tvxsim::log(32, "abcdefghij");
    char buffer[5];
    std::int32_t level = 0;
    // Five bytes hold four characters and the terminator, while the result is still the full
    // length of 10.
    EXPECT_EQ(TvxSimLogLine(0, &level, buffer, sizeof buffer), 10);
    EXPECT_STREQ(buffer, "abcd");
    EXPECT_EQ(level, 32);
    EXPECT_EQ(TvxSimLogLine(0, nullptr, nullptr, 0), 10);
    // The log holds one line, so index 1 is past the end; -1 cannot be confused with the length of
    // an empty line.
    EXPECT_EQ(TvxSimLogLine(1, &level, buffer, sizeof buffer), -1);
    TvxSimClearLog();
    EXPECT_EQ(TvxSimLogCount(), 0u);
}

TEST_F(KernelTest, LogHelpersFindLinesAndSequences) {
    tvxsim::log(64, "first");
    tvxsim::log(32, "between");
    tvxsim::log(32, "second");
    tvxsim::log(32, "second");
    // The lines must appear in this order but need not be adjacent: "between" stands between them.
    EXPECT_TRUE(tvxsim::logHasSequence({"first", "second"}));
    EXPECT_FALSE(tvxsim::logHasSequence({"second", "first"}));
    EXPECT_TRUE(tvxsim::logHas(64, "first"));
    EXPECT_FALSE(tvxsim::logHas(32, "first"));
    EXPECT_EQ(tvxsim::logCount("second"), 2u);
    EXPECT_TRUE(tvxsim::logContains("twe"));
    // This helper compares whole lines, whereas logContains above accepts a part of one.
    EXPECT_FALSE(tvxsim::logHas("secon"));
}

TEST_F(KernelTest, LogFileGetsEveryLineWithItsLevel) {
    const std::string path = testing::TempDir() + "kernel_log_test.log";
    // A file left behind by an earlier run could add lines to the exact comparison below.
    std::remove(path.c_str());
    tvxsim::log(32, "before the file");
    ASSERT_EQ(TvxSimSetLogFile(path.c_str()), TVX_OK);
    tvxsim::log(32, "one");
    tvxsim::errFunction()(64, "two %d", 2);
    // A null path ends the copying before the file is read back.
    ASSERT_EQ(TvxSimSetLogFile(nullptr), TVX_OK);
    tvxsim::log(32, "after the file");

    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    EXPECT_EQ(contents.str(), "[32] one\n[64] two 2\n");
    std::remove(path.c_str());

    EXPECT_NE(TvxSimSetLogFile((testing::TempDir() + "no such dir/x/y.log").c_str()), TVX_OK);
    tvxsim::log(32, "still kept in memory");
    EXPECT_TRUE(tvxsim::logHas("still kept in memory"));
}

TEST_F(KernelTest, EchoWritesToStderrOnlyWhenSwitchedOn) {
    // Capturing starts before the first line, so a line echoed while the switch is off would be
    // noticed.
    testing::internal::CaptureStderr();
    tvxsim::log(32, "quiet");
    TvxSimSetLogEcho(1);
    tvxsim::log(64, "loud");
    TvxSimSetLogEcho(0);
    tvxsim::log(32, "quiet again");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[64] loud\n");
}

// Collects the lines passed to a log callback. The callback is a static function and has no object
// of its own, so the recorder travels as the context pointer given at registration.
struct Recorder {
    std::vector<tvxsim::LogLine> lines;
    static void record(void *context, std::int32_t level, const char *text) {
        auto *self = static_cast<Recorder *>(context);
        // The line is stored before the nested call below, which keeps "trigger" ahead of the line
        // it causes.
        self->lines.push_back({level, text});
        // A callback may itself log without deadlocking the kernel.
        if (std::string(text) == "trigger") {
            // This call enters record again, but with a different text, so the nesting stops after
            // one level.
            TvxSimLog(64, "from the callback");
        }
    }
};

TEST_F(KernelTest, CallbackSeesEveryLineUntilRemoved) {
    Recorder recorder;
    TvxSimSetLogCallback(&Recorder::record, &recorder);
    tvxsim::log(32, "one");
    tvxsim::log(32, "trigger");
    // The kernel holds a pointer to the local recorder, which is destroyed before the fixture's
    // TearDown runs, so the callback has to be removed within the test.
    TvxSimSetLogCallback(nullptr, nullptr);
    tvxsim::log(32, "unseen");
    EXPECT_EQ(recorder.lines, (std::vector<tvxsim::LogLine>{{32, "one"}, {32, "trigger"}, {64, "from the callback"}}));
    // The fourth line is "unseen": removing the callback does not stop the log itself.
    EXPECT_EQ(TvxSimLogCount(), 4u);
}

// The plug-in finds the kernel by bare name; it must get this very copy and its `err`, never
// the C library's function of that name.
TEST(KernelBinding, BareNameLoadFindsTheLinkedCopy) {
    platform::LibraryHandle library = platform::loadLibrary("TVXKRN.dll");
    ASSERT_NE(library, nullptr) << platform::lastLoadError();
    auto bound = platform::findFunction<TvxErrFunction>(library, "err");
    // Equal addresses rule out a second loaded copy, which would have its own clients and its own
    // log.
    EXPECT_EQ(bound, TvxSimErrFunction());
    auto mkClient = platform::findFunction<TvxMkClientFunction>(library, "TvxMkClient");
    EXPECT_EQ(mkClient, &TvxMkClient);

    tvxsim::reset();
    // The line is written through the address found by name and read through the linked helper, so
    // both must share one log.
    bound(32, "bound %s", "by name");
    EXPECT_TRUE(tvxsim::logHas(32, "bound by name"));
    EXPECT_TRUE(platform::freeLibrary(library));
    tvxsim::reset();
}

} // namespace
