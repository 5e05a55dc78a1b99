// The per-instance driver object. The host allocates it (the size GetKdxInfo reports), passes
// it in every request and never constructs it: plain data, no virtual functions, no member that
// needs construction. ColdStart sets every member that later commands read.
// Only C headers here, so that a syntax-only 32-bit compile can prove the layout.
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "kdx.h"

namespace kdx {
struct DriverContext;
inline constexpr size_t kDriverLibraryDirectorySize = 263;
} // namespace kdx

struct CTvxDrv {
    int32_t singleReferenceChar; // 1: the channel part of an address is one reference character
    int32_t longAddressing;      // 1: controller resource numbers have five digits
    uint8_t clientId;            // host kernel client of this instance
    char libraryDirectory[kdx::kDriverLibraryDirectorySize]; // "VEKT" of the file, or empty
    uint32_t driverNumber;
    uint8_t started;             // 1 once a cold start with communication completed
    kdx::DriverContext *context; // owned by this object; null without communication
    uint32_t comOn;
    // The local copy of a controller time-stamp buffer: allocated with malloc/realloc by its
    // reader, released with free by EndKdx.
    uint32_t *timeStampBuffer;
    uint32_t timeStampItemCount;
    uint8_t reserved[4]; // pads the object to the size the host expects
};

#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(CTvxDrv, longAddressing) == 4, "CTvxDrv.longAddressing");
static_assert(offsetof(CTvxDrv, clientId) == 8, "CTvxDrv.clientId");
static_assert(offsetof(CTvxDrv, libraryDirectory) == 9, "CTvxDrv.libraryDirectory");
static_assert(offsetof(CTvxDrv, driverNumber) == 272, "CTvxDrv.driverNumber");
static_assert(offsetof(CTvxDrv, started) == 276, "CTvxDrv.started");
static_assert(offsetof(CTvxDrv, context) == 280, "CTvxDrv.context");
static_assert(offsetof(CTvxDrv, comOn) == 284, "CTvxDrv.comOn");
static_assert(offsetof(CTvxDrv, timeStampBuffer) == 288, "CTvxDrv.timeStampBuffer");
static_assert(offsetof(CTvxDrv, timeStampItemCount) == 292, "CTvxDrv.timeStampItemCount");
static_assert(sizeof(CTvxDrv) == 300, "the host allocates 300 bytes per driver object");
#endif
