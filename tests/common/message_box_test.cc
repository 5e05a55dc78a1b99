// ComDllMessageBox: to stderr without a graphical session, to the registered handler with one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "common/vektcom.h"
#include "platform/environment.h"

namespace {

// No graphical session to start with; the session variables and the handler are put back.
class MessageBox : public ::testing::Test {
protected:
    // The counter is static and outlives each fixture, so a count from an earlier test would carry
    // over.
    void SetUp() override { calls = 0; }
    // A handler left registered would answer in GraphicalSessionWithoutHandlerFallsBackToStderr,
    // which relies on none being set.
    void TearDown() override { ComSetMessageBoxHandler(nullptr); }

    // Static, so it converts to a plain function pointer; it has no fixture object and records
    // into static members.
    static int recordingHandler(const char *caption, const char *text) {
        ++calls;
        shown = std::string(caption) + "|" + text;
        // Differs from the 1 of the stderr path, so the result alone tells which path answered.
        return 7;
    }

    static inline int calls = 0;
    static inline std::string shown;

private:
    // Built before SetUp and destroyed after TearDown, so a test body may change both variables
    // freely.
    platform::EnvironmentScope display_{"DISPLAY", std::nullopt};
    platform::EnvironmentScope wayland_{"WAYLAND_DISPLAY", std::nullopt};
};

TEST_F(MessageBox, WithoutGraphicalSessionWritesCaptionAndTextToStderr) {
    ComSetMessageBoxHandler(&recordingHandler); // a handler cannot show anything here
    ::testing::internal::CaptureStderr();
    const int result = ComDllMessageBox("VektCom", "Cannot create memory file\n");
    const int second = ComDllMessageBox("Caption", "no line break");
    // The first text brings its own line break and gets no second one; the other has none and gets
    // one added.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VektCom\nCannot create memory file\nCaption\nno line break\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(MessageBox, GraphicalSessionShowsThroughTheHandler) {
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        SCOPED_TRACE(variable);
        // Clearing both drops the previous round's variable, so each one is shown to be enough
        // alone.
        platform::unsetEnvironmentVariable("DISPLAY");
        platform::unsetEnvironmentVariable("WAYLAND_DISPLAY");
        platform::setEnvironmentVariable(variable, ":99");
        calls = 0;
        ComSetMessageBoxHandler(&recordingHandler);
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(ComDllMessageBox("VektCom", "Text"), 7);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(shown, "VektCom|Text");
    }
}

TEST_F(MessageBox, GraphicalSessionWithoutHandlerFallsBackToStderr) {
    platform::setEnvironmentVariable("DISPLAY", ":99");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ComDllMessageBox("VektCom", "Text"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VektCom\nText\n");
}

TEST_F(MessageBox, MissingCaptionOrTextIsShownEmpty) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ComDllMessageBox(nullptr, nullptr), 1);
    // One line break in all, although a caption and a text with content would each end a line.
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\n");
}

} // namespace
