// ConfigurationDocument against real files: what it reads, what it writes back, and where it
// differs from the driver.
#include <gtest/gtest.h>

#include <cstring>

#include "configurator/configuration_document.h"
#include "schema/config_schema.h"
#include "schema/status_table.h"
#include "working_directory.h"

using cfg::ConfigurationDocument;

namespace {

// A complete channel section as the configurator writes it.
std::vector<std::string> fullSection(const std::string &name) {
    // The order matters: the round-trip test compares bytes, so these lines have to stand in the
    // order Save writes them. After the header come 41 keys, the row of asterisks being one of
    // them, and a later test counts on that number. Several values sit at the edge of a type: -3
    // and -12 need a signed field, 65535 and 65000 do not fit a signed 16-bit one.
    return {"[" + name + "]",
            "****************************************=",
            "Comment=Boiler house, north wall",
            "Ref=k",
            "Port=TMX_SOCKET",
            "Device=-3",
            "PguMode=1",
            "OlanMode=TMX_BREAK",
            "Protocol=TMX_R410",
            "BaudRate=38400",
            "TsDelay=5",
            "TnDelay=6",
            "Timeout=700",
            "BreakLen=8",
            "UartFifoLen=9",
            "DontClose=1",
            "Channel=Olan",
            "Section=North",
            "ModeToTry=TMX_MODEPARITY",
            "Cpu=2",
            "OlanStation=65535",
            "FdlStation=12",
            "AutoStation=1",
            "Retry=4",
            "DeviceName=COM7",
            "UseModem=1",
            "AutoAnswer=1",
            "PhoneNumber=+49 30 1234",
            "CountryCode=49",
            "AreaCode=30",
            "Location=Plant",
            "UseDialing=1",
            "DialRetry=2",
            "Dovo=0",
            "IpAddress=192.168.10.20",
            "TcpPort=65000",
            "ModemSample=ALWAYS",
            "ModemClockSync=TIMESTAMP",
            "ModemIncomingCallSample=YES",
            "SrcSap=-12",
            "DstSap=13",
            "BDstSap=14"};
}

// The last line gets its CRLF too, so the text can be compared directly with a saved file, which
// ends the same way.
std::string joined(std::vector<std::string> lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\r\n";
    return text;
}

// Gives every test a fresh directory, table and document, so no state passes from one test to the
// next. The helpers work through the file of driver number 1; a test that switches the number has
// to write and read its file itself.
class DocumentTest : public ::testing::Test {
protected:
    // Loads `content` as KDXLMR01.INT into the document.
    bool load(const std::string &content) {
        // The file has to be on disk before Load runs. A second call replaces the file but keeps
        // the same document, which is how tests see what a later load leaves untouched.
        directory.write("KDXLMR01.INT", content);
        return document.Load();
    }
    // Writes the file anew on each call, so a loaded text is gone from disk afterwards and the
    // result reflects the document's present state.
    std::string saved() {
        document.Save();
        return directory.read("KDXLMR01.INT");
    }
    // The lines of section `name` in the saved file.
    std::vector<std::string> savedSection(const std::string &name) {
        // Saves first, so changes made to the document just before the call are included.
        const std::string text = saved();
        std::vector<std::string> lines;
        bool inside = false;
        std::size_t start = 0;
        while (start < text.size()) {
            std::size_t end = text.find("\r\n", start);
            // A last line without CRLF runs to the end of the text; start then lands past the end
            // and the loop stops.
            if (end == std::string::npos) end = text.size();
            const std::string line = text.substr(start, end - start);
            start = end + 2;
            // Any header switches the state, so the next section ends the wanted one. The header
            // line itself is collected too, which is why size checks count one line more than
            // there are keys.
            if (!line.empty() && line.front() == '[') inside = line == "[" + name + "]";
            if (inside) lines.push_back(line);
        }
        return lines;
    }

