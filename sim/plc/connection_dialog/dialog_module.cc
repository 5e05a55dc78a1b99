// VektUsrDialog.Dll: the connection dialog behind one exported entry.
#include "sim/plc/connection_dialog/dialog_module.h"

#include "sim/plc/connection_dialog/connection_dialog.h"

extern "C" __attribute__((visibility("default"))) int32_t VektUsrRunConnectionDialog(void *parentWindow,
                                                                                    TmxChannelSetup *setup) {
    return vektusr::runConnectionDialog(parentWindow, setup);
}
