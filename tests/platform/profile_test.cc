/*
 * Reads and writes files of [section] and key=value lines in a temporary directory and compares
 * the values, or the exact bytes on disk, with what is expected. The fixture's file() writes the
 * input and get() reads one value through getProfileString, with "FAIL" standing for not found.
 * What has been read is cached between calls, so several tests read a file before they change it,
 * to prove that the next read notices. Later tests cover readings that keep their content, both
 * writers, readers beside a writing thread and, on Windows, agreement with the system's reader.
 */
#include "platform/profile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#include <vector>

#include "platform/filesystem.h"
#include "temp_dir.h"

namespace {

using platform_test::readFile;
using platform_test::TempDir;
using platform_test::writeFile;

// The names of a key list as the buffer holds them, up to the list's final zero.
std::vector<std::string> splitList(const char *buffer, std::size_t length) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // A zero closes a name, so "Port" and "Ref" with their zeros, 9 bytes, give two names. Bytes
    // after the last zero would be dropped, and two zeros in a row would give an empty name.
    for (std::size_t i = 0; i < length; ++i) {
        if (buffer[i] == '\0') {
            names.emplace_back(buffer + start, i - start);
            start = i + 1;
        }
    }
    return names;
}

// GoogleTest makes a new fixture for each test, and with it a new dir_, so the tests can all use
// the default file name.
class PlatformProfileTest : public ::testing::Test {
protected:
    std::string file(const std::string &content, const std::string &name = "KDXLMR01.INT") {
        const std::string path = dir_.file(name);
        writeFile(path, content);
        return path;
    }
    // Returns exactly the characters the call reports, so the zeros inside a key list survive. A
    // null key asks for that list.
    std::string get(const std::string &path, const char *section, const char *key, const char *defaultText = "FAIL",
                    std::size_t size = 1000) {
        // One byte more than the call is told of, filled with 'X': the check below fails if no
        // zero was written at n, and stays inside the vector even for n equal to size.
        std::vector<char> buffer(size + 1, 'X');
        const std::size_t n = platform::getProfileString(path, section, key, defaultText, buffer.data(), size);
        EXPECT_EQ(buffer[n], '\0');
        return std::string(buffer.data(), n);
    }
    TempDir dir_;
};

TEST_F(PlatformProfileTest, LookupIgnoresCaseAndTheFirstMatchWins) {
    const std::string path = file("; the driver's file\n"
                                  "[General]\n"
                                  "  ADDRESS  =  CHAR  \n"
                                  "VEKT=/opt/vekt\n"
                                  "address=second\n"
                                  "[general]\n"
                                  "VEKT=from the second section\n"
                                  "Extra=only here\n");
    // The first of the two addresses wins, and the blanks around key and value are dropped.
    EXPECT_EQ(get(path, "GENERAL", "address"), "CHAR");
    EXPECT_EQ(get(path, "general", "Vekt"), "/opt/vekt");
    // Only the first section of a name is served.
    EXPECT_EQ(get(path, "General", "Extra"), "FAIL");
    // readProfileValue looks up by the same rules but answers nullopt for a missing key, so no
    // default can be mistaken for a value.
    EXPECT_EQ(platform::readProfileValue(path, "general", "ADDRESS"), "CHAR");
    EXPECT_EQ(platform::readProfileValue(path, "General", "Missing"), std::nullopt);
}

TEST_F(PlatformProfileTest, MissingFileSectionOrKeyGiveTheDefault) {
    const std::string path = file("[General]\nADDRESS=CHAR\n");
    struct Case {
        std::string file;
        const char *section;
        const char *key;
        const char *defaultText;
        std::string expected;
    } cases[] = {
        {path, "General", "VEKT", "FAIL", "FAIL"},
        {path, "Ch000", "Port", "FAIL", "FAIL"},
        {dir_.file("absent.INT"), "General", "ADDRESS", "FAIL", "FAIL"},
        {path, "General", "VEKT", nullptr, ""},
        {path, "General", "VEKT", "", ""},
    };
    // A null default reads as empty text. The result is the length without the final zero: 4 for
    // "FAIL", 0 for an empty default.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        std::vector<char> buffer(64, 'X');
        const std::size_t n =
            platform::getProfileString(c.file, c.section, c.key, c.defaultText, buffer.data(), buffer.size());
        EXPECT_EQ(std::string(buffer.data()), c.expected);
        EXPECT_EQ(n, c.expected.size());
    }
}

