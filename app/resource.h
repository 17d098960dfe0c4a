// Resource identifiers of the tool's dialogs, strings and icon.
#pragma once

#define IDD_ABOUTBOX 100
#define IDS_ABOUTBOX 101
#define IDD_KELVOINFOCOLLECTTOOL_MFC_DIALOG 102
#define IDR_MAINFRAME 128

#define IDC_EDIT_SAVE_PATH 1000
#define IDC_BUTTON_BROWSE 1001
#define IDC_STATIC_SAVE_PATH 1002
#define IDC_BUTTON_OPEN_FOLDER 1003
#define IDC_BUTTON_CLEAR_LOGS 1004
#define IDC_EDIT_HELP 1006
#define IDC_CHECK_COMPONENT_LOGS 1007
#define IDC_BUTTON_DATA_MASKING 1008

// System-menu command of the About item; the system reserves the low four bits.
#define IDM_ABOUTBOX 0x0010

#ifndef IDC_STATIC
#define IDC_STATIC (-1)
#endif
