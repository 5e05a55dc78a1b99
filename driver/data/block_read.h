// Block reads (commands 5 and 6): one tag, or `count` consecutive elements of one resource,
// read from the controller through the access operations and converted into the host's value
// buffer. A channel that is neither connected nor a modem channel is connected on the spot.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// Work space for the converted reads (E, Z; I, O, F): more than a block may have.
inline constexpr std::uint32_t kReadWorkElements = 1000;
inline constexpr std::uint32_t kWorkCharacters = 3000;

// 0 on success; else 1, the error class 2, the result of the on-demand connect (1 or 2), or the
// time-stamp reader's result. Nothing valid is in the buffer unless the result is 0. Host thread.
std::uint16_t DoBlockRead(CTvxDrv &driver, KdxBlockRecord &record);

} // namespace kdx