    cfgtest::WorkingDirectory directory;
    // Declared before the document and therefore destroyed after it, so the pointer handed over in
    // SetUp stays valid for the document's whole life.
    cfg::ErrorTable errors;
    ConfigurationDocument document;
    void SetUp() override { document.setErrorTable(&errors); }
};

// Matches whole lines: "Ref=" is found only if the value is empty, not when the line reads
// "Ref=k".
bool contains(const std::vector<std::string> &lines, const std::string &line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

} // namespace

TEST_F(DocumentTest, AFileTheConfiguratorWroteRoundTripsByteForByte) {
    // The starting classes 2 and 1 are the reverse of what the file assigns, so both rows must
    // change for the checks below to pass.
    errors = {{6, 2, "TMX_NORESP", "No response."}, {8, 1, "TMX_NODCD", "Carrier detect (DCD) lost."}};
    std::vector<std::string> lines = {"[General]",
                                      "ADDRESS=CHAR",
                                      "ENABLE_LONG_ADDRESSING=YES",
                                      "VEKT=/opt/vektdll",
                                      "ENABLE_ERRORS_HANDLING=YES",
                                      "[Errors]",
                                      "TMX_NORESP=TEMP_ERROR",
                                      "TMX_NODCD=RECOVERY_ERROR"};
    // The sections go in by rising channel number because Save writes them that way; swapping them
    // would break the byte comparison.
    for (const std::string &line : fullSection("Ch003")) lines.push_back(line);
    for (const std::string &line : fullSection("Ch200")) lines.push_back(line);
    const std::string file = joined(lines);
    ASSERT_TRUE(load(file));

    EXPECT_TRUE(document.singleReferenceChar());
    EXPECT_TRUE(document.longAddressing());
    EXPECT_TRUE(document.errorHandlingEnabled());
    EXPECT_EQ(errors[0].errorClass, 1);
    EXPECT_EQ(errors[1].errorClass, 2);
    const cfg::ConfigChannel &channel = document.channel(3);
    ASSERT_TRUE(channel.defined());
    EXPECT_EQ(channel.referenceChar(), 'k');
    EXPECT_EQ(channel.comment(), "Boiler house, north wall");
    EXPECT_EQ(channel.setup().port, TMX_SOCKET);
    EXPECT_EQ(channel.setup().device, -3);
    EXPECT_EQ(channel.setup().olanStation, 65535);
    // The first part of the address is the highest byte: 192, 168, 10, 20 are C0, A8, 0A, 14.
    EXPECT_EQ(channel.setup().ipAddress, 0xC0A80A14u);
    EXPECT_EQ(channel.setup().tcpPort, 65000);
    EXPECT_EQ(channel.setup().srcSap, -12);
    EXPECT_EQ(channel.modemSample(), 4);
    EXPECT_EQ(channel.modemClockSync(), 2);
    EXPECT_EQ(channel.modemIncomingCallSample(), 1);
    EXPECT_FALSE(document.channel(4).defined());

    // Nothing was changed since the load, so this compares reader and writer against each other,
    // including key order, spelling and line ends.
    EXPECT_EQ(saved(), file);
}

TEST_F(DocumentTest, ReaderOnlyKeysAreReadAndWrittenUnderTheirMainNames) {
    // Station and IPAddress are second spellings the reader accepts for OlanStation and IpAddress.
    // In Ch001 both spellings of the station appear, which shows that position in the file decides
    // and not the spelling: 3 is read first, then replaced by 9.
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", "Station=7", "IPAddress=10.0.0.1", "ChannelType=CHANNEL_SOCKET",
                                    "[Ch001]", "OlanStation=3", "Station=9"})));
    EXPECT_EQ(document.channel(0).setup().olanStation, 7);
    EXPECT_EQ(document.channel(0).setup().ipAddress, 0x0A000001u);
    EXPECT_EQ(document.channel(0).setup().channelType, 0); // not read
    EXPECT_EQ(document.channel(1).setup().olanStation, 9); // the later key wins

    const auto section = savedSection("Ch000");
    EXPECT_TRUE(contains(section, "OlanStation=7"));
    EXPECT_TRUE(contains(section, "IpAddress=10.0.0.1"));
    for (const std::string &line : section) {
        // rfind with position 0 can match only at the start of the line, so this is a prefix test.
        // "OlanStation=7" contains "Station=" further in and correctly passes.
        EXPECT_NE(line.rfind("Station=", 0), 0u) << line;
        EXPECT_NE(line.rfind("IPAddress=", 0), 0u) << line;
        EXPECT_NE(line.rfind("ChannelType=", 0), 0u) << line;
    }
}

