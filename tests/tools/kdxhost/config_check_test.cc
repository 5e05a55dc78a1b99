/*
 * Checks the findings listed for a configuration file against what the driver would make of it,
 * and the report that collects them. The fixture's check() writes the text, runs
 * checkConfigurationFile under the label F as driver 1, and returns the report's lines, so a
 * finding starts with F and its line number. Findings marked as warnings tell what the driver
 * ignores or reads instead; the others quote the message with which it refuses a value. The last
 * test fills a CheckReport by hand to pin its order, its limit for a file and its counts.
 */
#include "tools/kdxhost/config_check.h"

#include <gtest/gtest.h>

#include "platform/profile.h"
#include "tests/support/temp_dir.h"

namespace kdxhost {
namespace {

class ConfigCheckTest : public testing::Test {
protected:
    // The listing of one file's findings, without the file name.
    std::vector<std::string> check(const std::string &text, CheckedConfiguration *result = nullptr) {
        const std::string file = directory_.write("KDXLMR01.INT", text);
        // Each call writes the same file name, so what is cached from an earlier text must be
        // dropped or the check could read the old entries.
        platform::flushProfileCache();
        CheckReport report;
        const CheckedConfiguration checked = checkConfigurationFile(file, "F", 1, report);
        if (result != nullptr) *result = checked;
        return report.lines();
    }

    kdxtest::TempDir directory_{"kdxhost-config-check-"};
};

TEST_F(ConfigCheckTest, AFileAsTheConfiguratorWritesItHasNoFindings) {
    CheckedConfiguration checked;
    // The row of asterisks is a key with an empty value. It must pass without the finding that
    // other unknown keys get.
    EXPECT_EQ(check("[General]\r\nADDRESS=CHAR\r\n[Ch001]\r\n****************************************=\r\n"
                    "Comment=Press\r\nRef=a\r\nPort=TMX_SOCKET\r\nDevice=1\r\nOlanMode=TMX_DATA\r\n"
                    "IpAddress=10.1.2.3\r\nTcpPort=5051\r\nUseModem=0\r\nModemSample=IN_MONITOR\r\n"
                    "[Errors]\r\nTMX_NORESP=RECOVERY_ERROR\r\n",
                    &checked),
              std::vector<std::string>{});
    ASSERT_EQ(checked.channels.size(), 1u);
    EXPECT_TRUE(checked.referenceMode);
    EXPECT_EQ(checked.channels[0].number, 1);
    // The line of the section header, counted from 1: [General], ADDRESS, then [Ch001].
    EXPECT_EQ(checked.channels[0].line, 3);
    // The setup as the driver would hand it to the library.
    EXPECT_EQ(checked.channels[0].record.setup.port, TMX_SOCKET);
    // The first octet is the highest byte: 10, 1, 2, 3 become 0A, 01, 02, 03.
    EXPECT_EQ(checked.channels[0].record.setup.ipAddress, 0x0A010203u);
    EXPECT_EQ(checked.channels[0].record.setup.olanStation, 1); // the driver's default
    EXPECT_EQ(describeSetup(checked.channels[0].record), "TMX_SOCKET 10.1.2.3:5051");
}

TEST_F(ConfigCheckTest, EachMistakeIsFoundAtItsLine) {
    struct Case {
        const char *entry;
        const char *finding;
    };
    // The quoted driver messages are compared character by character, spelling included. Numbers
    // are read from their leading digits: 5050x gives 5050, and `two` has none and gives 0.
    // Device=70000 keeps only its low 16 bits, 70000 - 65536 = 4464. The list of reference
    // characters has neither v nor V, which is why Ref=v is reported. A control character is shown
    // by its name, as <ESC>.
    const Case cases[] = {
        {"OlanStaton=5", "F:3: warning: unknown key 'OlanStaton': the driver ignores it (did you mean 'OlanStation'?)"},
        {"olanstation=5",
         "F:3: warning: unknown key 'olanstation': the driver ignores it (the driver knows 'OlanStation': key names "
         "compare with their case)"},
        {"Port=TMX_USB",
         "F:3: Port=TMX_USB: the driver refuses it: \"KDXLMR01: Invalid communication settings (TMX_USB) Serial comms "
         "wil be used\""},
        {"OlanMode=DATA",
         "F:3: OlanMode=DATA: the driver refuses it: \"KDXLMR01: INVALID OLAN mode setting (DATA) TMX_DATA will be "
         "used\""},
        {"IpAddress=10.1.2", "F:3: IpAddress=10.1.2: the driver refuses it: \"KDXLMR01: Invalid IP address '10.1.2' "
                             "entered\""},
        {"ModemSample=NEVER",
         "F:3: warning: ModemSample='NEVER' is none of ALWAYS, IN_MONITOR: the driver takes IN_MONITOR"},
        {"Device=two", "F:3: warning: Device='two' is not a whole number: the driver reads 0"},
        {"TcpPort=5050x", "F:3: warning: TcpPort='5050x' is not a whole number: the driver reads 5050"},
        {"Device=70000", "F:3: warning: Device=70000 does not fit the field: the driver stores 4464"},
        {"Ref=ab", "F:3: warning: Ref='ab': the driver takes only the first character 'a'"},
        {"Ref=v", "F:3: warning: Ref='v' is not one of the reference characters "
                  "0123456789abcdefghijklmnopqrstuwxyzABCDEFGHIJKLMNOPQRSTUWXYZ"},
        {"Port=TMX\x1b", "F:3: Port=TMX<ESC>: the driver refuses it: \"KDXLMR01: Invalid communication settings "
                         "(TMX<ESC>) Serial comms wil be used\""},
    };
    for (const Case &c : cases) {
        const auto lines = check(std::string("[General]\n[Ch002]\n") + c.entry + "\n");
        // The whole list is compared, so a second finding for the same entry fails the case as
        // well.
        EXPECT_EQ(lines, std::vector<std::string>{c.finding}) << c.entry;
    }
}

TEST_F(ConfigCheckTest, SectionsLinesAndRepeatsTheDriverIgnores) {
    const auto lines = check("stray line\n"
                             "[General]\n"
                             "ADDRESS=char\n"
                             "VEKTT=/opt\n"
                             "[Ch1]\n"
                             "Port=TMX_COM\n"
                             "[Ch003]\n"
                             "[Ch004]\n"
                             "Device=1\n"
                             "device=2\n"
                             "Comment=" +
                             std::string(300, 'x') +
                             "\n"
                             "[ch004]\n"
                             "Device=3\n");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "F:1: warning: the driver ignores this line (neither a [section], a key=value entry nor a ; "
                         "comment, or an entry before the first section)",
                         "F:3: warning: ADDRESS=char: the driver switches it on only for 'CHAR' (values compare with "
                         "their case), so it stays off",
                         "F:4: warning: unknown key 'VEKTT' in [General]: the driver ignores it (did you mean 'VEKT'?)",
                         "F:5: warning: unknown section [Ch1]: the driver reads [General] and channel sections [Ch000] "
                         "to [Ch255] (three digits); it ignores this one",
                         "F:7: warning: [Ch003] lists no key: the driver does not define channel 3",
                         "F:10: warning: key 'device' again (first on line 9): the driver reads the first value",
                         "F:11: warning: Comment is longer than the 255 characters the driver keeps: it is cut",
                         "F:12: warning: [ch004] again (first on line 8): the driver reads only the first",
                     }));
}

