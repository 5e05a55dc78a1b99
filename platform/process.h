// The calling process and whether another one still exists.
#pragma once

#include <cstdint>

namespace platform {

// The system's id of the calling process. Any thread.
std::int32_t currentProcessId();

// False only when the system says no process `pid` exists (ids of 0 and below never do). A
// process that exists but may not be signalled by this one counts as existing, and so does an
// ended one its parent has not yet reaped. Any thread.
bool processExists(std::int32_t pid);

} // namespace platform