TEST_F(DocumentTest, AbsentKeysAndFailValuesKeepWhatTheEntryHeld) {
    // Fills the entry with known values; the second load goes into the same document, so whatever
    // it does not set must still show these.
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", "Device=5", "IpAddress=1.2.3.4", "Comment=first"})));
    // The second file names the keys with the absent-value sentinel or not at all; the
    // configurator fills no defaults.
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", "Device=FAIL", "Comment=FAIL", "BaudRate=9600"})));
    EXPECT_EQ(document.channel(0).setup().device, 5);
    EXPECT_EQ(document.channel(0).setup().ipAddress, 0x01020304u);
    EXPECT_EQ(document.channel(0).comment(), "first");
    EXPECT_EQ(document.channel(0).setup().baudRate, 9600);
}

TEST_F(DocumentTest, IpAddressRules) {
    // Each value pairs with the number expected after loading; 0x05060708 means the value was
    // refused and the address set beforehand stayed.
    const struct {
        const char *value;
        std::uint32_t expected;
    } cases[] = {
        {"10.0.0.1", 0x0A000001u},  {"255.255.255.255", 0xFFFFFFFFu}, {"10.0.0.300", 0x05060708u},
        {"10.0.1", 0x05060708u},    {"a.b.c.d", 0x05060708u},         {"", 0x05060708u},
        {"300.1.1.1", 0x05060708u},
    };
    for (const auto &entry : cases) {
        document.channel(0).setup().ipAddress = 0x05060708u;
        ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", std::string("IpAddress=") + entry.value})));
        EXPECT_EQ(document.channel(0).setup().ipAddress, entry.expected) << entry.value;
    }
}

TEST_F(DocumentTest, EnumerationsAndTheirUnrecognisedValues) {
    struct Case {
        const char *line;
        std::int64_t expected;
        // Widens whatever type the field has to one integer type, so a single table can hold cases
        // for all of them.
        std::function<std::int64_t(const cfg::ConfigChannel &)> field;
    };
    auto port = [](const cfg::ConfigChannel &c) { return std::int64_t(c.setup().port); };
    auto olanMode = [](const cfg::ConfigChannel &c) { return std::int64_t(c.setup().olanMode); };
    auto protocol = [](const cfg::ConfigChannel &c) { return std::int64_t(c.setup().protocol); };
    auto modeToTry = [](const cfg::ConfigChannel &c) { return std::int64_t(c.setup().modeToTry); };
    auto sample = [](const cfg::ConfigChannel &c) { return std::int64_t(c.modemSample()); };
    auto clock = [](const cfg::ConfigChannel &c) { return std::int64_t(c.modemClockSync()); };
    auto incoming = [](const cfg::ConfigChannel &c) { return std::int64_t(c.modemIncomingCallSample()); };
    // Unknown names are not handled alike. Port keeps its old number, here 3, while the others
    // fall to a fixed value: OlanMode to 2, Protocol to 0, ModeToTry to 1, ModemSample to 8,
    // ModemClockSync to 1 and ModemIncomingCallSample to 0. The second ModeToTry=x row checks that
    // the bad value does not spill into olanMode.
    const Case cases[] = {
        {"Port=TMX_PROFI_OLAN", 7, port},
        {"Port=TMX_XYZ", 3, port},
        {"Port=tmx_socket", 3, port},
        {"OlanMode=TMX_PARITY", 0, olanMode},
        {"OlanMode=parity", 2, olanMode},
        {"Protocol=TMX_OLAN", 1, protocol},
        {"Protocol=OLAN", 0, protocol},
        {"ModeToTry=TMX_MODEBREAK", 2, modeToTry},
        {"ModeToTry=x", 1, modeToTry},
        {"ModeToTry=x", 1, olanMode},
        {"ModemSample=ALWAYS", 4, sample},
        {"ModemSample=always", 8, sample},
        {"ModemClockSync=ALWAYS", 3, clock},
        {"ModemClockSync=timestamp", 1, clock},
        {"ModemClockSync=?", 1, clock},
        {"ModemIncomingCallSample=YES", 1, incoming},
        {"ModemIncomingCallSample=yes", 0, incoming},
    };
    for (const Case &entry : cases) {
        cfg::ConfigChannel &channel = document.channel(0);
        // These starting values make a change visible: olanMode 1 differs from both results 0 and
        // 2, and modeToTry 4 from both 2 and 1. The three modem fields are not preset, so their
        // rows depend on table order: ALWAYS leaves 4 before the unknown name must give 8, and 3
        // before it must give 1.
        channel.setup().port = 3;
        channel.setup().olanMode = 1;
        channel.setup().protocol = 1;
        channel.setup().modeToTry = 4;
        ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", entry.line})));
        EXPECT_EQ(entry.field(document.channel(0)), entry.expected) << entry.line;
    }
}

