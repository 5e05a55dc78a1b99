// The state of one driver instance with communication: created by ColdStart, deleted by
// EndKdx (or by the cold start that fails). Channels are indexed by channel number.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>

#include "driver/core/driver_object.h"
#include "platform/library.h"
#include "schema/channel_record.h"
#include "tmx.h"

namespace kdx {

inline constexpr int kKeyNameCount = 256;
inline constexpr std::size_t kKeyNameSize = 300;
inline constexpr std::size_t kContextLibraryDirectorySize = 260;

struct DriverContext {
    DriverContext();
    // Releases the object only: the library is unloaded by Shutdown before deletion.
    virtual ~DriverContext();
    DriverContext(const DriverContext &) = delete;
    DriverContext &operator=(const DriverContext &) = delete;

    char keyNameTable[kKeyNameCount][kKeyNameSize]; // key names of the section being read
    std::uint16_t driverNumber;
    void *vektUsrModule;                  // VektUsr.Dll, null until loaded
    void *vektDllModule;                  // VektDll.Dll; every function comes from it
    platform::SymbolTable vektDllSymbols; // its export table, while it is loaded
    ChannelRecord channels[kChannelTableSize];
    char libraryDirectory[kContextLibraryDirectorySize]; // empty: the system's search
    std::uint8_t clientId;
    std::int32_t singleReferenceChar;
    TmxMessageFunction statusText; // the library's TmxMessage

    // The driver object this context was created for; lets a command tell a context of ours
    // from whatever an unstarted host object holds.
    CTvxDrv *owner;
    // Procedures (modem threads) running on this context; EndKdx waits for zero before the
    // context goes. Take it with ContextProcedure (driver_threads.h).
    std::atomic<int> runningProcedures;
    // Per channel: a hang-up holds it (HangUpClaim, remote/modem_state.h), one at a time. Only
    // hang-ups use it, never the data path's reads and writes.
    std::atomic<bool> hangUpUnderWay[kChannelTableSize];
};

// A channel of the configuration file: a channel number with a section of its own.
inline bool isDefinedChannel(const DriverContext &context, int channel) {
    return isChannelNumber(channel) && context.channels[channel].defined != 0;
}

static_assert(std::is_trivial_v<CTvxDrv> && std::is_standard_layout_v<CTvxDrv>,
              "the host's memory is the driver object without construction");

// Creates the context of `driver` (all zero, owner set) and records it as live.
DriverContext *createContext(CTvxDrv &driver);
// Forgets and deletes a context made by createContext; null is ignored.
void destroyContext(DriverContext *context);
// The driver object's context when it is one that createContext made for this object and that
// still lives; null otherwise (also for the garbage of a never-started host object). Takes no
// lock: every command calls it.
DriverContext *liveContext(const CTvxDrv &driver);
// Makes the record of live contexts now. The plug-in's load-time object calls it first, so that
// the record outlives that object, whose destruction may still check a context. Host thread,
// at load.
void PrepareContextRegistry();

} // namespace kdx
