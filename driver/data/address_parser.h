// The tag address grammar: the host's address check (command 3) and the block check's parse,
// which fill the record's TagAddress, and the address browser's variant, which only answers
// whether an address is acceptable. Every refusal writes its line to the host log.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// 0 when the address is accepted and record.tag filled, 1 when it is refused (record.tag is then
// partly filled). forBlock relaxes the data type tests (but for K, S and M tags) and the bit
// form's. Reads the driver object's addressing options and its live context's channels.
std::uint16_t ParseAddress(CTvxDrv &driver, KdxAddressRecord &record, bool forBlock);
// The bit step of ParseAddress: the two-digit bit number at the end of the address.
std::uint16_t ParseBitNoField(CTvxDrv &driver, KdxAddressRecord &record, bool forBlock);

// The address browser's check: the same grammar without length, data type, modem channel or
// start tests, on the channels of driver.context (the browser's own context; none defines no
// channel). Writes nothing but its log lines.
bool ParseAddressForBrowseAddr(const CTvxDrv &driver, const char *addressText);
bool ParseBitNoFieldForBrowseAddr(const CTvxDrv &driver, const char *addressText);

} // namespace kdx
