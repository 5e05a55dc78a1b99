// Record logging: one record of a controller's time-stamp buffer becomes a value of the host
// gate it names, stamped with the time at which the controller recorded it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "driver/core/driver_context.h"
#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// Four items as the library delivers them.
struct TimeStampRecord {
    std::uint32_t gate;      // bits 16-31 data type character, bits 0-15 gate address
    std::uint32_t timeOfDay; // decimal digits HHMMSSmmm
    std::uint32_t date;      // decimal digits YYMMDD
    std::uint32_t value;
};
inline constexpr std::uint32_t kTimeStampRecordItems = 4;

// Stores `record` into its gate on the read tag's channel. 0 when stored or skipped because the
// gate is not defined, 1 when it failed (every failure is logged). A record of an unknown data
// type defines no value: after its line it stores nothing and answers 1, unless its gate is not
// defined. `context` is the driver object's live context.
std::uint16_t LogRecord(CTvxDrv &driver, DriverContext &context, const KdxBlockRecord &tag,
                        const TimeStampRecord &record);

// Gate addresses built by the driver: a channel part, letters and a number.
inline constexpr std::size_t kGateAddressSize = 32;

// Looks a gate of this driver instance up by `prefix` followed by `number` as four digits, or as
// five with long addressing; with long addressing a gate written with four digits (which the
// address grammar accepts as well) is found too. `address` receives the form with the driver's
// digit count. 0 with `gate` set, else the kernel's result (5 when no such gate,
// kernel::kUnavailable when the kernel lacks the function).
std::uint16_t findNumberedGate(const CTvxDrv &driver, const char *prefix, std::uint32_t number,
                               char (&address)[kGateAddressSize], std::uint32_t &gate);

} // namespace kdx
