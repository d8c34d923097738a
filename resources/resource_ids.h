// Resource ids shared by the resource compiler and the C++ code.
//
// The dialog templates IDD_MAIN_NOBMP, IDD_MAIN, IDD_DLG_FLASH, IDD_SELECT,
// IDD_REMOVE and IDD_COMPONENT are known by name, not by number: they have no
// define here, so the resource compiler stores them under their names.
#pragma once

// Numbered dialog templates.
#define IDD_ABOUT 114
#define IDD_LOADING 115
#define IDD_PREVIEW 116

// Menu and accelerators of the selection page's context menu.
#define IDM_PRINTER_CONTEXT 117
#define IDR_PRINTER_ACCEL 118

// Images.
#define IDI_PRUNEX 1
#define IDB_PRINTERS_SMALL 116
#define IDB_PRINTERS_LARGE 117
#define IDB_REMOVE_STATES 119

// Context menu commands.
#define ID_VIEW_LARGEICONS 40004
#define ID_VIEW_SMALLICONS 40005
#define ID_VIEW_LIST 40006
#define ID_VIEW_DETAILS 40007
#define ID_REMOVE_PRINTERS 40009
#define ID_SELECT_ALL 40010
#define ID_OTHER_DETAILS 40012

// System menu item of the main window (also the id of its text).
#define IDM_ABOUTBOX 156

// Every string's IDS_ name, generated from strings.txt (its one source).
#include "resources/string_ids.h"

// Controls without an id of their own.
#define IDC_STATIC_NONE (-1)

// Main window (IDD_MAIN_NOBMP, IDD_MAIN).
#define IDC_PAGE_FRAME 1003
#define IDC_MAIN_BITMAP 1004
#define IDC_SEPARATOR 1005
#define IDC_BTN_EXIT 1052
#define IDC_BTN_UNINSTALL 1080

// Loading dialog (115).
#define IDC_LOADING_PROGRESS 1023
#define IDC_LOADING_ICON 1082
#define IDC_LOADING_MSG 1083
#define IDC_LOADING_STATIC 1086

// Selection page (IDD_SELECT) and the about box's list (114) share the id.
#define IDC_LIST 1020
#define IDC_SELECT_MSG 1084
#define IDC_SELECT_WARNING 1085

// Removal page (IDD_REMOVE): row r has label 1087 + r and image 1096 + r.
#define IDC_REMOVE_LABEL_FIRST 1087
#define IDC_REMOVE_IMAGE_FIRST 1096
#define IDC_REMOVE_ROWS 9

// About box (114).
#define IDC_ABOUT_LEGAL 1115

// Component question (IDD_COMPONENT).
#define IDC_COMP_BOTH 1116
#define IDC_COMP_PRN 1117
#define IDC_COMP_SCAN 1118
#define IDC_STATIC_UINSTALL 1119

// Preview dialog (116): the category radio buttons 1097 to 1107 and 1109.
#define IDC_PREVIEW_THIS_PROFILE 1017
#define IDC_PREVIEW_FIRST_CATEGORY 1097
#define IDC_PREVIEW_LAST_LISTED_CATEGORY 1107
#define IDC_PREVIEW_LIST 1108
#define IDC_PREVIEW_DIRECTORIES 1109
