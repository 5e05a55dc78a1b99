/* The native address browser's dialog resource and its control ids, shared by the resource
 * script (browse_dialog.rc) and the dialog procedure. Plain macros: the resource compiler
 * reads this file too. */
#ifndef KDX_BROWSE_DIALOG_IDS_H
#define KDX_BROWSE_DIALOG_IDS_H

#define IDD_BROWSE_ADDRESS 101

#define IDC_BROWSE_ADDRESS 1003
#define IDC_BROWSE_OFFSET 1004
#define IDC_BROWSE_RESOURCE 1005
#define IDC_BROWSE_BIT 1006
#define IDC_BROWSE_SUBTYPE 1007
#define IDC_BROWSE_BIT_BOX 1008
#define IDC_BROWSE_CHANNEL 1009
#define IDC_BROWSE_ADDRESS_SPIN 1016
#define IDC_BROWSE_BIT_SPIN 1017
#define IDC_BROWSE_OFFSET_SPIN 1018
#define IDC_BROWSE_ADDRESS_RANGE 1021
#define IDC_BROWSE_OFFSET_RANGE 1022
#define IDC_BROWSE_BIT_RANGE 1023

#endif
