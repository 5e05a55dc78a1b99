// ComDllMessageBox on Windows, in a test program: every test program has
// VEKTCOM_MESSAGE_BOXES=stderr, so the system's box is replaced by stderr; a handler still shows.
#include <gtest/gtest.h>

#include <string>

#include "common/vektcom.h"

namespace {

TEST(WindowsMessageBox, GoesToStderrOrToTheHandler) {
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ComDllMessageBox("VektCom", "Cannot create memory file\n"), 1);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "VektCom\nCannot create memory file\n");

    static std::string shown;
    ComSetMessageBoxHandler([](const char *caption, const char *text) {
        shown = std::string(caption) + "|" + text;
        return 7;
    });
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(ComDllMessageBox("Caption", "Text"), 7);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(shown, "Caption|Text");
    ComSetMessageBoxHandler(nullptr);
}

} // namespace
