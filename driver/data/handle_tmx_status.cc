/*
 * Maps a controller status to the error class its caller returns, in two steps through the status
 * table: first a driver class, then the error class. A recovery error on a modem channel also
 * hangs the line up.
 */
#include "driver/data/handle_tmx_status.h"

#include "driver/core/channel_connection.h"
#include "driver/core/kernel.h"
#include "driver/core/remote_handlers.h"

namespace kdx {

std::uint16_t HandleTmxStatus(DriverContext &context, std::int32_t status, int channel) {
    // A channel outside the table has no record: no station to name, no modem to hang up.
    ChannelRecord *record = hasChannelRecord(channel) ? &context.channels[channel] : nullptr;
    const unsigned station = record != nullptr ? record->setup.olanStation : 0u;

    const status::DriverClass driverClass = status::driverClassOf(status);
    if (driverClass == status::DriverClass::TemporaryLogged) {
        kernel::log(kernel::kLevelNormal,
                    "KDXLMR%02d: HandleTmxStatus(): iStatus==default, OlanStation=%u, return=TEMP_ERROR",
                    context.driverNumber, station);
    }
    const status::ErrorClass errorClass = status::errorClassOf(driverClass);
    // All three conditions must hold; the null test comes before the setup is read, so a channel
    // outside the table still gets its class but never a hang-up.
    if (errorClass == status::RECOVERY_ERROR && record != nullptr && record->setup.useModem != 0) {
        kernel::log(kernel::kLevelNormal, "KDXLMR%02d: HandleTmxStatus(): %s, closing modem to station %u",
                    context.driverNumber, statusText(context, status), station);
        // Runs on this thread, and its outcome does not change the class returned.
        HangUpAfterRecoveryError(context, channel);
    }
    return errorClass;
}

} // namespace kdx
