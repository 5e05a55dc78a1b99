// The controller access operations: one thin operation in front of each data function of the
// communication library. Each looks its function up by name now, calls it once with the tag's
// channel handle, logs a failure with the library's text and answers the error class of the
// status (0 success, 1 temporary or the function is missing, 2 recovery; a recovery error on a
// modem channel has hung the modem up before the operation returns).
//
// From the KdxBlockRecord they take: the channel (tag.channel, low 16 bits), the first element
// (tag.address, low 16 bits), the element count (count, low 16 bits; all 32 bits for data block
// items), the data block (tag.address >> 16, signed) and its dword offset (low 16 bits), the CPU
// (tag.address) and the address text for the lines. A channel outside the table answers 1 and
// calls nothing.
//
// Any thread: the host's threads for reads and writes, a modem thread for the time-stamp
// reader's hang-up path.
//
// The operations the remote stations use too (the data block and clock writes, FFP_To_A,
// tagChannel) are declared in core/data_handlers.h; the rules above hold for them as well.
#pragma once

#include <cstdint>

#include "driver/core/data_handlers.h"
#include "driver/core/driver_context.h"
#include "kdx.h"
#include "tmx.h"

namespace kdx {

// Words 'R', 'C' or 'T': count 32-bit values.
std::uint16_t ReadRTCData(DriverContext &context, const KdxBlockRecord &record, char letter, std::int32_t *values);
std::uint16_t WriteRTCData(DriverContext &context, const KdxBlockRecord &record, char letter,
                           const std::int32_t *values);
// Bits 'I', 'O' or 'F': one character per element, "1" on; a read writes count characters and a
// zero, so `text` holds count + 1.
std::uint16_t ReadIOFData(DriverContext &context, const KdxBlockRecord &record, char letter, char *text);
std::uint16_t WriteOFData(DriverContext &context, const KdxBlockRecord &record, char letter, const char *text);
std::uint16_t ReadClock(DriverContext &context, const KdxBlockRecord &record, ClockRecord &clock);
// WriteClock, ReadDBItem, WriteDBItem: core/data_handlers.h.
std::uint16_t ReadDisplayRegister(DriverContext &context, const KdxBlockRecord &record, std::int32_t *value);
// The CPU status (low 16 bits of *status) of the CPU tag.address; the channel is the one the
// address text names (a status tag's TagAddress carries none). No "Failed." line.
std::uint16_t ReadStatusRegister(DriverContext &context, const KdxBlockRecord &record, std::uint32_t *status);

// The controller's floating point format (FFP) and back, through the library.
// The float the library gives; -1.0e-27 when its function is missing.
float FFPToIEEE(DriverContext &context, std::uint32_t ffp);
// The FFP value of a decimal text; 0 when the text cannot be converted or the function is
// missing, the largest value on overflow, 0 on underflow (each logged).
std::uint32_t A_To_FFP(DriverContext &context, const char *text);

} // namespace kdx
