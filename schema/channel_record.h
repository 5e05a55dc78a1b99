// One communication channel as the driver keeps it: the library's setup block followed by the
// driver's own per-channel state. Shared by the driver, the address browser and the
// configurator, which is why it depends on nothing but the library contract.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "tmx.h"

namespace kdx {

inline constexpr int kChannelCount = 256;                   // channels the configuration file can define
inline constexpr int kLastChannel = kChannelCount - 1;      // the highest number an address may name
inline constexpr int kChannelTableSize = kChannelCount + 1; // one spare record after the last channel
inline constexpr std::size_t kCommentSize = 256;

// Modem connection states (the value a modem STATUS tag shows).
enum ModemState : std::uint16_t {
    MODEM_IDLE = 0,
    MODEM_CONNECTING = 4,
    MODEM_ENABLING_SAMPLING = 5,
    MODEM_CONNECTED = 6,
    MODEM_SAMPLING = 7,
    MODEM_STOPPING = 9,
    MODEM_DISCONNECTING = 10
};

struct ChannelRecord {
    TmxChannelSetup setup;     // passed to the library as it is
    TmxHandle channelHandle;   // written by TmxConnectChannel, kept after a disconnect; only
                               // through channelHandleOf() and storeChannelHandle()
    std::int32_t defined;      // 1 when the file has a section for the channel
    char referenceChar;        // key "Ref"
    std::uint16_t modemSample; // gate flag while sampling: 4 always, 8 in monitor
    std::uint16_t modemIncomingCallSample;
    std::uint16_t modemClockSync; // 3 always, 2 with time stamps, 1 never
    std::uint16_t modemState;     // ModemState; only through modemStateOf(), and moved only by
                                  // the driver's modem-state module
    char comment[kCommentSize];   // key "Comment"
};

// A number the configuration file can give a channel, 0 to kLastChannel.
constexpr bool isChannelNumber(int channel) { return channel >= 0 && channel <= kLastChannel; }
// A number with a record in a channel table: every channel and the spare record after them.
constexpr bool hasChannelRecord(int channel) { return channel >= 0 && channel < kChannelTableSize; }

static_assert(std::is_standard_layout_v<ChannelRecord> && std::is_trivially_copyable_v<ChannelRecord>,
              "ChannelRecord is plain data at fixed offsets");

// The host's threads and the modem threads share these two fields without a lock: every read
// and write goes through an atomic view of the whole value.
inline std::atomic_ref<std::int32_t> connectedFlag(ChannelRecord &record) {
    return std::atomic_ref<std::int32_t>(record.setup.connected);
}
inline std::atomic_ref<std::uint16_t> modemStateOf(ChannelRecord &record) {
    return std::atomic_ref<std::uint16_t>(record.modemState);
}
// The handle is stored whole by a dial on a modem thread while the host's threads read it.
inline TmxHandle channelHandleOf(const ChannelRecord &record) {
    return std::atomic_ref<TmxHandle>(const_cast<TmxHandle &>(record.channelHandle)).load();
}
inline void storeChannelHandle(ChannelRecord &record, TmxHandle handle) {
    std::atomic_ref<TmxHandle>(record.channelHandle).store(handle);
}
inline bool isConnected(const ChannelRecord &record) {
    // atomic_ref needs a non-const object; the load does not modify it.
    return std::atomic_ref<std::int32_t>(const_cast<std::int32_t &>(record.setup.connected)).load() != 0;
}

static_assert(alignof(std::int32_t) >= std::atomic_ref<std::int32_t>::required_alignment);
static_assert(alignof(std::uint16_t) >= std::atomic_ref<std::uint16_t>::required_alignment);
static_assert(alignof(TmxHandle) >= std::atomic_ref<TmxHandle>::required_alignment);

} // namespace kdx