TEST_F(DocumentTest, ValuesWrittenForFieldsOutsideTheirNames) {
    // PguMode is a flag, so 7 comes back as 1 on saving. An empty Ref stores the null character,
    // which is written as an empty value again.
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", "PguMode=7", "Ref="})));
    cfg::ConfigChannel &channel = document.channel(0);
    EXPECT_EQ(channel.referenceChar(), '\0');
    // From here four fields get numbers for which the writer has no name. Their keys are left out
    // of the file, whereas the modem fields below fall back to a name.
    channel.setup().port = 9;
    channel.setup().olanMode = 5;
    channel.setup().protocol = 2;
    channel.setup().modeToTry = 3;
    channel.setModemSample(0);
    channel.setModemClockSync(0);
    channel.setModemIncomingCallSample(7);
    const auto section = savedSection("Ch000");
    EXPECT_TRUE(contains(section, "PguMode=1"));
    EXPECT_TRUE(contains(section, "Ref="));
    EXPECT_TRUE(contains(section, "ModemSample=IN_MONITOR"));
    EXPECT_TRUE(contains(section, "ModemClockSync=NEVER"));
    EXPECT_TRUE(contains(section, "ModemIncomingCallSample=NO"));
    for (const char *key : {"Port=", "OlanMode=", "Protocol=", "ModeToTry="}) {
        for (const std::string &line : section) EXPECT_NE(line.rfind(key, 0), 0u) << line;
    }
    // One header and the 41 keys of a complete section, less the four without a name: 38 lines.
    EXPECT_EQ(section.size(), 1u + 41u - 4u);
}

TEST_F(DocumentTest, ReferenceOfASectionWithoutRefIsASpace) {
    // The earlier 'x' shows that Ref is an exception to the rule that absent keys keep the old
    // value: a section without it sets a space. An empty "Ref=" gives the null character instead.
    document.channel(0).setReferenceChar('x');
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", "****************************************="})));
    EXPECT_TRUE(document.channel(0).defined());
    EXPECT_EQ(document.channel(0).referenceChar(), ' ');
}

TEST_F(DocumentTest, WhichSectionsDefineChannels) {
    // A channel becomes defined by having at least one key, and the row of asterisks is enough.
    // The number must be written with three digits and lie within 0 to 255, but the case of the
    // header does not matter.
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", "[Ch001]", "****************************************=", "[Ch256]",
                                    "Comment=never read", "[Ch0255]", "Comment=not the name of 255", "[ch255]",
                                    "Comment=names compare without case"})));
    EXPECT_FALSE(document.channel(0).defined()); // no key at all
    EXPECT_TRUE(document.channel(1).defined());
    EXPECT_TRUE(document.channel(255).defined());
    EXPECT_EQ(document.channel(255).comment(), "names compare without case");
    int defined = 0;
    // Counting all entries catches a channel set under some unexpected number by [Ch256] or
    // [Ch0255], which the single checks above would miss.
    for (int n = 0; n < cfg::kChannelCount; ++n) defined += document.channel(n).defined() ? 1 : 0;
    EXPECT_EQ(defined, 2);
}