TEST_F(PlatformProfileTest, EmptyValueIsPresentAndFailValueReadsAsItIs) {
    const std::string path = file("[Ch001]\n****************************************=\nPort=FAIL\n");
    // Empty text instead of the default shows that the key was found; asterisks are ordinary
    // characters in a key.
    EXPECT_EQ(get(path, "Ch001", "****************************************", "FAIL"), "");
    // The default differs from "FAIL" here, so the answer can only have come from the file.
    EXPECT_EQ(get(path, "Ch001", "Port", "default"), "FAIL");
}

TEST_F(PlatformProfileTest, KeyListInFileOrderWithDuplicates) {
    const std::string path = file("[Ch001]\n"
                                  "****************************************=\n"
                                  "Comment=first\n"
                                  "; a comment is no key\n"
                                  "a line without an equals sign\n"
                                  "=no key\n"
                                  "Port=TMX_COM\n"
                                  "Comment=again\n"
                                  "\n"
                                  "[Ch002]\n"
                                  "Port=TMX_SOCKET\n");
    // The driver's way: a buffer of 1000 pre-filled with "FAIL".
    char buffer[1000] = "FAIL";
    const std::size_t n = platform::getProfileString(path, "ch001", nullptr, "FAIL", buffer, sizeof buffer);
    // The list keeps the order and spelling of the file and names "Comment" twice. The comment,
    // the line without an equals sign and the line with an empty key are left out.
    const std::vector<std::string> expected{"****************************************", "Comment", "Port", "Comment"};
    EXPECT_EQ(splitList(buffer, n), expected);
    // A name counts with its zero: 40 + 1, 7 + 1, 4 + 1 and 7 + 1 make 62. The zero that ends the
    // list stands at buffer[62] and is not counted.
    EXPECT_EQ(n, 41u + 8u + 5u + 8u);
    EXPECT_EQ(buffer[n], '\0');
    EXPECT_EQ(platform::profileKeyNames(path, "CH001"), expected);
    EXPECT_EQ(platform::profileSectionNames(path), (std::vector<std::string>{"Ch001", "Ch002"}));
}

TEST_F(PlatformProfileTest, SectionWithoutKeysCountsAsAbsent) {
    const std::string path = file("[Ch000]\n; nothing here\n[Ch001]\n[Ch002]\nPort=TMX_COM\n");
    char buffer[1000] = "";
    // A section with only a comment, one with no lines and one that does not exist answer alike.
    // The default comes back as a plain string of 4 characters, not as a list.
    for (const char *section : {"Ch000", "Ch001", "Ch009"}) {
        SCOPED_TRACE(section);
        const std::size_t n = platform::getProfileString(path, section, nullptr, "FAIL", buffer, sizeof buffer);
        EXPECT_EQ(n, 4u);
        EXPECT_STREQ(buffer, "FAIL");
    }
    // The explicit length keeps the zero after "Port": a list of one name is 5 characters long,
    // which tells it from a default text.
    EXPECT_EQ(get(path, "Ch002", nullptr), std::string("Port\0", 5));
}

TEST_F(PlatformProfileTest, ValuesAreCutToTheBuffer) {
    const std::string path = file("[General]\nVEKT=/opt/vekt\n");
    // One byte of the size goes to the final zero. "/opt/vekt" has 9 characters: size 10 holds it
    // whole, 9 leaves 8 of them, and 1 leaves room for the zero alone.
    struct Case {
        std::size_t size;
        std::string expected;
    } cases[] = {{100, "/opt/vekt"}, {10, "/opt/vekt"}, {9, "/opt/vek"}, {2, "/"}, {1, ""}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(get(path, "General", "VEKT", "FAIL", c.size), c.expected);
    }
    // A default is cut the same way; size 0 touches nothing.
    EXPECT_EQ(get(path, "General", "Missing", "FAIL", 3), "FA");
    char untouched = 'X';
    EXPECT_EQ(platform::getProfileString(path, "General", "VEKT", "FAIL", &untouched, 0), 0u);
    EXPECT_EQ(untouched, 'X');
}

