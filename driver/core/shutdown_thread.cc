#include "driver/core/shutdown_thread.h"

#include "driver/core/kernel.h"

namespace kdx {
namespace {

using kernel::kLevelDetail;
using kernel::kLevelNormal;
using kernel::log;

void WaitTvxKrnShutdownThread(ShutdownWaitRecord record, ThreadStop &stop) {
    log(kLevelDetail, "KDXLMR%02d: Started WaitTvxKrnShutdownThread", record.driverNumber);
    unsigned char message[kernel::kMessageSize];
    // The message's content is not examined: any message means the kernel is going down.
    while (!stop.requested()) {
        if (kernel::waitMsg(record.clientId, message, kShutdownWaitMs) == 0) {
            break;
        }
        if (stop.pause(kShutdownPauseMs)) {
            break;
        }
    }
    const std::uint16_t rc = kernel::rmClient(record.clientId);
    log(kLevelNormal, "KDXLMR%02d: TvxRmClient(), rc=%d", record.driverNumber, rc);
    log(kLevelDetail, "KDXLMR%02d: Ended WaitTvxKrnShutdownThread", record.driverNumber);
}

} // namespace

ThreadStart StartWaitTvxKrnShutdownThread(const ShutdownWaitRecord &record, const ThreadAnnounce &announce) {
    // No context owns it: it may outlive the instance's end.
    return StartDriverThread(
        nullptr, [record](ThreadStop &stop) { WaitTvxKrnShutdownThread(record, stop); }, announce);
}

} // namespace kdx
