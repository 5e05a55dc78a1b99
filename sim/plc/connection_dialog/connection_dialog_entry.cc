// VektUsr.Dll's TmxConnectionDialog: loads VektUsrDialog.Dll on first use (beside VektUsr.Dll,
// else by the library's own search path) and keeps it, so the toolkit enters a process only
// when a dialog is opened and never leaves it while a dialog may run.
#include <mutex>
#include <string>

#include "platform/library.h"
#include "platform/path.h"
#include "sim/plc/connection_dialog/dialog_module.h"
#include "tmx.h"

namespace {

std::mutex g_mutex;
bool g_tried = false; // guarded by g_mutex
VektUsrRunConnectionDialogFunction g_run = nullptr;

VektUsrRunConnectionDialogFunction dialogEntry() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_tried) return g_run;
    g_tried = true;
    const std::string here = platform::directoryOf(platform::modulePath(reinterpret_cast<const void *>(&dialogEntry)));
    platform::LibraryHandle module = nullptr;
    if (!here.empty()) module = platform::loadLibrary(platform::joinPath(here, VEKTUSR_DIALOG_MODULE));
    if (module == nullptr) module = platform::loadLibrary(VEKTUSR_DIALOG_MODULE);
    if (module != nullptr) {
        g_run = platform::findFunction<VektUsrRunConnectionDialogFunction>(module, VEKTUSR_DIALOG_ENTRY);
    }
    return g_run;
}

} // namespace

extern "C" TMX_API int32_t TmxConnectionDialog(void *parentWindow, TmxChannelSetup *setup) {
    if (setup == nullptr) return 0;
    const VektUsrRunConnectionDialogFunction run = dialogEntry();
    // Without its dialog the library cannot ask the user: nothing was accepted.
    return run != nullptr ? run(parentWindow, setup) : 0;
}
