// The Windows headers the adapter needs, included once and in the right
// order, with the ANSI/wide name macros removed that would otherwise rename
// the platform interface's methods (GetWindowsDirectory, SendMessage ...).
// Include it before any other header in every file that uses the Windows
// API; the adapter always calls the ...A functions by their full name.
#pragma once

#include <windows.h>
// Needs windows.h first.
#include <commctrl.h>
#include <shlobj.h>
#include <winspool.h>
#include <winver.h>

#undef CreateDirectory
#undef DeleteFile
#undef DialogBoxParam
#undef FindWindow
#undef GetClassInfo
#undef GetCommandLine
#undef GetCurrentDirectory
#undef GetFileAttributes
#undef GetFullPathName
#undef GetModuleFileName
#undef GetModuleHandle
#undef GetPrinterDriverDirectory
#undef GetPrintProcessorDirectory
#undef GetPrivateProfileInt
#undef GetPrivateProfileSection
#undef GetPrivateProfileString
#undef GetProfileString
#undef GetSystemDirectory
#undef GetTempFileName
#undef GetTempPath
#undef GetVersionEx
#undef GetWindowLongPtr
#undef GetWindowText
#undef GetWindowsDirectory
#undef LoadLibrary
#undef LoadString
#undef MessageBox
#undef MoveFileEx
#undef OpenSCManager
#undef OpenService
#undef PostMessage
#undef RegisterClass
#undef RegisterWindowMessage
#undef RemoveDirectory
#undef SearchPath
#undef SendMessage
#undef SendMessageTimeout
#undef SetCurrentDirectory
#undef SetFileAttributes
#undef SetWindowLongPtr
#undef SetWindowText
#undef StartService
#undef WritePrivateProfileString
#undef WriteProfileString
#undef EnumPrinters
#undef OpenPrinter
#undef GetPrinter
#undef SetPrinter
#undef EnumMonitors
#undef DeleteMonitor
#undef EnumPrintProcessors
#undef DeletePrintProcessor
#undef DeletePrinterConnection
#undef GetPrinterData
#undef EnumJobs
#undef SetJob
#undef EnumPrinterDrivers
#undef GetPrinterDriver
#undef DeletePrinterDriver
#undef GetComputerName
#undef OutputDebugString
#undef LoadCursor
#undef CreateProcess
#undef LookupPrivilegeValue

#undef LoadMenu
#undef AppendMenu
#undef GetMenuString
#undef LoadIcon
#undef CreateFontIndirect
#undef GetObject