TEST_F(PlatformProfileTest, ValuesInAPairOfQuotesReadWithoutThem) {
    struct Case {
        const char *written; // what follows "Value=" on the line
        const char *read;
    } cases[] = {
        {"\"Pump house\"", "Pump house"},
        {" \t \"Pump house\"  ", "Pump house"}, // blanks outside go
        {"\" Pump house \"", " Pump house "},   // blanks inside stay
        {"\"Pump house", "\"Pump house"},       // one end only
        {"Pump house\"", "Pump house\""},
        {"\"\"", ""},                             // empty quotes
        {"\"", "\""},                             // a lone quote is no pair
        {"Pump \"house\" 2", "Pump \"house\" 2"}, // quotes in the middle
        {"\"Pump\" \"house\"", "Pump\" \"house"}, // only the enclosing pair goes
        {"\"\"Pump house\"\"", "\"Pump house\""}, // only one pair
        {"'Pump house'", "Pump house"},           // single quotes alike
        {"'Pump house\"", "'Pump house\""},       // quotes that differ are no pair
    };
    std::string content = "[Ch001]\n";
    // All cases go into one file, and the index ties the key to its case: Value0 is the first,
    // Value1 the second.
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        content += "Value" + std::to_string(i) + "=" + cases[i].written + "\n";
    }
    const std::string path = file(content);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].written);
        const std::string key = "Value" + std::to_string(i);
        EXPECT_EQ(get(path, "Ch001", key.c_str()), cases[i].read);
        // Both ways of reading must take the quotes off alike.
        EXPECT_EQ(platform::readProfileValue(path, "Ch001", key), cases[i].read);
    }

    // The quotes go before the value is cut: a cut value is the start of the unquoted one.
    const std::string cut = file("[Ch001]\nComment = \"Pump house\"\n", "cut.INT");
    // Size 11 just holds the 10 characters and the zero. Cutting first would leave "Pump hous with
    // its opening quote there, and a quote at one end only is no pair, so it would stay.
    struct CutCase {
        std::size_t size;
        std::string expected;
    } cuts[] = {{12, "Pump house"}, {11, "Pump house"}, {10, "Pump hous"}, {5, "Pump"}, {2, "P"}, {1, ""}};
    for (const CutCase &c : cuts) {
        SCOPED_TRACE(c.size);
        EXPECT_EQ(get(cut, "Ch001", "Comment", "FAIL", c.size), c.expected);
    }
}

TEST_F(PlatformProfileTest, ValuesThatWouldReadOtherwiseAreWrittenInOneMorePairOfQuotes) {
    // Reading drops blanks at both ends and one enclosing pair of quotes. A value that has either
    // would come back changed unless another pair is put around it, which the reader then takes
    // off. A lone quote, or one at a single end, reads back as it is.
    const std::vector<std::string> values = {
        "\"Pump house\"", " padded ", "\tleading", "trailing ", "'single'",           "\"\"", "\" \"", "\"",
        "\"one end",      "plain",    "a \"b\" c", "",          "\"Pump\" \"house\"",
    };
    const std::string path = dir_.file("KDXLMR03.INT");
    const std::string whole = dir_.file("KDXLMR04.INT");
    // The same values go through both writers, key by key into the first file and as one list into
    // the second, so that the two files can be compared byte for byte.
    std::vector<std::pair<std::string, std::string>> entries;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::string key = "Value" + std::to_string(i);
        ASSERT_TRUE(platform::writeProfileString(path, "Ch001", key.c_str(), values[i].c_str()));
        entries.emplace_back(key, values[i]);
    }
    ASSERT_TRUE(platform::writeProfileFile(whole, {{"Ch001", entries}}));
    for (std::size_t i = 0; i < values.size(); ++i) {
        SCOPED_TRACE(values[i]);
        const std::string key = "Value" + std::to_string(i);
        EXPECT_EQ(get(path, "Ch001", key.c_str()), values[i]);
        EXPECT_EQ(get(whole, "Ch001", key.c_str()), values[i]);
    }
    // Only what needs it is enclosed; both writers store a value alike.
    const std::string text = readFile(path);
    // The line ends at both sides of the text tie the match to a whole line; a missing or surplus
    // quote would not be found.
    EXPECT_NE(text.find("\r\nValue0=\"\"Pump house\"\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nValue1=\" padded \"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nValue7=\"\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nValue9=plain\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\nValue10=a \"b\" c\r\n"), std::string::npos);
    EXPECT_EQ(readFile(whole), text);

    // Rewriting a value in place encloses it the same way, and an unchanged value writes nothing.
    ASSERT_TRUE(platform::writeProfileString(path, "Ch001", "Value9", "'quoted'"));
    EXPECT_NE(readFile(path).find("\r\nValue9=\"'quoted'\"\r\n"), std::string::npos);
    EXPECT_EQ(get(path, "Ch001", "Value9"), "'quoted'");
}

