// Dialling and hanging up the remote stations of modem channels. Each procedure runs on a thread
// of its own or directly on its caller's thread, keeps the channel's modem state up to date and
// reports through that state and the host log.
//
// Two procedures of one channel are kept apart by their claims on its modem state
// (modem_state.h): a procedure that loses its claim logs a line and does nothing else.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "driver/core/driver_context.h"
#include "driver/core/driver_threads.h"
#include "driver/remote/modem_state.h"

namespace kdx {

// One run of a procedure, created by its starter and owned by the procedure, which releases it
// when it returns. While a record lives it counts as a procedure running on its context, so
// the end of the driver instance waits for it.
struct ModemThreadRecord {
    ModemThreadRecord(DriverContext &context, std::uint16_t channel, std::uint16_t driverNumber,
                      std::uint32_t withSampling)
        : context(context), channel(channel), driverNumber(driverNumber), withSampling(withSampling),
          running_(context) {}
    ModemThreadRecord(const ModemThreadRecord &) = delete;
    ModemThreadRecord &operator=(const ModemThreadRecord &) = delete;

    DriverContext &context;
    std::uint16_t channel;      // 0 to 255
    std::uint16_t driverNumber; // printed in every line
    std::uint32_t withSampling; // non-zero: sampling on after the dial, off before the hang-up

private:
    ContextProcedure running_;
};

using ModemProcedure = void (*)(std::unique_ptr<ModemThreadRecord>);

// Dials the station (connect mode 2); ends in MODEM_CONNECTED, or MODEM_SAMPLING with sampling,
// or back in MODEM_IDLE when the dial fails. Modem thread.
void ConnectThread(std::unique_ptr<ModemThreadRecord> record);
// Hangs a connected modem channel up; ends in MODEM_IDLE, or MODEM_STOPPING (still connected)
// when the library refuses. Host thread (DISCONNECT) or modem thread (after a time-stamp read).
void DisonnectThread(std::unique_ptr<ModemThreadRecord> record);
// Hangs up after a recovery error: ends in MODEM_IDLE and not connected whatever the hang-up
// answered. The thread that met the error: any.
void DisonnectThreadAfterError(std::unique_ptr<ModemThreadRecord> record);

// Runs `procedure` with `record` on a new driver thread of the record's context. False when the
// thread cannot be started: the record is released and nothing has run; the starter logs its
// own line. Host thread or modem thread.
bool StartModemProcedure(ModemProcedure procedure, std::unique_ptr<ModemThreadRecord> record);

// Waits until no procedure runs on the context any more and joins the threads started on it,
// so that none is still inside the plug-in's code. Host thread, before a context is deleted.
void WaitForModemProcedures(DriverContext &context);

} // namespace kdx
