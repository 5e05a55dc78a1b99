// ComDllMessageBox: to stderr without a graphical session, to the registered handler with one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "common/vektcom.h"

namespace {

// Keeps the session variables and the handler as they were.
class MessageBox : public ::testing::Test {
protected:
    void SetUp() override {
        save("DISPLAY", display_);
        save("WAYLAND_DISPLAY", wayland_);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        calls = 0;
    }
    void TearDown() override {
        ComSetMessageBoxHandler(nullptr);
        restore("DISPLAY", display_);
        restore("WAYLAND_DISPLAY", wayland_);
    }

    static int recordingHandler(const char *caption, const char *text) {
        ++calls;
        shown = std::string(caption) + "|" + text;
        return 7;
    }

    static inline int calls = 0;
    static inline std::string shown;

private:
    static void save(const char *name, std::optional<std::string> &value) {
        const char *current = std::getenv(name);
        value = current != nullptr ? std::optional<std::string>(current) : std::nullopt;
    }
    static void restore(const char *name, const std::optional<std::string> &value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }
    std::optional<std::string> display_;
    std::optional<std::string> wayland_;
};

TEST_F(MessageBox, WithoutGraphicalSessionWritesCaptionAndTextToStderr) {
    ComSetMessageBoxHandler(&recordingHandler); // a handler cannot show anything here
    ::testing::internal::CaptureStderr();
    const int result = ComDllMessageBox("VektCom", "Cannot create memory file\n");
    const int second = ComDllMessageBox("Caption", "no line break");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "VektCom\nCannot create memory file\nCaption\nno line break\n");
    EXPECT_EQ(result, 1);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(MessageBox, GraphicalSessionShowsThroughTheHandler) {
    for (const char *variable : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        SCOPED_TRACE(variable);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        setenv(variable, ":99", 1);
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
    setenv("DISPLAY", ":99", 1);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ComDllMessageBox("VektCom", "Text"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VektCom\nText\n");
}

TEST_F(MessageBox, MissingCaptionOrTextIsShownEmpty) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ComDllMessageBox(nullptr, nullptr), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "\n");
}

} // namespace
