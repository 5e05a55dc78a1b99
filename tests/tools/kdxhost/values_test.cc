#include "tools/kdxhost/values.h"

#include <cstring>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace kdxhost {
namespace {

using testing::ElementsAre;

TagAddress tagOf(char letter) {
    TagAddress tag{};
    tag.kind = letter;
    tag.bitNumber = -1;
    tag.valueWidth = 32;
    return tag;
}

std::vector<unsigned char> bytesOf(const std::vector<std::uint32_t> &buffer) {
    std::vector<unsigned char> bytes(buffer.size() * 4);
    std::memcpy(bytes.data(), buffer.data(), bytes.size());
    return bytes;
}

std::uint32_t floatBits(float value) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Where a write puts its values: a single value of a 16-bit or digital type in bytes 2-3,
// 32-bit values at 4k, elements of I, O, F and K blocks at 2k.
TEST(Values, WritesPlaceEachElementWhereTheDriverReadsIt) {
    std::vector<std::uint32_t> buffer;
    std::string error;

    ASSERT_TRUE(encodeValues(tagOf('F'), KDX_TYPE_DIGITAL, 1, {"1"}, buffer, error)) << error;
    EXPECT_THAT(bytesOf(buffer), ElementsAre(0, 0, 1, 0));
    ASSERT_TRUE(encodeValues(tagOf('K'), KDX_TYPE_UNSIGNED16, 1, {"0x1234"}, buffer, error)) << error;
    EXPECT_THAT(bytesOf(buffer), ElementsAre(0, 0, 0x34, 0x12));
    ASSERT_TRUE(encodeValues(tagOf('R'), KDX_TYPE_SIGNED32, 1, {"-2"}, buffer, error)) << error;
    EXPECT_THAT(buffer, ElementsAre(0xFFFFFFFEu));
    ASSERT_TRUE(encodeValues(tagOf('E'), KDX_TYPE_FLOAT, 1, {"22.75"}, buffer, error)) << error;
    EXPECT_THAT(buffer, ElementsAre(floatBits(22.75f)));
    ASSERT_TRUE(encodeValues(tagOf('R'), KDX_TYPE_SIGNED32, 3, {"1", "2", "3"}, buffer, error)) << error;
    EXPECT_THAT(buffer, ElementsAre(1u, 2u, 3u));
    ASSERT_TRUE(encodeValues(tagOf('O'), KDX_TYPE_DIGITAL, 3, {"1", "0", "1"}, buffer, error)) << error;
    EXPECT_THAT(bytesOf(buffer), ElementsAre(1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0));
    // A clock block is eight 16-bit fields, whatever type the host gave it.
    ASSERT_TRUE(encodeValues(tagOf('K'), KDX_TYPE_SIGNED32, 2, {"24", "5"}, buffer, error)) << error;
    EXPECT_THAT(bytesOf(buffer), ElementsAre(24, 0, 5, 0, 0, 0, 0, 0));
}

TEST(Values, WritesRefuseWrongCountsAndValuesOutsideTheType) {
    struct Case {
        char letter;
        std::uint8_t type;
        std::uint32_t count;
        std::vector<std::string> texts;
        const char *error;
    };
    const Case cases[] = {
        {'R', KDX_TYPE_SIGNED32, 2, {"1"}, "expected 2 values, got 1"},
        {'R', KDX_TYPE_SIGNED32, 1, {"1", "2"}, "expected 1 value, got 2"},
        {'F', KDX_TYPE_DIGITAL, 1, {"65536"}, "'65536' is not a value of type 16-bit (-32768 to 65535)"},
        {'R', KDX_TYPE_SIGNED32, 1, {"4294967296"}, "'4294967296' is not a value of type 32-bit"},
        {'R', KDX_TYPE_SIGNED32, 1, {"1.5"}, "'1.5' is not a value of type 32-bit"},
        {'E', KDX_TYPE_FLOAT, 1, {"1e39"}, "'1e39' is not a value of type float"},
        {'E', KDX_TYPE_FLOAT, 1, {"abc"}, "'abc' is not a value of type float"},
    };
    for (const Case &c : cases) {
        std::vector<std::uint32_t> buffer;
        std::string error;
        EXPECT_FALSE(encodeValues(tagOf(c.letter), c.type, c.count, c.texts, buffer, error));
        EXPECT_EQ(error, c.error);
    }
}

TEST(Values, ReadsGiveTheRawWordTheKernelCooks) {
    // A single tag's word is handed over whole: 16-bit values already sit in its upper half.
    EXPECT_THAT(rawElements(tagOf('F'), 1, {0x00010000u}), ElementsAre(0x00010000u));
    EXPECT_THAT(rawElements(tagOf('R'), 3, {7u, 8u, 9u}), ElementsAre(7u, 8u, 9u));
    // 16-bit block elements move to the upper half.
    std::vector<std::uint32_t> halves(2, 0);
    const std::uint16_t values[3] = {1, 0, 0xABCD};
    std::memcpy(halves.data(), values, sizeof values);
    EXPECT_THAT(rawElements(tagOf('I'), 3, halves), ElementsAre(0x00010000u, 0u, 0xABCD0000u));
}

TEST(Values, Formatting) {
    EXPECT_EQ(formatValue(KDX_TYPE_SIGNED32, -1234), "-1234");
    EXPECT_EQ(formatValue(KDX_TYPE_UNSIGNED32, 4294967295.0), "4294967295");
    EXPECT_EQ(formatValue(KDX_TYPE_FLOAT, 2.5), "2.5");
    EXPECT_EQ(formatValue(KDX_TYPE_FLOAT, 3), "3");
    EXPECT_EQ(formatValue(KDX_TYPE_FLOAT, static_cast<double>(0.1f)), "0.1");
}

// --hex shows the bit pattern in the width of the host type; floats stay decimal.
TEST(Values, HexFormatting) {
    EXPECT_EQ(formatValue(KDX_TYPE_SIGNED32, -7, true), "0xFFFFFFF9");
    EXPECT_EQ(formatValue(KDX_TYPE_UNSIGNED32, 4294967295.0, true), "0xFFFFFFFF");
    EXPECT_EQ(formatValue(KDX_TYPE_UNSIGNED16, 4660, true), "0x1234");
    EXPECT_EQ(formatValue(1, -1, true), "0xFFFF");
    EXPECT_EQ(formatValue(KDX_TYPE_DIGITAL, 1, true), "0x0001");
    EXPECT_EQ(formatValue(KDX_TYPE_FLOAT, 2.5, true), "2.5");
}

} // namespace
} // namespace kdxhost