TEST_F(DocumentTest, GeneralOptionsCompareExactly) {
    // Set before loading to tell two things apart: whether the file names a directory, and which
    // text is held. Without VEKT the first turns false and the second survives.
    document.setLibraryDirectory("/shown/before");
    ASSERT_TRUE(
        load(cfgtest::crlf({"[General]", "ADDRESS=char", "ENABLE_LONG_ADDRESSING=yes", "ENABLE_ERRORS_HANDLING=Yes"})));
    EXPECT_FALSE(document.singleReferenceChar());
    EXPECT_FALSE(document.longAddressing());
    EXPECT_FALSE(document.errorHandlingEnabled());
    EXPECT_FALSE(document.hasLibraryDirectory());
    EXPECT_EQ(document.libraryDirectory(), "/shown/before"); // the shown text stays

    // A VEKT key with nothing after it still counts as present. It is therefore written back,
    // while the three switches, being off, leave no line.
    ASSERT_TRUE(load(cfgtest::crlf({"[General]", "VEKT="})));
    EXPECT_TRUE(document.hasLibraryDirectory());
    EXPECT_EQ(document.libraryDirectory(), "");
    EXPECT_EQ(saved(), cfgtest::crlf({"[General]", "VEKT="}));
}

TEST_F(DocumentTest, AnEmptyDocumentSavesAnEmptyFile) {
    // The old content is there to prove that Save neither merges nor keeps anything, comment lines
    // included.
    directory.write("KDXLMR01.INT", cfgtest::crlf({"[General]", "ADDRESS=CHAR", "; a comment", "[Ch000]", "Ref=1"}));
    document.Save();
    EXPECT_TRUE(directory.exists("KDXLMR01.INT"));
    // With no option set and no channel defined, not even the [General] header is written; the
    // file stays, with length zero.
    EXPECT_EQ(directory.read("KDXLMR01.INT"), "");
}

TEST_F(DocumentTest, ErrorClassesAreReadAlwaysAndWrittenOnlyWithThePolicyOn) {
    // The starting classes 2, 1 and 1 let each outcome show: the first falls to 1, the second
    // would rise to 2 if lower case were accepted, and the third falls to 0.
    errors = {{6, 2, "TMX_NORESP", "No response."},
              {8, 1, "TMX_NODCD", "Carrier detect (DCD) lost."},
              {1, 1, "TMX_NAK", "NAK response."}};
    ASSERT_TRUE(
        load(cfgtest::crlf({"[Errors]", "TMX_NORESP=TEMP_ERROR", "TMX_NODCD=recovery_error", "TMX_NAK=NO_ERROR"})));
    EXPECT_FALSE(document.errorHandlingEnabled());
    EXPECT_EQ(errors[0].errorClass, 1);
    EXPECT_EQ(errors[1].errorClass, 1); // lower case is no class name
    EXPECT_EQ(errors[2].errorClass, 0);
    // The classes were read, but with the policy off and no channel defined there is nothing to
    // write.
    EXPECT_EQ(saved(), "");

    document.setErrorHandlingEnabled(true);
    document.channel(0).setDefined(true);
    const std::string file = saved();
    // Compares only the beginning of the file, which fixes the order [General], [Errors],
    // channels; the keys of Ch000 after its header are left open.
    EXPECT_EQ(file.rfind(cfgtest::crlf({"[General]", "ENABLE_ERRORS_HANDLING=YES", "[Errors]", "TMX_NORESP=TEMP_ERROR",
                                        "TMX_NODCD=TEMP_ERROR", "TMX_NAK=NO_ERROR", "[Ch000]"}),
                         0),
              0u)
        << file;
}

TEST_F(DocumentTest, LongValuesAreCutToTheirFields) {
    const std::string comment(120, 'c');
    const std::string text(100, 't');
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", "Comment=" + comment, "Channel=" + text, "PhoneNumber=" + text})));
    // The limits differ: 80 characters for the comment, 63 for the text fields of the setup. The
    // excess is cut off and the load still succeeds.
    EXPECT_EQ(document.channel(0).comment(), std::string(80, 'c'));
    EXPECT_EQ(std::string(document.channel(0).setup().channel), std::string(63, 't'));
    EXPECT_EQ(std::string(document.channel(0).setup().phoneNumber), std::string(63, 't'));
    const auto section = savedSection("Ch000");
    EXPECT_TRUE(contains(section, "Comment=" + std::string(80, 'c')));
}

