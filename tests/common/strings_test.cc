// The string table of VektCom.Dll (ids 1000 + status code) and the status texts behind it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <set>
#include <string>

#include "common/status_texts.h"
#include "common/vektcom.h"

namespace {

// Checks ComLoadString against known texts, lengths and awkward buffer sizes, then
// vekt::statusText against the placeholder text that the same table holds. One parameterized body
// runs over the StringCase values, while the plain tests walk id ranges and edge cases. Several
// buffers are pre-filled with 'x', so a terminator found in them must come from the call. The
// tests share no state and can run in any order.
struct StringCase {
    unsigned id;
    const char *text;
};

// GoogleTest finds this by argument-dependent lookup and prints, say, id_1003 instead of the
// struct's raw bytes.
void PrintTo(const StringCase &c, std::ostream *out) { *out << "id_" << c.id; }

// The instances run as Texts/StringTable, so they do not clash with the plain tests of suite
// StringTable.
class StringTable : public ::testing::TestWithParam<StringCase> {};

TEST_P(StringTable, HoldsTheStatusText) {
    const StringCase c = GetParam();
    char buffer[256];
    std::memset(buffer, 'x', sizeof buffer);
    const int length = ComLoadString(c.id, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, c.text);
    EXPECT_EQ(length, static_cast<int>(std::strlen(c.text)));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, StringTable,
    ::testing::Values(StringCase{1000, "Everything is OK."}, StringCase{1001, "NAK response."},
                      StringCase{1003, "Invalid BCC/CRC."}, StringCase{1004, "Invalid response."},
                      StringCase{1005, "Bad connection R410->TMX6."}, StringCase{1006, "No response."},
                      StringCase{1007, "No response after restart"}, StringCase{1008, "Carrier detect (DCD) lost."},
                      StringCase{1010, "Bad parameter."}, StringCase{1044, "Fatal internal error."},
                      StringCase{1050, "Wrong Olan station ($STATION)."},
                      StringCase{1051, "Wrong TMX firmware ($TMXVER)."}, StringCase{1062, "WaitForObject aborded"},
                      StringCase{1071, "Cannot Activate SAP"}, StringCase{1072, "Unknown error #%d."}));

// Codes 0 to 71 have texts of their own: none is empty, none is the placeholder of a code
// without one, no two are the same (a shifted or repeated entry would be).
TEST(StringTable, EveryCodeHasItsOwnEntry) {
    std::set<std::string> texts;
    // Stops before 1072, whose text is the placeholder itself and would fail the find below.
    for (unsigned id = 1000; id <= 1071; ++id) {
        char buffer[256];
        EXPECT_GT(ComLoadString(id, buffer, sizeof buffer), 0) << "id " << id;
        const std::string text = buffer;
        EXPECT_EQ(text.find("Unknown error"), std::string::npos) << "id " << id;
        EXPECT_TRUE(texts.insert(text).second) << "id " << id << " repeats '" << text << "'";
    }
}

TEST(StringTable, IdsWithoutStringGiveAnEmptyText) {
    // 999 and 1073 lie just outside the table; the last two ids would turn negative in a signed
    // 32-bit int.
    for (unsigned id : {0u, 999u, 1073u, 2000u, 0x80000000u, 0xFFFFFFFFu}) {
        char buffer[16];
        std::memset(buffer, 'x', sizeof buffer);
        EXPECT_EQ(ComLoadString(id, buffer, sizeof buffer), 0) << "id " << id;
        EXPECT_EQ(buffer[0], '\0') << "id " << id;
    }
}

TEST(StringTable, CutsToTheBufferAndStaysTerminated) {
    char buffer[8];
    std::memset(buffer, 'x', sizeof buffer);
    // Size 5 leaves room for four characters and the terminator in buffer[4].
    EXPECT_EQ(ComLoadString(1000, buffer, 5), 4);
    EXPECT_STREQ(buffer, "Ever");
    EXPECT_EQ(buffer[5], 'x'); // nothing written past the given size

    EXPECT_EQ(ComLoadString(1000, buffer, 1), 0);
    EXPECT_EQ(buffer[0], '\0');

    // Puts the marker back: with size 0 or below not even a terminator may be written.
    buffer[0] = 'x';
    EXPECT_EQ(ComLoadString(1000, buffer, 0), 0);
    EXPECT_EQ(ComLoadString(1000, buffer, -3), 0);
    EXPECT_EQ(buffer[0], 'x');
    EXPECT_EQ(ComLoadString(1000, nullptr, 8), 0);
}

TEST(StatusText, CodeWithoutEntryTakesTheUnknownTextWithItsNumber) {
    char format[64];
    ComLoadString(vekt::kUnknownStatusId, format, sizeof format);
    // 72 is the first code without its own text; the last value is the smallest int, written so
    // that the literal fits.
    for (int code : {72, 73, 1000, -1, -2147483647 - 1}) {
        char expected[64];
        std::snprintf(expected, sizeof expected, format, code);
        EXPECT_EQ(vekt::statusText(code), expected);
    }
    // Literal texts, because the loop takes its expectation from the table and would follow a
    // wrong wording there.
    EXPECT_EQ(vekt::statusText(72), "Unknown error #72.");
    EXPECT_EQ(vekt::statusText(-1), "Unknown error #-1.");
}

} // namespace
