// Windows, dialogs, controls and message boxes through user32 and the common
// controls.
//
// Dialogs: every dialog runs through one real dialog procedure (a thunk) that
// hands each message, with the real window handle, to the portable
// DialogProc. The thunk keeps its state in a window property, so the
// dialog's user slot (DWLP_USER) stays free for the dialog object itself.
//
// Exceptions never cross the window system. The program ends an interactive
// run by throwing an int exit code from inside a dialog; the thunk catches
// it (and anything else), ends that dialog with kThrownMarker and the same
// exception is thrown again from DialogBoxParam once the system's modal loop
// has returned. Nested dialogs pass it outwards one level at a time. A
// modeless dialog hands what it threw to the innermost modal dialog running;
// with none running, it comes out of the CreateDialogParam or SendMessage
// call that led to it.
//
// WM_NOTIFY reaches the portable procedure with a ListViewNotify
// (platform/list_views.h) made from the system's record (the list view's own fields for a list view's item
// change and clicks, the header alone for anything else).
#pragma once

#include "platform/ui.h"

namespace prunex::platform::win32 {

class Win32Ui : public IUserInterface {
 public:
  // The end value of a dialog that an exception left.
  static constexpr intptr_t kThrownMarker = -0x7A11;

  void InitCommonControls() override;
  WindowHandle FindWindow(const char* className, const char* title) override;
  bool ShowWindow(WindowHandle window, int command) override;
  bool BringWindowToTop(WindowHandle window) override;
  bool RedrawWindow(WindowHandle window, uint32_t flags) override;
  CursorHandle LoadCursor(uint32_t systemCursor) override;
  CursorHandle SetCursor(CursorHandle cursor) override;
  bool SetForegroundWindow(WindowHandle window) override;
  WindowHandle GetDesktopWindow() override;
  WinError GetWindowRect(WindowHandle window, Rect* rect) override;
  WinError SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy,
                        uint32_t flags) override;
  WinError GetClassInfo(ModuleHandle instance, const char* className, WindowClassInfo* info) override;
  WinError RegisterClass(const WindowClassInfo& info) override;
  bool IsWindow(WindowHandle window) override;
  WindowHandle GetParent(WindowHandle window) override;
  bool DestroyWindow(WindowHandle window) override;
  bool MoveWindow(WindowHandle window, int x, int y, int cx, int cy, bool repaint) override;
  WinError GetClientRect(WindowHandle window, Rect* rect) override;
  bool ScreenToClient(WindowHandle window, Point* point) override;
  bool EnableWindow(WindowHandle window, bool enable) override;
  bool IsWindowEnabled(WindowHandle window) override;
  WindowHandle SetFocus(WindowHandle window) override;
  WindowHandle GetFocus() override;
  uint32_t GetWindowLong(WindowHandle window, int index) override;
  uint32_t SetWindowLong(WindowHandle window, int index, uint32_t value) override;
  Point GetMessagePos() override;
  bool CheckRadioButton(WindowHandle dialog, int first, int last, int check) override;
  bool CheckDlgButton(WindowHandle dialog, int controlId, uint32_t check) override;
  uint32_t IsDlgButtonChecked(WindowHandle dialog, int controlId) override;
  WindowHandle CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle parent,
                                 DialogProc proc, LParam param) override;
  intptr_t DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner,
                          DialogProc proc, LParam param) override;
  bool EndDialog(WindowHandle dialog, intptr_t result) override;
  intptr_t SetWindowLongPtr(WindowHandle window, int index, intptr_t value) override;
  intptr_t GetWindowLongPtr(WindowHandle window, int index) override;
  WindowHandle GetDlgItem(WindowHandle dialog, int controlId) override;
  bool SetWindowText(WindowHandle window, const char* text) override;
  std::string GetWindowText(WindowHandle window) override;
  LResult SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) override;
  bool SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) override;
  bool KillTimer(WindowHandle window, uintptr_t id) override;
  bool PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) override;
  MessageId RegisterWindowMessage(const char* name) override;
  WinError SendMessageTimeout(WindowHandle window, MessageId message, WParam wParam, LParam lParam, uint32_t flags,
                              uint32_t timeoutMs, uintptr_t* result) override;
  int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) override;
};

}  // namespace prunex::platform::win32