TEST_F(PlatformProfileTest, KeyListsAreCutAndEndInTwoZeros) {
    const std::string path = file("[S]\nabc=1\ndefgh=2\n");
    // "abc" and "defgh" take 4 and 6 bytes with their zeros, and one more zero ends the list, so
    // size 11 holds everything and the result is 10. A smaller buffer keeps size - 2 characters
    // and ends in two zeros: size 10 gives 8 and cuts the second name to "defg". Sizes 2 and 1
    // have room for zeros only.
    struct Case {
        std::size_t size;
        std::string bytes; // the buffer's first `size` bytes
        std::size_t result;
    } cases[] = {
        {11, std::string("abc\0defgh\0\0", 11), 10},
        {10, std::string("abc\0defg\0\0", 10), 8},
        {6, std::string("abc\0\0\0", 6), 4},
        {5, std::string("abc\0\0", 5), 3},
        {3, std::string("a\0\0", 3), 1},
        {2, std::string("\0\0", 2), 0},
        {1, std::string("\0", 1), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        // The four bytes past the stated size are there to catch a write beyond it.
        std::vector<char> buffer(c.size + 4, 'X');
        EXPECT_EQ(platform::getProfileString(path, "S", nullptr, "FAIL", buffer.data(), c.size), c.result);
        EXPECT_EQ(std::string(buffer.data(), c.size), c.bytes);
        EXPECT_EQ(buffer[c.size], 'X') << "wrote past the buffer";
    }
}

TEST_F(PlatformProfileTest, CrlfAndLfAreBothRead) {
    const std::string path =
        file("\xEF\xBB\xBF[General]\r\nADDRESS=CHAR\r\nVEKT = C:\\Vekt \r\n[Ch001]\nPort=TMX_COM\r\nRef=A");
    // The file starts with a UTF-8 byte order mark. If it were taken as part of the first line,
    // [General] would not be recognised and the look-up would give the default.
    EXPECT_EQ(get(path, "General", "ADDRESS"), "CHAR");
    // The blank before the CRLF is dropped along with the line end.
    EXPECT_EQ(get(path, "General", "VEKT"), "C:\\Vekt");
    EXPECT_EQ(platform::profileKeyNames(path, "Ch001"), (std::vector<std::string>{"Port", "Ref"}));
    // The last line has no line end and still counts.
    EXPECT_EQ(get(path, "Ch001", "Ref"), "A");
}

TEST_F(PlatformProfileTest, OutlineGivesTheLinesOfWhatTheReadersSee) {
    const std::string path = file("\xEF\xBB\xBFstray=before any section\r\n"
                                  "; comment\r\n"
                                  "[General]\r\n"
                                  "ADDRESS = CHAR \r\n"
                                  "\r\n"
                                  "no equals sign\n"
                                  "[Ch001]\n"
                                  "Port=TMX_COM\n"
                                  "port=second\n"
                                  "=empty key\n");
    const auto outline = platform::profileOutline(path);
    ASSERT_TRUE(outline.has_value());
    ASSERT_EQ(outline->sections.size(), 2u);
    EXPECT_EQ(outline->sections[0].name, "General");
    EXPECT_EQ(outline->sections[0].line, 3);
    ASSERT_EQ(outline->sections[0].entries.size(), 1u);
    EXPECT_EQ(outline->sections[0].entries[0].key, "ADDRESS");
    EXPECT_EQ(outline->sections[0].entries[0].value, "CHAR");
    EXPECT_EQ(outline->sections[0].entries[0].line, 4);
    // The outline lists duplicates, so "port" is here although a look-up would serve only the
    // first "Port".
    ASSERT_EQ(outline->sections[1].entries.size(), 2u);
    EXPECT_EQ(outline->sections[1].entries[1].key, "port");
    EXPECT_EQ(outline->sections[1].entries[1].line, 9);
    EXPECT_EQ(outline->ignoredLines, (std::vector<int>{1, 6, 10}));
    // nullopt tells a missing file from one that merely has no sections.
    EXPECT_FALSE(platform::profileOutline(dir_.file("absent.ini")).has_value());
}

TEST_F(PlatformProfileTest, WindowsStyleRelativeNamesUseTheCurrentDirectory) {
    const std::string saved = platform::currentDirectory();
    ASSERT_TRUE(platform::setCurrentDirectory(dir_.path()));
    // The result is only kept here. A failing ASSERT at this point would end the test with the
    // process still in the temporary directory.
    const bool written = platform::writeProfileString(".\\KDXLMR07.INT", "General", "ADDRESS", "CHAR");
    // Written with a backslash and read with a slash, the two names must lead to one file.
    const std::string viaSlash = get("./KDXLMR07.INT", "General", "ADDRESS");
    ASSERT_TRUE(platform::setCurrentDirectory(saved));
    EXPECT_TRUE(written);
    EXPECT_EQ(viaSlash, "CHAR");
    EXPECT_EQ(readFile(dir_.file("KDXLMR07.INT")), "[General]\r\nADDRESS=CHAR\r\n");
    // The same file by absolute path, from another current directory.
    EXPECT_EQ(get(dir_.file("KDXLMR07.INT"), "general", "address"), "CHAR");
}

// ---- noticing changes -----------------------------------------------------------------------

#if !defined(_WIN32) // file times to the nanosecond (utimensat)
void setModified(const std::string &path, timespec when) {
    // The first element is the access time, the second the modification time; both get the same
    // value.
    const timespec times[2] = {when, when};
    // A failing ASSERT leaves only this helper, and the test that called it goes on.
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}
#endif

#if !defined(_WIN32) // file times to the nanosecond (utimensat)
TEST_F(PlatformProfileTest, InPlaceRewriteWithinOneSecondIsNoticed) {
    const std::string path = file("[General]\nADDRESS=AAAA\n");
    setModified(path, timespec{1700000000, 100});
    // Fills the cache with the first content, which the second read must not be given.
    EXPECT_EQ(get(path, "General", "ADDRESS"), "AAAA");
    // Same inode, same size, same second: only the nanoseconds tell.
    writeFile(path, "[General]\nADDRESS=BBBB\n");
    // The time is set by hand, 100 nanoseconds after the first. Left to the clock it could differ
    // by whole seconds, and the test would prove less.
    setModified(path, timespec{1700000000, 200});
    EXPECT_EQ(get(path, "General", "ADDRESS"), "BBBB");
}
#endif

TEST_F(PlatformProfileTest, ReplacedAndRemovedFilesAreNoticed) {
    const std::string path = file("[General]\nADDRESS=AAAA\n");
    EXPECT_EQ(get(path, "General", "ADDRESS"), "AAAA");
    const std::string other = dir_.file("new.INT");
    writeFile(other, "[General]\nADDRESS=CCCC\n");
    // The new content has the same length as the old, so the size alone cannot give the change
    // away.
    std::filesystem::rename(other, path); // replaces the file, also on Windows
    EXPECT_EQ(get(path, "General", "ADDRESS"), "CCCC");
    ASSERT_TRUE(std::filesystem::remove(path));
    // Once the file is gone, the cached content must not be served in its place.
    EXPECT_EQ(get(path, "General", "ADDRESS"), "FAIL");
    EXPECT_FALSE(platform::profileFileExists(path));
}

TEST_F(PlatformProfileTest, AReadingAnswersFromTheFileAsItWasWhenTaken) {
    const std::string path = file("[General]\nADDRESS=AAAA\n[Ch001]\nRef=A\n[ch001]\nRef=B\n[Empty]\n");
    const platform::ProfileReading reading(path);
    writeFile(path, "[General]\nADDRESS=BBBB\n");
    // With the cache emptied too, the reading can answer only from content it holds itself.
    platform::flushProfileCache();
    char buffer[64];
    ASSERT_EQ(reading.getString("general", "address", "FAIL", buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "AAAA");
    // The same question put to the file gives the new text, so the write did arrive.
    EXPECT_EQ(get(path, "General", "ADDRESS"), "BBBB");
    // The same rules as the file's form: the first section of a name, empty ones absent.
    reading.getString("CH001", "Ref", "FAIL", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "A");
    reading.getString("Empty", nullptr, "FAIL", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "FAIL");
    // Unlike the look-ups, the list of names shows the second section of a name and the section
    // without keys.
    EXPECT_EQ(reading.sectionNames(), (std::vector<std::string>{"General", "Ch001", "ch001", "Empty"}));

    const platform::ProfileReading absent(dir_.file("none.INT"));
    // A reading of a missing file can be used like any other: look-ups give the default and there
    // are no sections.
    absent.getString("General", "ADDRESS", "FAIL", buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "FAIL");
    EXPECT_TRUE(absent.sectionNames().empty());
}

TEST_F(PlatformProfileTest, ManyChannelSectionsReadBack) {
    std::string content = "[General]\nADDRESS=CHAR\n";
    for (int channel = 0; channel < 256; ++channel) {
        char section[16];
        // The number is padded to three digits, giving Ch000 to Ch255. With brackets, line end and
        // zero that is 9 bytes, inside the 16.
        std::snprintf(section, sizeof section, "[Ch%03d]\n", channel);
        content += section;
        content += "Port=TMX_COM\nDevice=" + std::to_string(channel) + "\n";
    }
    // A second section of a name and an empty one: as in a short file, the first wins and an
    // empty section is absent.
    content += "[CH007]\nDevice=second\n[Empty]\n";
    const std::string path = file(content);
    for (int channel = 0; channel < 256; ++channel) {
        char section[16];
        // Even channels are asked for as "Ch" and odd ones as "cH", so case must not matter in a
        // long file either. For channel 7 the answer has to be 7, from the first section, and not
        // "second" from [CH007].
        std::snprintf(section, sizeof section, channel % 2 == 0 ? "Ch%03d" : "cH%03d", channel);
        ASSERT_EQ(get(path, section, "Device"), std::to_string(channel)) << section;
    }
    EXPECT_EQ(get(path, "Empty", nullptr), "FAIL");
    // One past the last channel: a name close to existing ones must not match.
    EXPECT_EQ(get(path, "Ch256", "Device"), "FAIL");
}

// ---- writing --------------------------------------------------------------------------------

TEST_F(PlatformProfileTest, WriteCreatesFileSectionAndKey) {
    const std::string path = dir_.file("KDXLMR02.INT");
    ASSERT_TRUE(platform::writeProfileString(path, "General", "ADDRESS", "CHAR"));
    // Empty text stores the key with nothing after the equals sign, so it is still found. A null
    // value would mean deletion.
    ASSERT_TRUE(platform::writeProfileString(path, "General", "VEKT", ""));
    ASSERT_TRUE(platform::writeProfileString(path, "Ch000", "Port", "TMX_COM"));
    // Sections and keys follow in the order of the calls, and lines made by the writer end in
    // CRLF.
    EXPECT_EQ(readFile(path), "[General]\r\nADDRESS=CHAR\r\nVEKT=\r\n[Ch000]\r\nPort=TMX_COM\r\n");
    EXPECT_EQ(get(path, "General", "VEKT"), "");
}

TEST_F(PlatformProfileTest, WriteReplacesInPlaceAndKeepsEveryOtherLine) {
    const std::string original = "; written by hand\n"
                                 "[General]\n"
                                 "ADDRESS=CHAR\n"
                                 "VEKT = /old\n"
                                 "vekt=duplicate\n"
                                 "\n"
                                 "; channels follow\n"
                                 "[Ch001]\n"
                                 "Port=TMX_COM";
    const std::string path = file(original);
    EXPECT_EQ(get(path, "General", "VEKT"), "/old"); // cached before the write
    ASSERT_TRUE(platform::writeProfileString(path, "GENERAL", "vekt", "/new"));
    // Only the first of the two duplicates changes, the one that look-ups serve. The new line has
    // no blanks around the equals sign but keeps the LF of the line it replaces.
    EXPECT_EQ(readFile(path), "; written by hand\n[General]\nADDRESS=CHAR\nVEKT=/new\nvekt=duplicate\n\n"
                              "; channels follow\n[Ch001]\nPort=TMX_COM");
    EXPECT_EQ(get(path, "General", "VEKT"), "/new");

    // A new key goes after the section's last entry, before the blank line and the comment.
    ASSERT_TRUE(platform::writeProfileString(path, "General", "ENABLE_LONG_ADDRESSING", "YES"));
    ASSERT_TRUE(platform::writeProfileString(path, "Ch001", "Device", "3"));
    ASSERT_TRUE(platform::writeProfileString(path, "Ch002", "Port", "TMX_SOCKET"));
    // Added lines end in CRLF even among LF lines. The last line had no line end, so one is put
    // after it first; otherwise "Port=TMX_COM" and "Device=3" would run together.
    EXPECT_EQ(readFile(path), "; written by hand\n[General]\nADDRESS=CHAR\nVEKT=/new\nvekt=duplicate\n"
                              "ENABLE_LONG_ADDRESSING=YES\r\n\n"
                              "; channels follow\n[Ch001]\nPort=TMX_COM\r\nDevice=3\r\n[Ch002]\r\nPort=TMX_SOCKET\r\n");
}

TEST_F(PlatformProfileTest, WriteDeletesKeysAndSections) {
    const std::string path = file(
        "[General]\r\nADDRESS=CHAR\r\nVEKT=/a\r\nvekt=/b\r\n[Ch001]\r\nPort=TMX_COM\r\n[ch001]\r\nRef=A\r\n[Ch002]\r\nPort=TMX_COM\r\n");
    // A null value deletes the key with its duplicates. If only the first went, "vekt=/b" would
    // take its place and the next read would return "/b".
    ASSERT_TRUE(platform::writeProfileString(path, "General", "VEKT", nullptr));
    EXPECT_EQ(get(path, "General", "VEKT"), "FAIL");
    // A null key deletes the whole section, and both [Ch001] and [ch001] go, since case does not
    // count.
    ASSERT_TRUE(platform::writeProfileString(path, "CH001", nullptr, nullptr));
    EXPECT_EQ(readFile(path), "[General]\r\nADDRESS=CHAR\r\n[Ch002]\r\nPort=TMX_COM\r\n");
    // Deleting what is absent succeeds and leaves the file (and a missing file) alone.
    EXPECT_TRUE(platform::writeProfileString(path, "Ch009", nullptr, nullptr));
    EXPECT_TRUE(platform::writeProfileString(path, "General", "Missing", nullptr));
    EXPECT_EQ(readFile(path), "[General]\r\nADDRESS=CHAR\r\n[Ch002]\r\nPort=TMX_COM\r\n");
    EXPECT_TRUE(platform::writeProfileString(dir_.file("none.INT"), "General", nullptr, nullptr));
    EXPECT_FALSE(platform::profileFileExists(dir_.file("none.INT")));
}

TEST_F(PlatformProfileTest, WriteRefusesWhatCannotBeReadBack) {
    const std::string path = file("[General]\r\nADDRESS=CHAR\r\n");
    // These texts would not survive the way back: a line break would split the entry in two, an
    // equals sign would end the key early, a leading semicolon would make the line a comment, and
    // the blank before "padded" would be dropped.
    struct Case {
        const char *section;
        const char *key;
        const char *value;
    } cases[] = {
        {nullptr, "ADDRESS", "CHAR"}, {"General", "ADDRESS", "two\nlines"}, {"General", "A=B", "x"},
        {"General", ";comment", "x"}, {"Gen]eral", "ADDRESS", "x"},         {"", "ADDRESS", "x"},
        {"General", "", "x"},         {"General", " padded", "x"},          {"Gen\r\neral", "K", "x"},
    };
    for (const Case &c : cases) {
        // Only the section can be null in these cases; a string must not be built from a null
        // pointer.
        SCOPED_TRACE(std::string(c.section ? c.section : "(null)") + "/" + c.key);
        EXPECT_FALSE(platform::writeProfileString(path, c.section, c.key, c.value));
    }
    EXPECT_EQ(readFile(path), "[General]\r\nADDRESS=CHAR\r\n");
    // The writer creates a missing file but not the directories above it.
    EXPECT_FALSE(platform::writeProfileString(dir_.file("no/such/dir/KDXLMR01.INT"), "General", "ADDRESS", "CHAR"));
}

TEST_F(PlatformProfileTest, WholeFileWriteReplacesTheContentInOneGo) {
    const std::string path = file("[Old]\nStale=1\n");
    ASSERT_EQ(get(path, "Old", "Stale"), "1"); // cached before the write
    // The list replaces the content and is not merged into it: [Old] is gone afterwards, from the
    // cache as well as from the file.
    ASSERT_TRUE(platform::writeProfileFile(
        path, {{"General", {{"ADDRESS", "CHAR"}}},
               {"Ch000", {{"****************************************", ""}, {"Port", "TMX_COM"}}}}));
    EXPECT_EQ(readFile(path), "[General]\r\nADDRESS=CHAR\r\n[Ch000]\r\n"
                              "****************************************=\r\nPort=TMX_COM\r\n");
    EXPECT_EQ(get(path, "Old", "Stale"), "FAIL");
    EXPECT_EQ(get(path, "ch000", "port"), "TMX_COM");

    // An empty list is accepted and leaves no content.
    ASSERT_TRUE(platform::writeProfileFile(path, {}));
    EXPECT_EQ(readFile(path), "");
}

TEST_F(PlatformProfileTest, WholeFileWriteRefusesWhatCannotBeReadBackAndWritesNothing) {
    const std::string path = file("[Keep]\nA=1\n");
    // One fault in each list: a bracket in the section name, an equals sign in the key, a line
    // break in the value, an empty key.
    const std::vector<std::vector<platform::ProfileSection>> refused = {
        {{"Bad]Name", {}}},
        {{"Ch000", {{"Key=", "1"}}}},
        {{"Ch000", {{"Comment", "two\nlines"}}}},
        {{"Ch000", {{"", "1"}}}},
    };
    for (const auto &sections : refused) {
        std::string reason;
        EXPECT_FALSE(platform::writeProfileFile(path, sections, &reason));
        EXPECT_FALSE(reason.empty());
    }
    // The old content is intact after all the refusals, so a bad list must be found out before the
    // file is replaced.
    EXPECT_EQ(readFile(path), "[Keep]\nA=1\n");
}

#if !defined(_WIN32) // the C library's texts for errno
TEST_F(PlatformProfileTest, WholeFileWriteThatFailsSaysWhy) {
    struct Case {
        std::string path;
        const char *reason;
    };
    const std::string directory = dir_.file("taken");
    // A directory in the file's place makes the write fail for the superuser too, whom permission
    // bits would not stop.
    ASSERT_EQ(::mkdir(directory.c_str(), 0755), 0);
    for (const Case &c : {Case{directory, "Is a directory"},
                          Case{dir_.file("no/such/dir/KDXLMR01.INT"), "No such file or directory"}}) {
        SCOPED_TRACE(c.path);
        std::string reason;
        EXPECT_FALSE(platform::writeProfileFile(c.path, {{"General", {{"ADDRESS", "CHAR"}}}}, &reason));
        EXPECT_EQ(reason, c.reason);
    }
}
#endif

#if !defined(_WIN32) // POSIX permission bits
TEST_F(PlatformProfileTest, WriteKeepsThePermissionBits) {
    const std::string path = file("[General]\nADDRESS=CHAR\n");
    // Under the common umask of 022 a new file gets 0644, so a replacement that did not take over
    // the old bits would show.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    ASSERT_TRUE(platform::writeProfileString(path, "General", "ADDRESS", "NUM"));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask removes the file type, which st_mode holds as well.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()), std::filesystem::directory_iterator()),
              1);
}
#endif

TEST_F(PlatformProfileTest, ReadersSeeWholeValuesWhileAnotherThreadWrites) {
    const std::string path = file("[General]\nVALUE=old\nOTHER=kept\n");
    // The flag and the counter are shared by the three readers and the writing thread, hence
    // atomic; the buffers belong to one reader each.
    std::atomic<bool> stop{false};
    std::atomic<int> bad{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 3; ++i) {
        readers.emplace_back([&] {
            char buffer[64];
            while (!stop.load()) {
                platform::getProfileString(path, "General", "VALUE", "FAIL", buffer, sizeof buffer);
                const std::string value = buffer;
                // Either the old value or one of the new ones is right, depending on the moment.
                // "FAIL" or empty text would mean that the reader met a file that was missing or
                // half written.
                if (value != "old" && value.rfind("new", 0) != 0) ++bad;
                platform::getProfileString(path, "General", "OTHER", "FAIL", buffer, sizeof buffer);
                // This key is never written, so any other answer shows that rewriting its
                // neighbour disturbed it.
                if (std::string(buffer) != "kept") ++bad;
            }
        });
    }
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(platform::writeProfileString(path, "General", "VALUE", ("new" + std::to_string(round)).c_str()));
    }
    stop = true;
    for (std::thread &reader : readers) reader.join();
    EXPECT_EQ(bad.load(), 0);
    // After the last of the 200 rounds, numbered from 0, no earlier value may linger in the cache.
    EXPECT_EQ(get(path, "General", "VALUE"), "new199");
}

