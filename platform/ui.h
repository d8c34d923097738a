// Windows, dialogs, controls and message boxes.
//
// Message numbers, style bits and command ids keep their Windows values so
// that dialog objects above this layer read like ordinary dialog code while
// staying portable.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

class IUserInterface;

// The dialog procedure that every dialog of the program runs through; the
// interface that delivers the message comes with it.
using DialogProc = LResult (*)(IUserInterface& ui, WindowHandle window, MessageId message,
                               WParam wParam, LParam lParam);

// A resource named by text ("IDD_MAIN_NOBMP") or by number (114).
struct ResourceName {
  const char* text = nullptr;
  uint16_t id = 0;
  static ResourceName Named(const char* name) { return {name, 0}; }
  static ResourceName Number(uint16_t n) { return {nullptr, n}; }
};

// A point in screen or client coordinates.
struct Point {
  int32_t x = 0, y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct WindowClassInfo {
  std::string className;
  uint32_t style = 0;
  int32_t classExtra = 0;
  int32_t windowExtra = 0;
  ModuleHandle instance;
  // The adapter keeps the rest of the class record (procedure, icon, cursor,
  // brush) opaque: the logic copies it unchanged from one class to another.
  uintptr_t opaque[4] = {};
};

enum : MessageId {
  kWmDestroy = 0x0002,
  kWmSetText = 0x000C,
  kWmGetText = 0x000D,
  kWmPaint = 0x000F,
  kWmClose = 0x0010,
  kWmQueryEndSession = 0x0011,  // answers TRUE to let the session end, FALSE to refuse
  kWmShowWindow = 0x0018,
  kWmWinIniChange = 0x001A,  // lParam: the section's name, or 0
  kWmSetFont = 0x0030,       // wParam: the font, lParam: redraw now
  kWmGetFont = 0x0031,       // answers the window's font, 0 for the system font
  kWmNotify = 0x004E,        // lParam: a NotifyHeader (below)
  kWmSetIcon = 0x0080,       // wParam: kIconSmall or kIconBig, lParam: the icon; answers the previous one
  kWmInitDialog = 0x0110,
  kWmCommand = 0x0111,
  kWmSysCommand = 0x0112,
  kWmTimer = 0x0113,
  kWmCtlColorStatic = 0x0138,  // wParam: the device context, lParam: the static control
  kBmGetCheck = 0x00F0,
  kBmSetCheck = 0x00F1,        // wParam: kBstChecked ...
  kBmClick = 0x00F5,           // a click on the button, as the mouse would make it
  kWmUser = 0x0400,
};

enum : WParam {
  kIconSmall = 0,
  kIconBig = 1,
};

// Window styles (GWL_STYLE) and extended styles (GWL_EXSTYLE).
enum : uint32_t {
  kWsPopup = 0x80000000u,
  kWsChild = 0x40000000u,
  kWsVisible = 0x10000000u,
  kWsDisabled = 0x08000000u,
  kWsCaption = 0x00C00000u,
  kWsSysMenu = 0x00080000u,
  kWsGroup = 0x00020000u,
  kWsTabStop = 0x00010000u,
  kDsModalFrame = 0x80u,
  kDsControl = 0x400u,
  kWsExLayoutRtl = 0x00400000u,
};

// GetWindowLong indexes.
enum : int {
  kGwlStyle = -16,
  kGwlExStyle = -20,
};

// Buttons: the type in the low four style bits, the check state, and the
// notification code of a click (the high word of WM_COMMAND's wParam).
enum : uint32_t {
  kBsPushButton = 0x0,
  kBsDefPushButton = 0x1,
  kBsCheckBox = 0x2,
  kBsAutoCheckBox = 0x3,
  kBsRadioButton = 0x4,
  kBsAutoRadioButton = 0x9,
  kBsTypeMask = 0xF,
  kBstUnchecked = 0,
  kBstChecked = 1,
  kBstIndeterminate = 2,
};
enum : uint16_t {
  kBnClicked = 0,
};

// Progress bars ("msctls_progress32"). PBM_SETRANGE takes the range as
// MakeLParam(low, high); SETPOS, SETSTEP and STEPIT answer the value before.
// Stepping past the top starts over from the bottom.
enum : MessageId {
  kPbmSetRange = 0x0401,
  kPbmSetPos = 0x0402,
  kPbmSetStep = 0x0404,
  kPbmStepIt = 0x0405,
  kPbmGetPos = 0x0408,
};

// Every top-level window (HWND_BROADCAST), as the target of a sent message.
inline constexpr WindowHandle kHwndBroadcast{0xFFFF};

// How SendMessageTimeout waits.
enum : uint32_t {
  kSmtoNormal = 0x0,
  kSmtoBlock = 0x1,
  kSmtoAbortIfHung = 0x2,
};

enum : int {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
};

enum : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbYesNo = 0x4,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,
  kMbSetForeground = 0x10000,
};