TEST_F(DocumentTest, CommentsDropLineBreaksAndKeepEightyCharacters) {
    cfg::ConfigChannel &channel = document.channel(0);
    channel.setComment("line one\r\nline two\n");
    // Line breaks are removed without a space in their place, so the two words run together.
    EXPECT_EQ(channel.comment(), "line oneline two");
    const std::string exact(80, 'x');
    channel.setComment(exact);
    EXPECT_EQ(channel.comment(), exact);
    // 81 characters are one too many; the test with exactly 80 above guards the limit from the
    // other side.
    channel.setComment(exact + "y");
    EXPECT_EQ(channel.comment(), exact);
}

TEST_F(DocumentTest, AMissingFileLeavesTheDocumentAsItWas) {
    document.setSingleReferenceChar(true);
    document.channel(9).setDefined(true);
    // No file was written in this test's directory, so Load fails. It must do so before clearing
    // anything, since the switch and channel 9 are checked afterwards.
    EXPECT_FALSE(document.Load());
    EXPECT_TRUE(document.singleReferenceChar());
    EXPECT_TRUE(document.channel(9).defined());
}

TEST_F(DocumentTest, ResetUndefinesEveryEntryAndEmptiesComments) {
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch004]", "Comment=kept?", "Device=4"})));
    // Clears the mark and the comment only. As absent keys keep what an entry holds, a later
    // [Ch004] without Device would still show 4.
    document.ResetChannels();
    EXPECT_FALSE(document.channel(4).defined());
    EXPECT_EQ(document.channel(4).comment(), "");
    EXPECT_EQ(document.channel(4).setup().device, 4); // the setup stays until overwritten
}

TEST_F(DocumentTest, FreeChannelsAndReferencesInSetOrder) {
    // Leaves a gap at 2, so the search has to return the lowest free number, not the one after the
    // highest used. The same goes for the reference characters.
    for (const int n : {0, 1, 3}) {
        document.channel(n).setDefined(true);
        document.channel(n).setReferenceChar(static_cast<char>('0' + n));
    }
    EXPECT_EQ(document.FindFreeChannel(), 2);
    EXPECT_EQ(document.FindFreeReference(), '2');
}

TEST_F(DocumentTest, NewChannelsTakeTheReferenceSetInOrderThenNone) {
    std::string taken;
    // One round more than the set has characters, so the last one meets an exhausted set.
    for (int i = 0; i < 61; ++i) {
        const int number = document.FindFreeChannel();
        ASSERT_EQ(number, i);
        const char reference = document.FindFreeReference();
        taken += reference;
        document.channel(number).setDefined(true);
        document.channel(number).setReferenceChar(reference);
    }
    // Ten digits and two alphabets of 25 letters each, since v and V are not in the set. That puts
    // 'A' at index 10 + 25 = 35 and 'Z' at 59.
    EXPECT_EQ(taken.substr(0, 60), "0123456789abcdefghijklmnopqrstuwxyzABCDEFGHIJKLMNOPQRSTUWXYZ");
    EXPECT_EQ(taken[35], 'A');
    EXPECT_EQ(taken[59], 'Z');
    // 0xFF stands for no free character. The cast is needed because a plain char may be signed and
    // would then compare as -1.
    EXPECT_EQ(static_cast<unsigned char>(taken[60]), 0xFFu);
}

TEST_F(DocumentTest, SharedReferencesLoadAndCountAsUsed) {
    // Two channels may carry the same reference; loading neither refuses nor renames the second.
    // The search merely skips '0'.
    ASSERT_TRUE(load(cfgtest::crlf({"[Ch000]", "Ref=0", "[Ch007]", "Ref=0"})));
    EXPECT_EQ(document.channel(0).referenceChar(), '0');
    EXPECT_EQ(document.channel(7).referenceChar(), '0');
    EXPECT_EQ(document.FindFreeReference(), '1');
}

TEST_F(DocumentTest, AllChannelsDefinedLeavesNoFreeNumber) {
    for (int n = 0; n < cfg::kChannelCount; ++n) document.channel(n).setDefined(true);
    EXPECT_EQ(document.FindFreeChannel(), -1);
    // Out-of-range numbers reach a blank spare, never a real entry.
    EXPECT_FALSE(document.channel(256).defined());
    EXPECT_FALSE(document.channel(-1).defined());
}