#if defined(_WIN32)
// The system's own reader gives the answers this layer gives where the documentation of
// GetPrivateProfileString decides them. (Where it does not, or where Wine's reader departs from
// it, this layer keeps the documented answer: a list cut to size - 2 ending in two zeros, a
// quoted value unquoted before it is cut; Wine also lists a key written as "=value" and takes
// "; key=value" for an entry of the key "; key".)
TEST_F(PlatformProfileTest, SystemReaderAgreesOnWhatIsDocumented) {
    const std::string path = file("[Ch001]\n"
                                  "Port = TMX_COM \n"
                                  "Quoted=\"Pump house\"\n"
                                  "Single='x'\n"
                                  "; Comment=no\n"
                                  "port=second\n"
                                  "Empty=\n"
                                  "[ch001]\n"
                                  "Other=later section\n"
                                  "[Ch002]\n"
                                  "Port=TMX_SOCKET\n");
    // A null key asks for the names of the section's keys, and a null section for the names of the
    // sections.
    const char *lookups[][2] = {{"Ch001", "Port"},  {"CH001", "quoted"}, {"Ch001", "Single"},
                                {"Ch001", "Empty"}, {"Ch001", "Other"},  {"Ch002", "Port"},
                                {"Ch003", "Port"},  {"Ch001", nullptr},  {nullptr, nullptr}};
    for (const auto &lookup : lookups) {
        SCOPED_TRACE(std::string(lookup[0] ? lookup[0] : "(null)") + "/" + (lookup[1] ? lookup[1] : "(null)"));
        char ours[256];
        char system[256];
        // Filled with 'X' so that a final zero that was not written shows in the comparison.
        std::memset(ours, 'X', sizeof ours);
        std::memset(system, 'X', sizeof system);
        const std::size_t n = platform::getProfileString(path, lookup[0], lookup[1], "FAIL", ours, sizeof ours);
        // The path includes its directory; the system would look for a bare file name in the
        // Windows directory.
        const DWORD m = ::GetPrivateProfileStringA(lookup[0], lookup[1], "FAIL", system, sizeof system, path.c_str());
        EXPECT_EQ(n, m);
        // The explicit length takes in the final zero and keeps the zeros between the names of a
        // list, where a plain string comparison would stop at the first.
        EXPECT_EQ(std::string(ours, n + 1), std::string(system, m + 1));
    }
}
#endif

} // namespace
