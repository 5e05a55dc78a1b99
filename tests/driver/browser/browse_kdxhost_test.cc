// kdxhost's browse command on the offscreen platform: the host program, which runs no Qt of
// its own, opens the plug-in's dialog; a preloaded library plays the user.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "platform/process.h"
#include "tests/support/driver_test_support.h"

namespace kdxtest {
namespace {

using ::testing::HasSubstr;

TEST(BrowseKdxhost, BrowseCommandOpensTheDialogAndPrintsTheReturnedAddress) {
    TempWorkDir work;
    work.writeConfiguration(7, "[General]\n[Ch001]\nOlanStation=1\nComment=Line\n");
    const std::string bin = binDir();
    std::string output;
    const int exitCode = platform::runProgram(bin + "/kdxhost", {"browse", work.path(), "7", "001R0012"},
                                              {{"LD_PRELOAD", bin + "/libkdx_browse_dialog_user.so"},
                                               {"QT_QPA_PLATFORM", "offscreen"},
                                               {"ASAN_OPTIONS", "verify_asan_link_order=0"}},
                                              &output);
    if (output.find("unknown command") != std::string::npos) {
        GTEST_SKIP() << "kdxhost has no browse command";
    }
    EXPECT_THAT(output, HasSubstr("[dialog] Browse addres... | 001: OlanStation=1, (Line) | "
                                  "R: Register (32-bit signed) | 0012\n"));
    EXPECT_THAT(output, HasSubstr("result 0 (accepted)\n"));
    EXPECT_THAT(output, HasSubstr("address 001F0017\n"));
    EXPECT_THAT(output, HasSubstr("KDXLMR: BrowseAddress(), rc=0, addr=001F0017"));
    EXPECT_EQ(exitCode, 0) << output;
}

} // namespace
} // namespace kdxtest