TEST_F(DocumentTest, FileNameFollowsTheDriverNumber) {
    EXPECT_EQ(document.fileName(), ".\\KDXLMR01.INT");
    EXPECT_TRUE(document.setDriverNumber(32));
    EXPECT_EQ(document.fileName(), ".\\KDXLMR32.INT");
    // Valid numbers run from 1 to 32. A refused number leaves the current one in force, so the
    // file name does not change either.
    EXPECT_FALSE(document.setDriverNumber(33));
    EXPECT_FALSE(document.setDriverNumber(0));
    EXPECT_EQ(document.driverNumber(), 32);
}

// ---- the error policy with the program's status table ---------------------------------------------

TEST(ErrorTableTest, TheStatusTableWithTheClassesProposedForANewFile) {
    const cfg::ErrorTable table = cfg::defaultErrorTable();
    ASSERT_EQ(table.size(), 55u);
    EXPECT_EQ(table.front().name, "TMX_OK");
    EXPECT_EQ(table.back().name, "TMX_FDL_SAP");
    // Position and code are different things: row 32 holds code 35. Look a status up by its code
    // or name, not by index.
    EXPECT_EQ(table[32].code, 35);
    EXPECT_EQ(table[32].name, "TMX_NOTOPEN");
    EXPECT_EQ(table[32].description, "COM port is not open or TMXCONN handle is invalid(35)");
    for (const cfg::ErrorCodeEntry &row : table) {
        // Class 0 for code 0, class 2 for code 6 and class 1 for everything else.
        const int expected = row.code == 0 ? 0 : row.code == 6 ? 2 : 1;
        EXPECT_EQ(row.errorClass, expected) << row.name;
    }
    // The program's table starts from it.
    ASSERT_EQ(cfg::programErrorTable().size(), 55u);
    EXPECT_EQ(cfg::programErrorTable()[5].name, "TMX_NORESP");
    EXPECT_EQ(cfg::programErrorTable()[5].errorClass, 2);
}

TEST_F(DocumentTest, ClassesSurviveAFileWithoutThemAndAreWrittenOnlyWithThePolicyOn) {
    errors = cfg::defaultErrorTable();
    // Reads the live table at each call, so it shows the classes after the latest load. -1 is no
    // class and makes a misspelt name fail the check.
    const auto classOf = [this](std::string_view name) {
        for (const cfg::ErrorCodeEntry &row : errors) {
            if (row.name == name) return row.errorClass;
        }
        return -1;
    };
    // TMX_NORESP starts at 2 and falls to 1. The other two start at 1 and would become 2 if either
    // spelling were accepted.
    ASSERT_TRUE(load(cfgtest::crlf({"[General]", "ENABLE_ERRORS_HANDLING=YES", "[Errors]", "TMX_NORESP=TEMP_ERROR",
                                    "TMX_NODCD=recovery_error", "TMX_NAK=Recovery_Error"})));
    EXPECT_TRUE(document.errorHandlingEnabled());
    EXPECT_EQ(classOf("TMX_NORESP"), 1);
    EXPECT_EQ(classOf("TMX_NODCD"), 1); // class names are case-sensitive
    EXPECT_EQ(classOf("TMX_NAK"), 1);

    // A second file without the section keeps the first file's classes.
    directory.write("KDXLMR02.INT", cfgtest::crlf({"[General]", "ADDRESS=CHAR"}));
    ASSERT_TRUE(document.setDriverNumber(2));
    ASSERT_TRUE(document.Load());
    // The switch and the classes behave differently: a file without the key turns the switch off,
    // while the classes stay as the first file left them.
    EXPECT_FALSE(document.errorHandlingEnabled());
    EXPECT_EQ(classOf("TMX_NORESP"), 1);

    // The second file had turned this option on; with it off again nothing is left to write, so
    // the save must give an empty file.
    document.setSingleReferenceChar(false);
    document.Save();
    EXPECT_EQ(directory.read("KDXLMR02.INT"), "");

    document.setErrorHandlingEnabled(true);
    document.Save();
    // Every status in the table's order, each with the class it has now: the file read made
    // the recovery error TMX_NORESP temporary, and TMX_NOTOPEN is temporary by default.
    const std::string file = directory.read("KDXLMR02.INT");
    const std::string head = "[General]\r\nENABLE_ERRORS_HANDLING=YES\r\n[Errors]\r\n";
    ASSERT_EQ(file.rfind(head, 0), 0u) << file;
    std::vector<std::string> rows;
    // Cuts the rest after the head into rows. The assertion on the line end also stops the loop
    // from running on with npos if the last row were unterminated.
    for (std::size_t at = head.size(); at < file.size();) {
        const std::size_t end = file.find("\r\n", at);
        ASSERT_NE(end, std::string::npos) << file;
        rows.push_back(file.substr(at, end - at));
        at = end + 2;
    }
    ASSERT_EQ(rows.size(), 55u);
    EXPECT_EQ(rows[0], "TMX_OK=NO_ERROR");
    EXPECT_EQ(rows[1], "TMX_NAK=TEMP_ERROR");
    EXPECT_EQ(rows[5], "TMX_NORESP=TEMP_ERROR");
    EXPECT_EQ(rows[32], "TMX_NOTOPEN=TEMP_ERROR");
    // Starts at 1 because row 0, TMX_OK, is the one row with NO_ERROR.
    for (std::size_t i = 1; i < rows.size(); ++i) {
        EXPECT_NE(rows[i].find("=TEMP_ERROR"), std::string::npos) << rows[i];
    }
}

