/*
 * Keeps a channel record's handle and connected flag in step with what the communication library
 * reports. Both directions take the same path: check the channel, look up the function, call it,
 * then either change the flag or log the failure. A failed call leaves the flag at its previous
 * value.
 */
#include "driver/core/channel_connection.h"

#include "driver/core/kernel.h"
#include "driver/core/library_loader.h"
#include "tmx.h"

namespace kdx {

using kernel::kLevelNormal;
using kernel::log;

std::uint16_t ConnectChannel(DriverContext &context, int channel, std::int32_t mode) {
    if (!hasChannelRecord(channel)) {
        return kChannelFunctionMissing;
    }
    const auto connect = libraryFunction<TmxConnectChannelFunction>(context, "TmxConnectChannel", {"ConnectChannel"});
    if (connect == nullptr) {
        return kChannelFunctionMissing;
    }
    ChannelRecord &record = context.channels[channel];
    // The library writes the handle into a local first: reads of the channel on other threads
    // (a modem channel is read while it dials) see the old handle or the new one, whole.
    TmxHandle handle = channelHandleOf(record);
    const std::int32_t status = connect(&handle, &record.setup, mode, 0);
    // Stored before the status is examined, so the record takes whatever the call left in the
    // local, even on failure. A call that writes nothing puts the old handle back.
    storeChannelHandle(record, handle);
    if (status == TMX_OK || status == TMX_NORESP) {
        connectedFlag(record).store(1);
        return kChannelOk;
    }
    log(kLevelNormal, "KDXLMR%02d: ConnectChannel() %d Failed. TMX Error: %s", context.driverNumber, channel,
        statusText(context, status));
    return kChannelLibraryFailed;
}

std::uint16_t DisconnectChannel(DriverContext &context, int channel) {
    if (!hasChannelRecord(channel)) {
        return kChannelFunctionMissing;
    }
    const auto disconnect =
        libraryFunction<TmxDisconnectChannelFunction>(context, "TmxDisconnectChannel", {"DisconnectChannel"});
    if (disconnect == nullptr) {
        return kChannelFunctionMissing;
    }
    ChannelRecord &record = context.channels[channel];
    const std::int32_t status = disconnect(channelHandleOf(record), 0, 0);
    // Narrower than connecting: TMX_NORESP is a failure here, and the channel stays marked as
    // connected.
    if (status == TMX_OK) {
        connectedFlag(record).store(0);
        return kChannelOk;
    }
    log(kLevelNormal, "KDXLMR%02d: DisconnectChannel() %d Failed. TMX Error: %s", context.driverNumber, channel,
        statusText(context, status));
    return kChannelLibraryFailed;
}

const char *statusText(const DriverContext &context, std::int32_t status) {
    // The lookup function may be absent, and it may return null; both become an empty string
    // because callers pass the result to %s.
    if (context.statusText == nullptr) {
        return "";
    }
    const char *text = context.statusText(status);
    return text != nullptr ? text : "";
}

} // namespace kdx
