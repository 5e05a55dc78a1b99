/*
 * Writes the PC's local time to a controller: it takes the wall clock, converts it to local time,
 * reshapes that into a clock record and hands it to WriteClock, whose result is returned
 * unchanged.
 */
#include "driver/remote/clock_sync.h"

#include "driver/core/data_handlers.h"
#include "driver/core/driver_context.h"
#include "driver/core/host_result.h"
#include "driver/core/remote_handlers.h"
#include "platform/clock.h"

namespace kdx {

ClockRecord clockRecordOf(const std::tm &local) {
    ClockRecord clock{};
    clock.week = 0;
    clock.dayInWeek = 0;
    // The year of the century (tm_year counts from 1900).
    clock.year = static_cast<std::uint16_t>(local.tm_year % 100);
    // tm_mon counts from 0, so January (0) is written as 1 and December (11) as 12.
    clock.month = static_cast<std::uint16_t>(local.tm_mon + 1);
    clock.day = static_cast<std::uint16_t>(local.tm_mday);
    clock.hour = static_cast<std::uint16_t>(local.tm_hour);
    clock.minute = static_cast<std::uint16_t>(local.tm_min);
    clock.second = static_cast<std::uint16_t>(local.tm_sec);
    return clock;
}

std::uint16_t ClockSync(CTvxDrv &driver, KdxBlockRecord &record) {
    DriverContext *context = liveContext(driver);
    if (context == nullptr) {
        return kHostRefused;
    }
    std::tm local{};
    // Without a converted time nothing is written, so the zeroed tm never reaches the controller.
    if (!platform::localTime(platform::wallClockSeconds(), local)) {
        return kHostRefused;
    }
    return WriteClock(*context, record, clockRecordOf(local));
}

} // namespace kdx