TEST_F(DocumentTest, AllChannelsSaveInOneFileAndLoadBack) {
    for (int n = 0; n < cfg::kChannelCount; ++n) {
        cfg::ConfigChannel &channel = document.channel(n);
        channel.setDefined(true);
        // 256 channels share 60 characters, so they repeat: channel 60 gets '0' again, like
        // channel 0.
        channel.setReferenceChar(kdx::config::kReferenceCharacters[static_cast<std::size_t>(n) % 60]);
        channel.setComment("channel " + std::to_string(n));
        channel.setup().port = TMX_SOCKET;
        channel.setup().ipAddress = 0x0A000000u + static_cast<std::uint32_t>(n);
        channel.setup().tcpPort = static_cast<std::uint16_t>(5000 + n);
    }
    // A text the file cannot carry loses its key, and only that key.
    std::strcpy(document.channel(7).setup().location, "two\nlines");
    const std::string file = saved();

    // A separate document and table make sure that everything checked below came from the file and
    // not from memory.
    cfg::ConfigurationDocument reread;
    cfg::ErrorTable rereadErrors;
    reread.setErrorTable(&rereadErrors);
    ASSERT_TRUE(reread.Load());
    for (int n = 0; n < cfg::kChannelCount; ++n) {
        const cfg::ConfigChannel &channel = reread.channel(n);
        ASSERT_TRUE(channel.defined()) << n;
        EXPECT_EQ(channel.referenceChar(), document.channel(n).referenceChar()) << n;
        EXPECT_EQ(channel.comment(), "channel " + std::to_string(n));
        EXPECT_EQ(channel.setup().ipAddress, 0x0A000000u + static_cast<std::uint32_t>(n));
        EXPECT_EQ(channel.setup().tcpPort, 5000 + n);
    }
    // No general option is set, so the first channel header opens the file.
    EXPECT_EQ(file.find("[Ch000]\r\n"), 0u);
    EXPECT_LT(file.find("[Ch254]\r\n"), file.find("[Ch255]\r\n"));
    const std::vector<std::string> seven = savedSection("Ch007");
    EXPECT_FALSE(contains(seven, "Location=two"));
    // An empty text still has its key written; only the text with a line break loses it.
    EXPECT_TRUE(contains(seven, "DeviceName="));
    EXPECT_TRUE(contains(seven, "IpAddress=10.0.0.7"));
    // Both sections have the same keys apart from Location, so the difference of one shows that no
    // other line was lost and none was added.
    EXPECT_EQ(seven.size(), savedSection("Ch008").size() - 1);
}
