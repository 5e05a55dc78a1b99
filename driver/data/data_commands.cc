// The data path's host commands: address check (3), block check (4), block read (5, 6) and
// block write (7, 10), each on the record the request carries.
#include "driver/core/handlers.h"
#include "driver/data/address_parser.h"
#include "driver/data/block_parse.h"
#include "driver/data/block_read.h"
#include "driver/data/block_write.h"

namespace kdx {

std::int32_t ParseAddressCommand(CTvxDrv &driver, const KdxRequest &request) {
    auto *record = static_cast<KdxAddressRecord *>(request.data);
    return record != nullptr ? ParseAddress(driver, *record, false) : 1;
}

std::int32_t BlockParseCommand(CTvxDrv &driver, const KdxRequest &request) {
    auto *record = static_cast<KdxAddressRecord *>(request.data);
    return record != nullptr ? BlockParse(driver, *record) : 1;
}

std::int32_t BlockReadCommand(CTvxDrv &driver, const KdxRequest &request) {
    auto *record = static_cast<KdxBlockRecord *>(request.data);
    return record != nullptr ? DoBlockRead(driver, *record) : 1;
}

std::int32_t BlockWriteCommand(CTvxDrv &driver, const KdxRequest &request) {
    auto *record = static_cast<KdxBlockRecord *>(request.data);
    return record != nullptr ? DoBlockWrite(driver, *record) : 1;
}

} // namespace kdx
