#include "tools/kdxhost/address_type.h"

#include <gtest/gtest.h>

#include "kdx.h"

namespace kdxhost {
namespace {

// The type read and write give an address without one: the letter's, digital for bit forms,
// whose length depends on the channel part and the number of element digits.
TEST(AddressType, TheTypeTheLetterRequires) {
    struct Case {
        const char *address;
        bool referenceMode;
        bool longAddressing;
        int type; // -1: none
    };
    const Case cases[] = {
        {"001R0100", false, false, KDX_TYPE_SIGNED32},
        {"001r010005", false, false, KDX_TYPE_DIGITAL},
        {"001R01000", false, true, KDX_TYPE_SIGNED32}, // five digits with long addressing
        {"001R0100005", false, true, KDX_TYPE_DIGITAL},
        {"AR010005", true, false, KDX_TYPE_DIGITAL},
        {"001C0005", false, false, KDX_TYPE_UNSIGNED32},
        {"001D0000", false, false, KDX_TYPE_SIGNED32},
        {"001B000500003", false, false, KDX_TYPE_UNSIGNED32},
        {"001B00050000301", false, false, KDX_TYPE_DIGITAL},
        {"001Z0020", false, false, KDX_TYPE_SIGNED32},
        {"001E0010", false, false, KDX_TYPE_FLOAT},
        {"001I0000", false, false, KDX_TYPE_DIGITAL},
        {"001K0005", false, false, KDX_TYPE_UNSIGNED16},
        {"009MSTATUS", false, false, KDX_TYPE_UNSIGNED16},
        {"001Q0001", false, false, -1},
        {"001", false, false, -1},
    };
    for (const Case &c : cases) {
        const auto type = requiredDataType(c.address, c.referenceMode, c.longAddressing);
        EXPECT_EQ(type ? static_cast<int>(*type) : -1, c.type) << c.address;
    }
}

} // namespace
} // namespace kdxhost
