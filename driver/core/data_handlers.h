// The seam between the remote stations and the data path, declared below both: the controller
// access operations that the time-stamp reader, record logging and clock synchronisation call.
// The data path implements them with the others of its kind (data/controller_access.h, whose
// rules they follow: the look-up at every use, the failure line, the error class); the remote
// stations know them only from here. Any thread.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/core/driver_context.h"
#include "kdx.h"
#include "tmx.h"

namespace kdx {

// The tag's channel number as the operations use it.
inline int tagChannel(const KdxBlockRecord &record) { return record.tag.channel & 0xFFFF; }

// The eight clock fields of the tag's channel.
std::uint16_t WriteClock(DriverContext &context, const KdxBlockRecord &record, const ClockRecord &clock);
// Data block items from the tag's block and dword offset, count items.
std::uint16_t ReadDBItem(DriverContext &context, const KdxBlockRecord &record, std::uint32_t *items);
std::uint16_t WriteDBItem(DriverContext &context, const KdxBlockRecord &record, const std::uint32_t *items);

// Data block access with every argument from the caller: the low 16 bits of the library's
// status, neither logged nor classified; 1 when the function is missing (with its line).
std::uint16_t ReadDBItemRaw(DriverContext &context, TmxHandle handle, std::int32_t block, std::uint32_t first,
                            std::uint32_t *count, std::uint32_t *items);
std::uint16_t WriteDBItemRaw(DriverContext &context, TmxHandle handle, std::int32_t block, std::uint32_t first,
                             std::uint32_t count, const std::uint32_t *items);

inline constexpr std::size_t kFfpTextSize = 32;
// Lets the library write the decimal text of `ffp` (the controller's floating point format) and
// answers its result; 0 with the text untouched when the function is missing. The text is
// terminated within its size.
std::int32_t FFP_To_A(DriverContext &context, std::uint32_t ffp, char (&text)[kFfpTextSize]);

} // namespace kdx