TEST_F(ConfigCheckTest, ReferenceCharactersInSingleCharacterMode) {
    const auto lines = check("[General]\nADDRESS=CHAR\n"
                             "[Ch001]\nRef=a\n"
                             "[Ch002]\nRef=a\n"
                             "[Ch003]\nPort=TMX_COM\n");
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "F:5: warning: channel 2 has the reference 'a' of channel 1 (line 3): addresses with it "
                         "reach that channel",
                         "F:7: warning: channel 3 has no reference character, which ADDRESS=CHAR needs to reach it",
                     }));
}

TEST(CheckReport, ListsFiftyOfAFileInLineOrderAndCountsTheRest) {
    CheckReport report;
    for (int line = 60; line >= 1; --line) report.error("t.txt", line, "bad " + std::to_string(line));
    report.warning("u.ini", 0, "whole file");
    report.addLocated("s.scn", Severity::Error, "s.scn:7: no tag 'X'");
    report.addLocated("s.scn", Severity::Error, "cannot read the scenario 's.scn'");
    const auto lines = report.lines();
    // t.txt takes 51 lines, 50 findings and the one that counts the other 10; u.ini takes one and
    // s.scn two.
    ASSERT_EQ(lines.size(), 51u + 1u + 2u);
    EXPECT_EQ(lines.front(), "t.txt:1: bad 1");
    EXPECT_EQ(lines[49], "t.txt:50: bad 50");
    EXPECT_EQ(lines[50], "t.txt: 10 more mistakes not listed");
    EXPECT_EQ(lines[51], "u.ini: warning: whole file");
    EXPECT_EQ(lines[52], "s.scn: cannot read the scenario 's.scn'");
    EXPECT_EQ(lines[53], "s.scn:7: no tag 'X'");
    // Errors that are not listed still count: 60 of t.txt and 2 of s.scn.
    EXPECT_EQ(report.errors(), 62u);
    CheckReport any;
    // Without a file argument the message alone must yield the name. The colon and digit in
    // `dir:1/` must not be taken for the line number, which is 12.
    any.addLocated(Severity::Error, "dir:1/tags.txt:12: bad");
    any.addLocated(Severity::Error, "cannot read the tag list 'x'");
    EXPECT_EQ(any.lines(), (std::vector<std::string>{"dir:1/tags.txt:12: bad", "cannot read the tag list 'x'"}));
    EXPECT_EQ(report.warnings(), 1u);
}

} // namespace
} // namespace kdxhost
