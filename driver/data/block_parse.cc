#include "driver/data/block_parse.h"

#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/tag_text.h"
#include "driver/data/address_parser.h"
#include "schema/address_vocabulary.h"

namespace kdx {
namespace {

// The host's answer for a block of `size` elements where at most `limit` form one; `what` names
// the block in the refusal ("DB " for data blocks).
std::uint16_t upTo(std::int32_t limit, std::int32_t size, const char *what, int number, const TagText &text) {
    if (size <= limit) {
        return kHostOk;
    }
    kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() failed Tag '%s'. %sblock size must be <= %d", number,
                text.c_str(), what, static_cast<int>(limit));
    return kHostRefused;
}

} // namespace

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
    case 'B': return upTo(address::kDataBlockLimit, size, "DB ", number, text);
    case 'C':
    case 'T':
    case 'R':
    case 'E':
    case 'Z': return upTo(address::kWordBlockLimit, size, "", number, text);
    case 'I':
    case 'O':
    case 'F': return upTo(address::kBitBlockLimit, size, "", number, text);
    case 'K': return upTo(address::kClockBlockLimit, size, "", number, text);
    case 'D':
        if (size != 1) {
            kernel::log(kernel::kLevelNormal, "KDXLMR%02d: BlockParse() failed Tag '%s'. block size must be 1", number,
                        text.c_str());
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
