// VektUsrDialog.Dll: the connection dialog behind one exported entry.
#include "sim/plc/connection_dialog/dialog_module.h"

#include "kdx_export.h"
#include "sim/plc/connection_dialog/connection_dialog.h"

extern "C" KDX_EXPORT int32_t VektUsrRunConnectionDialog(void *parentWindow, TmxChannelSetup *setup) {
    return vektusr::runConnectionDialog(parentWindow, setup);
}