// How RedrawWindow repaints.
enum : uint32_t {
  kRdwInvalidate = 0x0001,
  kRdwNoChildren = 0x0040,
  kRdwAllChildren = 0x0080,
  kRdwUpdateNow = 0x0100,
};

// The system's own cursors, as LoadCursor numbers them.
enum : uint32_t {
  kIdcArrow = 32512,
  kIdcWait = 32514,
};

enum : int {
  kSwHide = 0,
  kSwShowNormal = 1,
  kSwShow = 5,
  kSwShowDefault = 10,
};

enum : uint32_t {
  kSwpNoSize = 0x0001,
  kSwpNoMove = 0x0002,
  kSwpNoZOrder = 0x0004,
  kSwpNoActivate = 0x0010,
};

enum : int {
  kDwlpMsgResult = 0,  // what a sent message answers when the dialog procedure handled it
  kDwlpUser = 16,  // the dialog's user slot on 64-bit Windows
  kGwlpHInstance = -6,
};

// Notification codes of WM_NOTIFY that any common control sends; a list
// view's own are with the list views (platform/list_views.h).
enum : int32_t {
  kNmRClick = -5,
};

// What WM_NOTIFY's lParam points to, as every adapter hands it to a dialog
// procedure: who sends which notification.
struct NotifyHeader {
  WindowHandle from;
  uintptr_t controlId = 0;
  int32_t code = 0;
};

class IUserInterface {
 public:
  virtual ~IUserInterface() = default;

  virtual void InitCommonControls() = 0;

