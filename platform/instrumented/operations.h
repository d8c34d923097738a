// Every operation of the platform interfaces, by id.
//
// One list per interface, in the interface's own order: X(name, traits). The
// traits say whether the operation can fail (it reports failure through its
// result, so a fault can be injected) and whether it changes the machine (it
// goes into the change log). A new domain adds its list here and to
// PRUNEX_ALL_OPERATIONS.
#pragma once

#include <cstdint>

namespace prunex::platform::instrumented {

enum : uint32_t {
  kQuery = 0,              // cannot fail, changes nothing
  kFallible = 0x1,         // its result can say "failed"
  kChangesState = 0x2,     // written to the change log
};

#define PRUNEX_SYSTEM_INFO_OPERATIONS(X)  \
  X(GetVersionEx, kFallible)              \
  X(OpenProcessToken, kFallible)          \
  X(GetTokenGroups, kFallible)            \
  X(CloseToken, kFallible)                \
  X(LookupPrivilegeValue, kFallible)      \
  X(AdjustTokenPrivileges, kFallible | kChangesState) \
  X(ExitWindowsEx, kFallible | kChangesState) \
  X(AllocateAndInitializeSid, kFallible)  \
  X(EqualSid, kQuery)                     \
  X(GlobalMemoryStatus, kQuery)           \
  X(Sleep, kQuery)                        \
  X(GetTickCount, kQuery)                 \
  X(GetComputerName, kFallible)           \
  X(OutputDebugString, kQuery)

#define PRUNEX_PROCESS_OPERATIONS(X) \
  X(GetModuleHandle, kQuery)         \
  X(GetModuleFileName, kFallible)    \
  X(GetCommandLine, kFallible)      \
  X(CreateProcess, kFallible | kChangesState) \
  X(GetExitCodeProcess, kFallible)  \
  X(CloseHandle, kFallible)          \
  X(ClaimInstanceName, kFallible)    \
  X(WriteErrorStream, kFallible)

#define PRUNEX_RESOURCES_OPERATIONS(X) \
  X(LoadString, kFallible)             \
  X(GetFileVersion, kFallible)

#define PRUNEX_ANSI_TEXT_OPERATIONS(X) X(CharNext, kQuery)

// A called export is logged, whatever it does; it reports nothing back.
#define PRUNEX_LIBRARIES_OPERATIONS(X) \
  X(CallGetColorDirectory, kFallible)  \
  X(LoadLibrary, kFallible)            \
  X(GetProcAddress, kFallible)         \
  X(CallCommandExport, kChangesState)  \
  X(FreeLibrary, kFallible)

#define PRUNEX_FILE_SYSTEM_OPERATIONS(X)                \
  X(GetWindowsDirectory, kFallible)                     \
  X(GetSystemDirectory, kFallible)                      \
  X(GetTempPath, kFallible)                             \
  X(GetCurrentDirectory, kFallible)                     \
  X(SetCurrentDirectory, kFallible | kChangesState)     \
  X(GetTempFileName, kFallible | kChangesState)         \
  X(CreateDirectory, kFallible | kChangesState)         \
  X(RemoveDirectory, kFallible | kChangesState)         \
  X(OpenExisting, kFallible)                            \
  X(ReadWholeFile, kFallible)                           \
  X(WriteWholeFile, kFallible | kChangesState)          \
  X(AppendToFile, kFallible | kChangesState)            \
  X(DeleteFile, kFallible | kChangesState)              \
  X(MoveFileEx, kFallible | kChangesState)              \
  X(GetFileAttributes, kFallible)                       \
  X(SetFileAttributes, kFallible | kChangesState)       \
  X(FindFiles, kFallible)                               \
  X(SearchPath, kFallible)                              \
  X(GetFullPathName, kFallible)                         \
  X(GetFileIdentity, kFallible)                         \
  X(ReadFileForUpdate, kFallible)                       \
  X(RewriteFile, kFallible | kChangesState)

#define PRUNEX_REGISTRY_OPERATIONS(X)          \
  X(RegOpenKey, kFallible)                     \
  X(RegCreateKey, kFallible | kChangesState)   \
  X(RegCloseKey, kFallible)                    \
  X(RegQueryValue, kFallible)                  \
  X(RegSetValue, kFallible | kChangesState)    \
  X(RegDeleteValue, kFallible | kChangesState) \
  X(RegDeleteKey, kFallible | kChangesState)   \
  X(RegEnumKey, kFallible)                     \
  X(RegEnumValue, kFallible)

#define PRUNEX_SERVICE_MANAGER_OPERATIONS(X)    \
  X(OpenSCManager, kFallible)                   \
  X(OpenService, kFallible)                     \
  X(ControlService, kFallible | kChangesState)  \
  X(StartService, kFallible | kChangesState)    \
  X(QueryServiceStatus, kFallible)              \
  X(DeleteService, kFallible | kChangesState)   \
  X(CloseServiceHandle, kFallible)

#define PRUNEX_SHELL_OPERATIONS(X) X(GetSpecialFolderPath, kFallible)

#define PRUNEX_SPOOLER_OPERATIONS(X)     \
  X(GetPrinterDriverDirectory, kFallible) \
  X(GetPrintProcessorDirectory, kFallible)

#define PRUNEX_PRINTERS_OPERATIONS(X)                    \
  X(EnumPrinters, kFallible)                             \
  X(OpenPrinter, kFallible)                              \
  X(ClosePrinter, kFallible)                             \
  X(GetPrinter, kFallible)                               \
  X(SetPrinter, kFallible | kChangesState)               \
  X(DeletePrinter, kFallible | kChangesState)            \
  X(DeletePrinterConnection, kFallible | kChangesState)  \
  X(GetPrinterData, kFallible)                           \
  X(EnumJobs, kFallible)                                 \
  X(SetJob, kFallible | kChangesState)

#define PRUNEX_PRINTER_DRIVERS_OPERATIONS(X) \
  X(EnumPrinterDrivers, kFallible)           \
  X(EnumPrinterDriversLevel3, kFallible)     \
  X(GetPrinterDriver, kFallible)             \
  X(DeletePrinterDriver, kFallible | kChangesState)

// The parent, child and node-property calls answer with the configuration
// manager's own codes; an injected fault gives the error as that code.
#define PRUNEX_DEVICE_TREE_OPERATIONS(X)             \
  X(GetAllClassDevices, kFallible)                   \
  X(EnumDeviceInfo, kFallible)                       \
  X(GetDeviceHardwareIds, kFallible)                 \
  X(RemoveDevice, kFallible | kChangesState)         \
  X(DestroyDeviceInfoList, kFallible)                \
  X(GetParent, kFallible)                            \
  X(GetChild, kFallible)                             \
  X(GetNodeHardwareIds, kFallible)

#define PRUNEX_PROFILE_OPERATIONS(X)                      \
  X(GetPrivateProfileString, kFallible)                   \
  X(GetPrivateProfileInt, kFallible)                      \
  X(GetPrivateProfileSection, kFallible)                  \
  X(WritePrivateProfileString, kFallible | kChangesState) \
  X(GetProfileString, kFallible)                          \
  X(WriteProfileString, kFallible | kChangesState)

// ShowWindow, SetWindowLongPtr, SetWindowLong, EnableWindow, SetFocus,
// ListViewSetImageList and SetCursor answer with the previous state, not with
// success, so nothing can be injected into them.
#define PRUNEX_USER_INTERFACE_OPERATIONS(X)            \
  X(InitCommonControls, kChangesState)                 \
  X(FindWindow, kFallible)                             \
  X(ShowWindow, kChangesState)                         \
  X(BringWindowToTop, kFallible | kChangesState)       \
  X(SetForegroundWindow, kFallible | kChangesState)    \
  X(GetDesktopWindow, kQuery)                          \
  X(GetWindowRect, kFallible)                          \
  X(SetWindowPos, kFallible | kChangesState)           \
  X(RedrawWindow, kFallible)                           \
  X(LoadCursor, kFallible)                             \
  X(SetCursor, kChangesState)                          \
  X(GetClassInfo, kFallible)                           \
  X(RegisterClass, kFallible | kChangesState)          \
  X(IsWindow, kQuery)                                  \
  X(GetParentWindow, kQuery)                           \
  X(DestroyWindow, kFallible | kChangesState)          \
  X(MoveWindow, kFallible | kChangesState)             \
  X(GetClientRect, kFallible)                          \
  X(ScreenToClient, kFallible)                         \
  X(EnableWindow, kChangesState)                       \
  X(IsWindowEnabled, kQuery)                           \
  X(SetFocus, kChangesState)                           \
  X(GetFocus, kQuery)                                  \
  X(GetWindowLong, kQuery)                             \
  X(SetWindowLong, kChangesState)                      \
  X(GetMessagePos, kQuery)                             \
  X(CheckRadioButton, kFallible | kChangesState)       \
  X(CheckDlgButton, kFallible | kChangesState)         \
  X(IsDlgButtonChecked, kQuery)                        \
  X(CreateDialogParam, kFallible | kChangesState)      \
  X(DialogBoxParam, kFallible | kChangesState)         \
  X(EndDialog, kFallible | kChangesState)              \
  X(SetWindowLongPtr, kChangesState)                   \
  X(GetWindowLongPtr, kQuery)                          \
  X(GetDlgItem, kFallible)                             \
  X(SetWindowText, kFallible | kChangesState)          \
  X(GetWindowText, kQuery)                             \
  X(SendMessage, kChangesState)                        \
  X(PostMessage, kFallible | kChangesState)            \
  X(RegisterWindowMessage, kFallible)                  \
  X(SendMessageTimeout, kFallible | kChangesState)     \
  X(MessageBox, kFallible | kChangesState)             \
  X(SetTimer, kFallible | kChangesState)               \
  X(KillTimer, kFallible | kChangesState)              \
  X(ListViewInsertColumn, kFallible | kChangesState)   \
  X(ListViewInsertItem, kFallible | kChangesState)     \
  X(ListViewSetItemText, kFallible | kChangesState)    \
  X(ListViewGetItemText, kQuery)                       \
  X(ListViewGetItemCount, kQuery)                      \
  X(ListViewSetColumnWidth, kFallible | kChangesState) \
  X(ListViewDeleteColumn, kFallible | kChangesState)   \
  X(ListViewGetColumnCount, kQuery)                    \
  X(ListViewDeleteAllItems, kFallible | kChangesState) \
  X(ListViewInsertItemWithImage, kFallible | kChangesState) \
  X(ListViewGetItemImage, kQuery)                      \
  X(ListViewGetItemParam, kQuery)                      \
  X(ListViewSetItemState, kFallible | kChangesState)   \
  X(ListViewGetItemState, kQuery)                      \
  X(ListViewGetSelectedCount, kQuery)                  \
  X(ListViewGetNextItem, kQuery)                       \
  X(ListViewSetImageList, kChangesState)

// Freeing the library reports failure too, so faults reach it.
#define PRUNEX_SETUP_FILES_OPERATIONS(X)   \
  X(LoadSetupLibrary, kFallible)           \
  X(FreeSetupLibrary, kFallible)           \
  X(GetInfFileList, kFallible)             \
  X(CallSetupUninstallOemInf, kFallible | kChangesState)

#define PRUNEX_PRINT_MONITORS_OPERATIONS(X)        \
  X(EnumMonitors, kFallible)                       \
  X(DeleteMonitor, kFallible | kChangesState)      \
  X(EnumPrintProcessors, kFallible)                \
  X(DeletePrintProcessor, kFallible | kChangesState)

// Releasing an instance, a string handle or a conversation reports failure
// too, so faults reach those calls; an execute is logged, since the server
// acts on it.
#define PRUNEX_DDE_CLIENT_OPERATIONS(X)    \
  X(DdeInitialize, kFallible)              \
  X(DdeUninitialize, kFallible)            \
  X(DdeCreateStringHandle, kFallible)      \
  X(DdeFreeStringHandle, kFallible)        \
  X(DdeConnect, kFallible)                 \
  X(DdeDisconnect, kFallible)              \
  X(DdeExecute, kFallible | kChangesState)

// Reading a menu back answers "none" for a missing item, so faults reach
// those calls; a popup tracked is logged, since the user's choice acts.
#define PRUNEX_MENUS_OPERATIONS(X)               \
  X(LoadMenu, kFallible)                         \
  X(GetSubMenu, kFallible)                       \
  X(GetSystemMenu, kFallible)                    \
  X(DestroyMenu, kFallible | kChangesState)      \
  X(EnableMenuItem, kFallible | kChangesState)   \
  X(CheckMenuItem, kFallible | kChangesState)    \
  X(AppendMenu, kFallible | kChangesState)       \
  X(DeleteMenu, kFallible | kChangesState)       \
  X(SetMenuDefaultItem, kFallible | kChangesState) \
  X(TrackPopupMenu, kFallible | kChangesState)   \
  X(GetMenuItemCount, kFallible)                 \
  X(GetMenuItemID, kFallible)                    \
  X(GetMenuString, kFallible)                    \
  X(GetMenuState, kFallible)

// Drawing is counted, not logged: a page repaints its rows on every tick.
#define PRUNEX_GRAPHICS_OPERATIONS(X)    \
  X(LoadImageList, kFallible)            \
  X(DestroyImageList, kFallible)         \
  X(ImageListCount, kQuery)              \
  X(ImageListIconSize, kFallible)        \
  X(DrawImage, kFallible)                \
  X(GetDC, kFallible)                    \
  X(ReleaseDC, kFallible)                \
  X(CreateFontIndirect, kFallible)       \
  X(GetObject, kFallible)                \
  X(DeleteObject, kFallible)             \
  X(GetStockObject, kFallible)           \
  X(LoadIcon, kFallible)

#define PRUNEX_ALL_OPERATIONS(X)      \
  PRUNEX_SYSTEM_INFO_OPERATIONS(X)    \
  PRUNEX_PROCESS_OPERATIONS(X)        \
  PRUNEX_RESOURCES_OPERATIONS(X)      \
  PRUNEX_ANSI_TEXT_OPERATIONS(X)      \
  PRUNEX_LIBRARIES_OPERATIONS(X)      \
  PRUNEX_FILE_SYSTEM_OPERATIONS(X)    \
  PRUNEX_REGISTRY_OPERATIONS(X)       \
  PRUNEX_SERVICE_MANAGER_OPERATIONS(X) \
  PRUNEX_SHELL_OPERATIONS(X)          \
  PRUNEX_SPOOLER_OPERATIONS(X)        \
  PRUNEX_PRINTERS_OPERATIONS(X)       \
  PRUNEX_PRINTER_DRIVERS_OPERATIONS(X) \
  PRUNEX_DEVICE_TREE_OPERATIONS(X)    \
  PRUNEX_PROFILE_OPERATIONS(X)        \
  PRUNEX_USER_INTERFACE_OPERATIONS(X)  \
  PRUNEX_SETUP_FILES_OPERATIONS(X)    \
  PRUNEX_PRINT_MONITORS_OPERATIONS(X) \
  PRUNEX_DDE_CLIENT_OPERATIONS(X)    \
  PRUNEX_MENUS_OPERATIONS(X)          \
  PRUNEX_GRAPHICS_OPERATIONS(X)

// The ids carry a "k" so that the Windows headers' ANSI/wide macros
// (DeleteFile, MessageBox ...) cannot rename them.
enum class Operation : uint16_t {
#define PRUNEX_OPERATION_ID(name, traits) k##name,
  PRUNEX_ALL_OPERATIONS(PRUNEX_OPERATION_ID)
#undef PRUNEX_OPERATION_ID
};

#define PRUNEX_OPERATION_COUNT(name, traits) +1
inline constexpr int kOperationCount = 0 PRUNEX_ALL_OPERATIONS(PRUNEX_OPERATION_COUNT);
#undef PRUNEX_OPERATION_COUNT

// The operation's name as the interface spells it ("RegOpenKey").
const char* OperationName(Operation op);
uint32_t OperationTraits(Operation op);

}  // namespace prunex::platform::instrumented
