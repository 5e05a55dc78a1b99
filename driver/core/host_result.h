// What a command gives back to the host: 0 success, 1 a refusal or a failure, 2 a failure that
// needs recovery. They are the status table's error classes, so the class of a controller
// operation goes back to the host as it is.
#pragma once

#include <cstdint>

#include "schema/status_table.h"

namespace kdx {

enum HostResult : std::uint16_t {
    kHostOk = status::NO_ERROR,
    kHostRefused = status::TEMP_ERROR, // also a missing library function, a bad address or request
    kHostRecovery = status::RECOVERY_ERROR,
};

} // namespace kdx
