#include "driver/data/block_parse.h"

#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/tag_text.h"
#include "driver/data/address_parser.h"
#include "schema/address_vocabulary.h"

namespace kdx {

std::uint16_t BlockParse(CTvxDrv &driver, KdxAddressRecord &record) {
    if (driver.comOn == 0 || driver.started != 1) {
        kernel::log(kernel::kLevelNormal,
                    "KDXLMR: BlockParse() Driver loaded for 'no communication' (or file KDXLMRxx.INT not loaded)");
        return kHostRefused;
    }
    const int number = static_cast<int>(driver.driverNumber & 0xFFFFu);
    const TagText text(record.addressText); // as the host gave it
    const std::uint16_t parsed = ParseAddress(driver, record, true);
    if (parsed != 0) {
        kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() Block address '%s' failed", number, text.c_str());
        return parsed;
    }
    if (record.tag.bitNumber != -1) {
        kernel::log(kernel::kLevelNormal,
                    "KDXLMR%02d: BlockParse() failed Tag '%s'. Special digital tags not allowed as block", number,
                    text.c_str());
        return kHostRefused;
    }
    const std::int32_t size = record.blockSize;
    // By the whole kind: an M or X tag carries its sub-letter and so falls to the last case.
    switch (record.tag.kind) {
    case 'B':
        if (size > address::kDataBlockLimit) {
            kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() failed Tag '%s'. DB block size must be <= %d",
                        number, text.c_str(), static_cast<int>(address::kDataBlockLimit));
            return kHostRefused;
        }
        return kHostOk;
    case 'C': case 'T': case 'R': case 'E': case 'Z':
        if (size > address::kWordBlockLimit) {
            kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() failed Tag '%s'. block size must be <= 32",
                        number, text.c_str());
            return kHostRefused;
        }
        return kHostOk;
    case 'I': case 'O': case 'F':
        if (size > address::kBitBlockLimit) {
            kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() failed Tag '%s'. block size must be <= 128",
                        number, text.c_str());
            return kHostRefused;
        }
        return kHostOk;
    case 'K':
        if (size > address::kClockBlockLimit) {
            kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() failed Tag '%s'. block size must be <= 8",
                        number, text.c_str());
            return kHostRefused;
        }
        return kHostOk;
    case 'D':
        if (size != 1) {
            kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() failed Tag '%s'. block size must be 1",
                        number, text.c_str());
            return kHostRefused;
        }
        return kHostOk;
    default:
        kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() failed Tag '%s'. No blocks allowed", number,
                    text.c_str());
        return kHostRefused;
    }
}

} // namespace kdx
