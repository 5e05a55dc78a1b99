// The one entry of VektUsrDialog.Dll, the module that holds the connection dialog and the
// toolkit it needs. VektUsr.Dll's TmxConnectionDialog loads the module on first use.
#pragma once

#include <stdint.h>

#include "tmx.h"

#define VEKTUSR_DIALOG_MODULE "VektUsrDialog.Dll"
#define VEKTUSR_DIALOG_ENTRY "VektUsrRunConnectionDialog"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs the dialog for the block: 1 when confirmed (the block then holds the new settings),
 * 0 otherwise. parentWindow: a native window id of the owner in this process, or null. */
typedef int32_t (*VektUsrRunConnectionDialogFunction)(void *parentWindow, TmxChannelSetup *setup);

#ifdef __cplusplus
}
#endif
