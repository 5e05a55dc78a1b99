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
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/core/driver_context.h"
#include "kdx.h"
#include "tmx.h"

namespace kdx {

// The tag's channel number as the operations use it.
inline int tagChannel(const KdxBlockRecord &record) { return record.tag.channel & 0xFFFF; }

// Words 'R', 'C' or 'T': count 32-bit values.
std::uint16_t ReadRTCData(DriverContext &context, const KdxBlockRecord &record, char letter, std::int32_t *values);
std::uint16_t WriteRTCData(DriverContext &context, const KdxBlockRecord &record, char letter,
                           const std::int32_t *values);
// Bits 'I', 'O' or 'F': one character per element, "1" on; a read writes count characters and a
// zero, so `text` holds count + 1.
std::uint16_t ReadIOFData(DriverContext &context, const KdxBlockRecord &record, char letter, char *text);
std::uint16_t WriteOFData(DriverContext &context, const KdxBlockRecord &record, char letter, const char *text);
std::uint16_t ReadClock(DriverContext &context, const KdxBlockRecord &record, ClockRecord &clock);
std::uint16_t WriteClock(DriverContext &context, const KdxBlockRecord &record, const ClockRecord &clock);
std::uint16_t ReadDisplayRegister(DriverContext &context, const KdxBlockRecord &record, std::int32_t *value);
// Data block items from the tag's block and dword offset, count items.
std::uint16_t ReadDBItem(DriverContext &context, const KdxBlockRecord &record, std::uint32_t *items);
std::uint16_t WriteDBItem(DriverContext &context, const KdxBlockRecord &record, const std::uint32_t *items);
// The CPU status (low 16 bits of *status) of the CPU tag.address; the channel is the one the
// address text names (a status tag's TagAddress carries none). No "Failed." line.
std::uint16_t ReadStatusRegister(DriverContext &context, const KdxBlockRecord &record, std::uint32_t *status);

// Data block access with every argument from the caller: the low 16 bits of the library's
// status, neither logged nor classified; 1 when the function is missing (with its line).
std::uint16_t ReadDBItemRaw(DriverContext &context, TmxHandle handle, std::int32_t block, std::uint32_t first,
                            std::uint32_t *count, std::uint32_t *items);
std::uint16_t WriteDBItemRaw(DriverContext &context, TmxHandle handle, std::int32_t block, std::uint32_t first,
                             std::uint32_t count, const std::uint32_t *items);

// The controller's floating point format (FFP) and back, through the library.
// The float the library gives; -1.0e-27 when its function is missing.
float FFPToIEEE(DriverContext &context, std::uint32_t ffp);
// The FFP value of a decimal text; 0 when the text cannot be converted or the function is
// missing, the largest value on overflow, 0 on underflow (each logged).
std::uint32_t A_To_FFP(DriverContext &context, const char *text);
inline constexpr std::size_t kFfpTextSize = 32;
// Lets the library write the decimal text of `ffp` and answers its result; 0 with the text
// untouched when the function is missing. The text is terminated within its size.
std::int32_t FFP_To_A(DriverContext &context, std::uint32_t ffp, char (&text)[kFfpTextSize]);

} // namespace kdx
