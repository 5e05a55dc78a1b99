// The driver instance's lifecycle commands: cold start, warm start, end, close and reopen of
// communication, driver information and command 15. Each takes the request's driver object
// and answers the host's result. Host thread: whichever thread calls KdxMain.
#pragma once

#include <cstdint>

#include "driver/core/driver_object.h"
#include "kdx.h"

namespace kdx {

// The KdxInfo values the host expects.
inline constexpr std::uint32_t kInfoId = 82;
inline constexpr std::uint32_t kInfoVersion = 2;
inline constexpr std::uint32_t kInfoCapabilities = 35;
inline constexpr char kInfoVendorText[] = "Kelo-Marten TMX PLC driver";
inline constexpr char kInfoInstallText[] = "Installing Kelo-Marten KDXWNLMR Driver... ";

// 0 when started (or installed without communication with comOn 0), 1 when it failed. A
// failed start releases what it had created (context, library, kernel client); a start on an
// object that is still started first releases the earlier start as EndKdx would (its
// Shutdown lines are logged).
std::int32_t ColdStart(CTvxDrv &driver, const KdxRequest &request);
std::int32_t WarmStart(CTvxDrv &driver, const KdxRequest &request);
// Ends a started instance: waits for the procedures still running on its context, runs
// Shutdown and deletes the context. Always 0.
std::int32_t EndKdx(CTvxDrv &driver, const KdxRequest &request);
std::int32_t CloseCom(CTvxDrv &driver, const KdxRequest &request);
std::int32_t ReOpenCom(CTvxDrv &driver, const KdxRequest &request);
std::int32_t Command15(CTvxDrv &driver, const KdxRequest &request);
// Fills the KdxInfo at request.data; needs no driver object. Words 20 and 24 stay untouched.
std::int32_t GetKdxInfo(const KdxRequest &request);

} // namespace kdx
