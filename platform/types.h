// Vocabulary shared by every interface of the platform layer.
//
// Calls that can fail return a Windows error code (ERROR_SUCCESS is 0) and
// fill their out-parameters only on success, so the logic above reads the same
// numbers Windows documents. Handles are opaque values: the Windows adapter
// carries the real handle in them, the simulated machine its own ids.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace prunex::platform {

using WinError = uint32_t;

// Error codes as Windows defines them.
enum : WinError {
  kErrSuccess = 0,
  kErrInvalidFunction = 1,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrAccessDenied = 5,
  kErrInvalidHandle = 6,
  kErrNotEnoughMemory = 8,
  kErrBadFormat = 11,
  kErrInvalidData = 13,
  kErrNotSupported = 50,
  kErrNoMoreFiles = 18,
  kErrSharingViolation = 32,
  kErrFileExists = 80,
  kErrInvalidParameter = 87,
  kErrInsufficientBuffer = 122,
  kErrInvalidName = 123,
  kErrInvalidLevel = 124,
  kErrModNotFound = 126,
  kErrProcNotFound = 127,
  kErrDirNotEmpty = 145,
  kErrBufferOverflow = 111,
  kErrDiskFull = 112,
  kErrDirectory = 267,
  kErrBadExeFormat = 193,  // the name is not a folder
  kErrNoSuchDevinst = 0xE000020B,
  kErrAlreadyExists = 183,
  kErrMoreData = 234,
  kErrNoMoreItems = 259,
  kErrNotAllAssigned = 1300,
  kErrNoSuchPrivilege = 1313,
  kErrPrivilegeNotHeld = 1314,
  kErrCanNotComplete = 1003,
  kErrServiceRequestTimeout = 1053,
  kErrServiceAlreadyRunning = 1056,
  kErrServiceDisabled = 1058,
  kErrServiceDoesNotExist = 1060,
  kErrServiceCannotAcceptCtrl = 1061,
  kErrServiceNotActive = 1062,
  kErrServiceMarkedForDelete = 1072,
  kErrServiceExists = 1073,
  kErrResourceDataNotFound = 1812,
  kErrResourceTypeNotFound = 1813,
  kErrResourceNameNotFound = 1814,
  kErrResourceLangNotFound = 1815,
  kErrInvalidWindowHandle = 1400,
  kErrTimeout = 1460,
  kErrClassAlreadyExists = 1410,
  kErrClassDoesNotExist = 1411,
  kErrRpcServerUnavailable = 1722,
  kErrUnknownPrinterDriver = 1797,
  kErrUnknownPrintProcessor = 1798,
  kErrInvalidPrinterName = 1801,
  kErrPrinterAlreadyExists = 1802,
  kErrInvalidEnvironment = 1805,
  kErrUnknownPrintMonitor = 3000,
  kErrPrinterDriverInUse = 3001,
  kErrPrintMonitorInUse = 3008,
};

// A handle is a tagged integer so that the compiler keeps kinds apart.
template <typename Tag>
struct Handle {
  uintptr_t value = 0;
  constexpr explicit operator bool() const { return value != 0; }
  friend constexpr bool operator==(Handle a, Handle b) { return a.value == b.value; }
  friend constexpr bool operator!=(Handle a, Handle b) { return a.value != b.value; }
};

using KeyHandle = Handle<struct KeyTag>;
using ServiceHandle = Handle<struct ServiceTag>;
using WindowHandle = Handle<struct WindowTag>;
using ModuleHandle = Handle<struct ModuleTag>;
using TokenHandle = Handle<struct TokenTag>;
using MenuHandle = Handle<struct MenuTag>;
using CursorHandle = Handle<struct CursorTag>;
using ProcessHandle = Handle<struct ProcessTag>;
// Images and drawing: an image list (HIMAGELIST), a device context (HDC),
// a font (HFONT), a stock object such as a brush (HGDIOBJ) and an icon
// (HICON).
using ImageListHandle = Handle<struct ImageListTag>;
using DeviceContext = Handle<struct DeviceContextTag>;
using FontHandle = Handle<struct FontTag>;
using GdiObject = Handle<struct GdiObjectTag>;
using IconHandle = Handle<struct IconTag>;

// Predefined registry roots, with the values Windows gives them on 64-bit
// (the 32-bit constants sign-extended).
constexpr uintptr_t RootKeyValue(int32_t v) { return static_cast<uintptr_t>(static_cast<intptr_t>(v)); }
constexpr KeyHandle kHkeyClassesRoot{RootKeyValue(static_cast<int32_t>(0x80000000u))};
constexpr KeyHandle kHkeyCurrentUser{RootKeyValue(static_cast<int32_t>(0x80000001u))};
constexpr KeyHandle kHkeyLocalMachine{RootKeyValue(static_cast<int32_t>(0x80000002u))};
constexpr KeyHandle kHkeyUsers{RootKeyValue(static_cast<int32_t>(0x80000003u))};

// Window messages, parameters and the results a dialog procedure returns.
using MessageId = uint32_t;
using WParam = uintptr_t;
using LParam = intptr_t;
using LResult = intptr_t;

constexpr uint16_t LowWord(uintptr_t v) { return static_cast<uint16_t>(v & 0xFFFF); }
constexpr uint16_t HighWord(uintptr_t v) { return static_cast<uint16_t>((v >> 16) & 0xFFFF); }
constexpr WParam MakeWParam(uint16_t low, uint16_t high) { return static_cast<WParam>(low) | (static_cast<WParam>(high) << 16); }
constexpr LParam MakeLParam(uint16_t low, uint16_t high) { return static_cast<LParam>(MakeWParam(low, high)); }

struct Rect {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  int32_t Width() const { return right - left; }
  int32_t Height() const { return bottom - top; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace prunex::platform
