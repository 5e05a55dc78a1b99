// makeTime on Windows: the system's time-zone rules through TzSpecificLocalTimeToSystemTime, which
// (unlike the C library's mktime) accepts times before 1970 and needs no 64-bit time_t. The zone
// is the system's; the TZ variable is not read.
#include "platform/clock.h"

#include "platform/windows/time_conversion.h"

namespace platform {

std::int64_t makeTime(std::tm &broken) { return windows::unixSecondsOfLocal(broken); }

} // namespace platform
