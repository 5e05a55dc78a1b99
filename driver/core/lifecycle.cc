#include "driver/core/lifecycle.h"

#include <cstdio>
#include <cstdlib>

#include "driver/core/config_loader.h"
#include "driver/core/driver_context.h"
#include "driver/core/driver_threads.h"
#include "driver/core/host_result.h"
#include "driver/core/kernel.h"
#include "driver/core/library_loader.h"
#include "driver/core/shutdown_thread.h"
#include "platform/thread.h"

namespace kdx {
namespace {

using kernel::kLevelDetail;
using kernel::kLevelNormal;
using kernel::log;

constexpr std::size_t kClientNameSize = 100;

int printedNumber(const KdxRequest &request) { return static_cast<int>(request.driverNumber & 0xFFFFu); }

// Releases a context and what it holds: the library when it is loaded (through Shutdown,
// with its lines), then the context itself.
void releaseContext(CTvxDrv &driver, DriverContext &context) {
    // Modem procedures hold the context while they run; it must outlive them and their threads.
    JoinContextThreads(context);
    if (context.vektDllModule != nullptr || context.vektUsrModule != nullptr) {
        Shutdown(context);
    }
    destroyContext(&context);
    driver.context = nullptr;
    driver.started = 0;
}

// The time-stamp copy of an object known to be ours (it has a live context, so an earlier
// cold start set the pointer).
void releaseTimeStampBuffer(CTvxDrv &driver) {
    std::free(driver.timeStampBuffer);
    driver.timeStampBuffer = nullptr;
    driver.timeStampItemCount = 0;
}

} // namespace

std::int32_t ColdStart(CTvxDrv &driver, const KdxRequest &request) {
    const auto *data = static_cast<const KdxColdStartData *>(request.data);
    if (data == nullptr) {
        return kHostRefused;
    }
    const std::uint32_t comOn = data->comOn;
    const int number = printedNumber(request);
    log(kLevelNormal, "KDXLMR: Version compiled on %s at time %s", __DATE__, __TIME__);
    log(kLevelNormal, "KDXLMR: ColdStart() comOn = %d", static_cast<int>(comOn));

    // A second start of an object that is still started would otherwise leak the first one.
    if (DriverContext *previous = liveContext(driver)) {
        releaseContext(driver, *previous);
        releaseTimeStampBuffer(driver);
    }

    // The host's object was never constructed: every member later commands read is set here.
    driver.timeStampBuffer = nullptr;
    driver.timeStampItemCount = 0;
    driver.comOn = comOn;
    driver.driverNumber = request.driverNumber;
    driver.started = 0;
    driver.context = nullptr;
    driver.singleReferenceChar = 0;
    driver.longAddressing = 0;
    driver.clientId = 0;
    driver.libraryDirectory[0] = '\0';

    if (comOn == 0) {
        log(kLevelNormal, "KDXLMR%02d: Installing KDX, comOn = 0", number);
        return kHostOk;
    }

    DriverContext *context = createContext(driver);
    driver.context = context;
    context->driverNumber = static_cast<std::uint16_t>(number);

    if (!ReadInitFile(driver, request) && comOn == 1) {
        log(kLevelNormal, "KDXLMR%02d: ColdStart() Please define INT file first!", number);
        releaseContext(driver, *context);
        return kHostRefused;
    }

    if (!Initialize(*context, driver.libraryDirectory)) {
        releaseContext(driver, *context);
        log(kLevelNormal, "KDXLMR%02d: ColdStart() Failed to load Kelo-Marten VektDll Libraries!", number);
        return kHostRefused;
    }

    char clientName[kClientNameSize];
    std::snprintf(clientName, sizeof clientName, "Kelo-Marten LMR Client %02d", number);
    if (kernel::mkClient(clientName, &driver.clientId) != 0) {
        log(kLevelNormal, "KDXLMR%02d: ColdStart() TvxMkClient() failed!", number);
        releaseContext(driver, *context);
        return kHostRefused;
    }
    context->clientId = driver.clientId;

    const ThreadStart start = StartWaitTvxKrnShutdownThread(
        ShutdownWaitRecord{static_cast<std::uint16_t>(number), driver.clientId}, [number](const ThreadStart &s) {
            log(kLevelDetail, "KDXLMR%02d: _beginthread(); rc = %d, errno = %d", number, static_cast<int>(s.result),
                s.error);
        });
    if (start.result == -1) {
        log(kLevelNormal, "KDXLMR%02d: Error starting WaitTvxKrnShutdownThread", number);
        // Without its thread nobody would ever remove the client.
        kernel::rmClient(driver.clientId);
        releaseContext(driver, *context);
        return kHostRefused;
    }

    driver.started = 1;
    return kHostOk;
}

std::int32_t WarmStart(CTvxDrv &driver, const KdxRequest &request) {
    const auto *data = static_cast<const KdxWarmStartData *>(request.data);
    if (data == nullptr || data->peripheral == -1) {
        return kHostOk;
    }
    DriverContext *context = liveContext(driver);
    const unsigned peripheral = static_cast<std::uint32_t>(data->peripheral) & 0xFFFFu;
    if (context != nullptr && isChannelNumber(static_cast<int>(peripheral))) {
        log(kLevelNormal, "KDXLMR%02d: WarmStart() Re-Initializing Peripheral %d, station %d", printedNumber(request),
            static_cast<int>(peripheral), static_cast<int>(context->channels[peripheral].setup.olanStation));
    }
    return kHostOk;
}

std::int32_t EndKdx(CTvxDrv &driver, const KdxRequest &request) {
    const int number = printedNumber(request);
    log(kLevelNormal, "KDXLMR%02d: Calling EndKdx()", number);
    if (DriverContext *context = liveContext(driver)) {
        // Only a completed start keeps its context (a failed one released it at once), so a
        // live context means started, whatever non-zero comOn it was started with.
        releaseContext(driver, *context);
        releaseTimeStampBuffer(driver);
    }
    // Shutdown waits that the kernel's message has ended are joined now, not left to the unload.
    ReapDriverThreads();
    log(kLevelNormal, "KDXLMR%02d: EndKdx() comleted successfully", number);
    return kHostOk;
}

std::int32_t CloseCom(CTvxDrv &, const KdxRequest &request) {
    log(kLevelNormal, "KDXLMR%02d: Called CloseCom()", printedNumber(request));
    return kHostOk;
}

std::int32_t ReOpenCom(CTvxDrv &, const KdxRequest &request) {
    log(kLevelNormal, "KDXLMR%02d: Called ReOpenCom()", printedNumber(request));
    return kHostOk;
}

std::int32_t Command15(CTvxDrv &, const KdxRequest &) { return kHostOk; }

std::int32_t GetKdxInfo(const KdxRequest &request) {
    auto *info = static_cast<KdxInfo *>(request.data);
    if (info == nullptr) {
        return kHostOk;
    }
    info->id = kInfoId;
    info->vendorText = kInfoVendorText;
    info->installText = kInfoInstallText;
    info->driverObjectSize = sizeof(CTvxDrv);
    info->version = kInfoVersion;
    info->capabilities = kInfoCapabilities;
    return kHostOk;
}

} // namespace kdx
