// The tag address grammar on any text and data type: the host's address and block checks
// (ParseAddress, ParseBitNoField) in both channel forms and both resource widths, on driver
// objects prepared from a configuration file as a cold start prepares them, and the browser's
// check (ParseAddressForBrowseAddr).
//
// Input: byte 0 the data type (bit 7 set: a value far above the known codes), the rest the
// address text (cut at a zero byte, as the host's text would be).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "driver/core/driver_context.h"
#include "driver/data/address_parser.h"
#include "fuzz/fuzz_support.h"
#include "kdx.h"
#include "schema/address_vocabulary.h"

namespace {

using kdxfuzz::HostObject;

// Channel 1 serial, 2 behind a modem, 0 and 255 at the table's ends, 100 without a reference.
constexpr char kChannels[] = "[Ch000]\nRef=0\n"
                             "[Ch001]\nRef=A\nOlanStation=1\n"
                             "[Ch002]\nRef=m\nOlanStation=2\nUseModem=1\n"
                             "[Ch100]\nComment=no reference\n"
                             "[Ch255]\nRef=Z\nOlanStation=9\n";

struct Variant {
    const char *general;
    bool singleReferenceChar;
    bool longAddressing;
};
constexpr Variant kVariants[] = {
    {"", false, false},
    {"ADDRESS=CHAR\n", true, false},
    {"ENABLE_LONG_ADDRESSING=YES\n", false, true},
    {"ADDRESS=CHAR\nENABLE_LONG_ADDRESSING=YES\n", true, true},
};
constexpr int kVariantCount = 4;

// The started objects, one per variant, and one that never started (the browser's, whose
// context defines no channel).
HostObject *g_started[kVariantCount];
HostObject *g_unstarted[kVariantCount];

void coldStart(CTvxDrv &driver, std::uint32_t number) {
    kdxfuzz::readAsColdStart(driver, number);
    driver.started = 1;
}

// A record with a guard band behind it: the parser writes record.tag and nothing else.
struct GuardedRecord {
    KdxAddressRecord record;
    unsigned char guard[64];
};

constexpr unsigned char kGuard = 0x5C;

GuardedRecord freshRecord(const char *text, std::uint32_t dataType) {
    GuardedRecord guarded;
    std::memset(&guarded, kGuard, sizeof guarded);
    guarded.record.addressText = text;
    guarded.record.reserved = 0xCAFEF00Du;
    guarded.record.dataType = dataType;
    guarded.record.blockSize = 1;
    guarded.record.tag = TagAddress{-7, -7, 4242, -7, -7};
    return guarded;
}

void checkUntouched(const GuardedRecord &guarded, const char *text, std::uint32_t dataType) {
    FUZZ_CHECK(guarded.record.addressText == text);
    FUZZ_CHECK(guarded.record.reserved == 0xCAFEF00Du);
    FUZZ_CHECK(guarded.record.dataType == dataType);
    FUZZ_CHECK(guarded.record.blockSize == 1);
    for (unsigned char c : guarded.guard) {
        FUZZ_CHECK(c == kGuard);
    }
}

// What an accepted address's TagAddress holds, whatever the text (kdx.h's ranges).
void checkAccepted(const CTvxDrv &driver, const TagAddress &tag) {
    if (tag.channel == kdx::address::kStatusTagChannel) {
        FUZZ_CHECK(kdx::address::letterOf(tag.kind) == 'S');
    } else {
        FUZZ_CHECK(tag.channel >= 0 && tag.channel < kdx::kChannelCount);
        FUZZ_CHECK(driver.context->channels[tag.channel].defined == 1);
    }
    FUZZ_CHECK(kdx::address::kResourceLetters.find(kdx::address::letterOf(tag.kind)) != std::string_view::npos);
    FUZZ_CHECK(tag.bitNumber == -1 || (tag.bitNumber >= 0 && tag.bitNumber <= 31));
    FUZZ_CHECK(tag.valueWidth == 16 || tag.valueWidth == 32);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv) {
    kdxfuzz::initialize(argc, argv);
    kdxfuzz::InScratchDir inScratch;
    for (int k = 0; k < kVariantCount; ++k) {
        const std::uint32_t number = static_cast<std::uint32_t>(k) + 1;
        kdxfuzz::writeFile("KDXLMR0" + std::to_string(number) + ".INT",
                           std::string("[General]\n") + kVariants[k].general + kChannels);
        g_started[k] = new HostObject;
        coldStart(**g_started[k], number);
        FUZZ_CHECK((*g_started[k])->singleReferenceChar == (kVariants[k].singleReferenceChar ? 1 : 0));
        FUZZ_CHECK((*g_started[k])->longAddressing == (kVariants[k].longAddressing ? 1 : 0));
        FUZZ_CHECK((*g_started[k])->context->channels[2].setup.useModem == 1);

        g_unstarted[k] = new HostObject;
        CTvxDrv &unstarted = **g_unstarted[k];
        unstarted.context = nullptr;
        unstarted.driverNumber = number;
        unstarted.singleReferenceChar = kVariants[k].singleReferenceChar ? 1 : 0;
        unstarted.longAddressing = kVariants[k].longAddressing ? 1 : 0;
    }
    kdxfuzz::clearKernelLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    std::uint32_t dataType = data[0] & 0x7Fu;
    if ((data[0] & 0x80u) != 0) {
        dataType |= 0xFFFFFF80u;
    }
    // A copy of exactly the text's size: reading past its terminator is a sanitizer report.
    const std::size_t length = ::strnlen(reinterpret_cast<const char *>(data + 1), size - 1);
    const std::unique_ptr<char[]> text(new char[length + 1]);
    std::memcpy(text.get(), data + 1, length);
    text[length] = '\0';

    for (int k = 0; k < kVariantCount; ++k) {
        CTvxDrv &driver = **g_started[k];
        const bool browserAccepts = kdx::ParseAddressForBrowseAddr(driver, text.get());
        std::uint16_t strictResult = 1;
        TagAddress strictTag{};
        for (const bool forBlock : {false, true}) {
            GuardedRecord guarded = freshRecord(text.get(), dataType);
            const std::uint16_t result = kdx::ParseAddress(driver, guarded.record, forBlock);
            FUZZ_CHECK(result == 0 || result == 1);
            checkUntouched(guarded, text.get(), dataType);
            if (result == 0) {
                checkAccepted(driver, guarded.record.tag);
                // The browser's grammar drops tests, it adds none.
                FUZZ_CHECK(browserAccepts);
            }
            if (!forBlock) {
                strictResult = result;
                strictTag = guarded.record.tag;
            } else if (strictResult == 0) {
                // The block check only relaxes tests: it accepts the address and reads it alike.
                FUZZ_CHECK(result == 0);
                FUZZ_CHECK(std::memcmp(&guarded.record.tag, &strictTag, sizeof strictTag) == 0);
            }

            GuardedRecord bit = freshRecord(text.get(), dataType);
            const std::uint16_t bitResult = kdx::ParseBitNoField(driver, bit.record, forBlock);
            FUZZ_CHECK(bitResult == 0 || bitResult == 1);
            checkUntouched(bit, text.get(), dataType);
            if (bitResult == 0) {
                FUZZ_CHECK(bit.record.tag.bitNumber >= 0 && bit.record.tag.bitNumber <= 31);
            }
        }
        // Without a context no channel is defined, so no address names one.
        FUZZ_CHECK(!kdx::ParseAddressForBrowseAddr(**g_unstarted[k], text.get()));
        kdx::ParseBitNoFieldForBrowseAddr(**g_unstarted[k], text.get());
    }
    kdxfuzz::clearKernelLog();
    return 0;
}
