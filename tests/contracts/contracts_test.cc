// The records keep their documented layout on this (64-bit) target too: widths and order are
// those of the contract, pointers widened with natural alignment.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "kdx.h"
#include "tmx.h"
#include "tvxkrn.h"

TEST(Contracts, ChannelSetupIsFiveHundredTwelveBytesWithFixedOffsets) {
    EXPECT_EQ(sizeof(TmxChannelSetup), 512u);
    // No pointer in the block: the offsets are the same on every target.
    EXPECT_EQ(offsetof(TmxChannelSetup, olanStation), 424u);
    EXPECT_EQ(offsetof(TmxChannelSetup, ipAddress), 432u);
    EXPECT_EQ(offsetof(TmxChannelSetup, bDstSap), 440u);
}

TEST(Contracts, GateDefinitionFieldsSitWhereTheKernelPutsThem) {
    GateDefinition gate;
    std::memset(&gate, 0, sizeof gate);
    auto *bytes = reinterpret_cast<unsigned char *>(&gate);
    gate.kind = 1;
    gate.driverIndex = 0x01020304;
    EXPECT_EQ(bytes[164], 1);
    EXPECT_EQ(bytes[168], 0x04); // little-endian 32-bit at 168
    EXPECT_EQ(bytes[171], 0x01);
    EXPECT_EQ(sizeof gate, 328u);
}

TEST(Contracts, RecordsWidenOnlyTheirPointers) {
    EXPECT_EQ(offsetof(KdxRequest, command), sizeof(void *));
    EXPECT_EQ(offsetof(KdxBlockRecord, tag), sizeof(void *) + 4);
    EXPECT_EQ(sizeof(TagAddress), 20u);
    EXPECT_EQ(offsetof(KdxColdStartData, comOn), 12u);
    EXPECT_EQ(sizeof(ClockRecord), 16u);
}