  // Top-level windows.
  virtual WindowHandle FindWindow(const char* className, const char* title) = 0;
  virtual bool ShowWindow(WindowHandle window, int command) = 0;
  virtual bool BringWindowToTop(WindowHandle window) = 0;
  virtual bool SetForegroundWindow(WindowHandle window) = 0;
  virtual WindowHandle GetDesktopWindow() = 0;
  virtual WinError GetWindowRect(WindowHandle window, Rect* rect) = 0;
  virtual WinError SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y,
                                int cx, int cy, uint32_t flags) = 0;
  // RedrawWindow over the whole window (no rectangle, no region). With
  // kRdwUpdateNow the window paints before the call returns.
  virtual bool RedrawWindow(WindowHandle window, uint32_t flags) = 0;

  // Cursors: one of the system's (kIdcWait ...), null when it cannot be
  // loaded; SetCursor answers the cursor that was current before.
  virtual CursorHandle LoadCursor(uint32_t systemCursor) = 0;
  virtual CursorHandle SetCursor(CursorHandle cursor) = 0;

  // Window classes.
  virtual WinError GetClassInfo(ModuleHandle instance, const char* className,
                                WindowClassInfo* info) = 0;
  virtual WinError RegisterClass(const WindowClassInfo& info) = 0;

  // Child and owned windows.
  virtual bool IsWindow(WindowHandle window) = 0;
  // The parent of a child window, the owner of a pop-up, else null.
  virtual WindowHandle GetParent(WindowHandle window) = 0;
  // Destroys the window and its children.
  virtual bool DestroyWindow(WindowHandle window) = 0;
  // Position and size relative to the parent's client area (the screen for
  // a top-level window).
  virtual bool MoveWindow(WindowHandle window, int x, int y, int cx, int cy, bool repaint) = 0;
  virtual WinError GetClientRect(WindowHandle window, Rect* rect) = 0;
  virtual bool ScreenToClient(WindowHandle window, Point* point) = 0;
  // EnableWindow answers whether the window was disabled before.
  virtual bool EnableWindow(WindowHandle window, bool enable) = 0;
  virtual bool IsWindowEnabled(WindowHandle window) = 0;
  // SetFocus answers the window that had the keyboard focus.
  virtual WindowHandle SetFocus(WindowHandle window) = 0;
  virtual WindowHandle GetFocus() = 0;
  // kGwlStyle or kGwlExStyle; SetWindowLong answers the value before.
  virtual uint32_t GetWindowLong(WindowHandle window, int index) = 0;
  virtual uint32_t SetWindowLong(WindowHandle window, int index, uint32_t value) = 0;
  // The screen position of the pointer when the message being handled was
  // sent or posted.
  virtual Point GetMessagePos() = 0;

  // Buttons of a dialog: kBstChecked ... CheckRadioButton checks `check`
  // and clears the other buttons from `first` to `last`.
  virtual bool CheckRadioButton(WindowHandle dialog, int first, int last, int check) = 0;
  virtual bool CheckDlgButton(WindowHandle dialog, int controlId, uint32_t check) = 0;
  virtual uint32_t IsDlgButtonChecked(WindowHandle dialog, int controlId) = 0;

  // Dialogs. CreateDialogParam makes a modeless dialog (a child of `parent`
  // when its template has the child style, else owned by it) and answers
  // null when it cannot be created. DialogBoxParam returns the value given to EndDialog, or -1 when
  // the dialog could not be created.
  virtual WindowHandle CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate,
                                         WindowHandle parent, DialogProc proc, LParam param) = 0;
  virtual intptr_t DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate,
                                  WindowHandle owner, DialogProc proc, LParam param) = 0;
  virtual bool EndDialog(WindowHandle dialog, intptr_t result) = 0;
  virtual intptr_t SetWindowLongPtr(WindowHandle window, int index, intptr_t value) = 0;
  virtual intptr_t GetWindowLongPtr(WindowHandle window, int index) = 0;
  virtual WindowHandle GetDlgItem(WindowHandle dialog, int controlId) = 0;

  // Texts and messages.
  virtual bool SetWindowText(WindowHandle window, const char* text) = 0;
  virtual std::string GetWindowText(WindowHandle window) = 0;
  virtual LResult SendMessage(WindowHandle window, MessageId message, WParam wParam,
                              LParam lParam) = 0;
  // To kHwndBroadcast it is posted to every top-level window.
  virtual bool PostMessage(WindowHandle window, MessageId message, WParam wParam,
                           LParam lParam) = 0;
  // RegisterWindowMessageA: the session's message number for `name`
  // (0xC000 to 0xFFFF, the same for every spelling of the name's case), or 0
  // when none could be given.
  virtual MessageId RegisterWindowMessage(const char* name) = 0;
  // SendMessageTimeoutA: waits at most `timeoutMs` for each window (for
  // kHwndBroadcast, each top-level window) and stores the answer in
  // `result` (0 for a broadcast). kErrTimeout when a window did not answer
  // in time, kErrInvalidWindowHandle for a window that does not exist.
  virtual WinError SendMessageTimeout(WindowHandle window, MessageId message, WParam wParam, LParam lParam,
                                      uint32_t flags, uint32_t timeoutMs, uintptr_t* result) = 0;
  virtual int MessageBox(WindowHandle owner, const char* text, const char* caption,
                         uint32_t flags) = 0;

  // Timers: WM_TIMER with wParam `id` reaches the window every `elapseMs`
  // from the message loop; setting an id that runs replaces its period.
  virtual bool SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) = 0;
  virtual bool KillTimer(WindowHandle window, uintptr_t id) = 0;
};

}  // namespace prunex::platform
