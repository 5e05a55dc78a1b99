// A request as the host hands it to KdxMain, built in one way by the host program, the
// benchmarks, the tests and the fuzz targets.
#pragma once

#include <cstdint>

#include "kdx.h"

namespace kdxhost {

// `reserved` is what the host leaves in the field the plug-in does not read: 0 from the host
// program, a garbage pattern where a test shows that the plug-in ignores it.
inline KdxRequest makeRequest(std::uint32_t command, CTvxDrv *driver, std::uint32_t driverNumber, void *data = nullptr,
                              std::uint32_t reserved = 0) {
    KdxRequest request{};
    request.driver = driver;
    request.command = command;
    request.driverNumber = driverNumber;
    request.reserved = reserved;
    request.data = data;
    return request;
}

} // namespace kdxhost
