// A user interface that hands every call to another one: the base of a
// stand-in that changes a few calls (the unattended run's, which answers its
// own message boxes) and leaves the rest to the machine's. A stand-in
// overrides only what it changes and reaches the machine's through inner().
#pragma once

#include "platform/ui.h"

namespace prunex::platform {

class ForwardingUi : public IUserInterface {
 public:
  explicit ForwardingUi(IUserInterface& inner) : inner_(inner) {}

  // The wrapper keeps no state of its own. Calls may come in any order and their order is kept
  // when they reach the wrapped interface.
  void InitCommonControls() override { inner_.InitCommonControls(); }
  WindowHandle FindWindow(const char* className, const char* title) override {
    return inner_.FindWindow(className, title);
  }
  bool ShowWindow(WindowHandle window, int command) override { return inner_.ShowWindow(window, command); }
  bool BringWindowToTop(WindowHandle window) override { return inner_.BringWindowToTop(window); }
  bool SetForegroundWindow(WindowHandle window) override { return inner_.SetForegroundWindow(window); }
  WindowHandle GetDesktopWindow() override { return inner_.GetDesktopWindow(); }
  WinError GetWindowRect(WindowHandle window, Rect* rect) override { return inner_.GetWindowRect(window, rect); }
  WinError SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy,
                        uint32_t flags) override {
    return inner_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags);
  }
  bool RedrawWindow(WindowHandle window, uint32_t flags) override { return inner_.RedrawWindow(window, flags); }
  CursorHandle LoadCursor(uint32_t systemCursor) override { return inner_.LoadCursor(systemCursor); }
  CursorHandle SetCursor(CursorHandle cursor) override { return inner_.SetCursor(cursor); }
  WinError GetClassInfo(ModuleHandle instance, const char* className, WindowClassInfo* info) override {
    return inner_.GetClassInfo(instance, className, info);
  }
  WinError RegisterClass(const WindowClassInfo& info) override { return inner_.RegisterClass(info); }
  bool IsWindow(WindowHandle window) override { return inner_.IsWindow(window); }
  WindowHandle GetParent(WindowHandle window) override { return inner_.GetParent(window); }
  bool DestroyWindow(WindowHandle window) override { return inner_.DestroyWindow(window); }
  bool MoveWindow(WindowHandle window, int x, int y, int cx, int cy, bool repaint) override {
    return inner_.MoveWindow(window, x, y, cx, cy, repaint);
  }
  WinError GetClientRect(WindowHandle window, Rect* rect) override { return inner_.GetClientRect(window, rect); }
  bool ScreenToClient(WindowHandle window, Point* point) override { return inner_.ScreenToClient(window, point); }
  bool EnableWindow(WindowHandle window, bool enable) override { return inner_.EnableWindow(window, enable); }
  bool IsWindowEnabled(WindowHandle window) override { return inner_.IsWindowEnabled(window); }
  WindowHandle SetFocus(WindowHandle window) override { return inner_.SetFocus(window); }
  WindowHandle GetFocus() override { return inner_.GetFocus(); }
  uint32_t GetWindowLong(WindowHandle window, int index) override { return inner_.GetWindowLong(window, index); }
  uint32_t SetWindowLong(WindowHandle window, int index, uint32_t value) override {
    return inner_.SetWindowLong(window, index, value);
  }
  Point GetMessagePos() override { return inner_.GetMessagePos(); }
  bool CheckRadioButton(WindowHandle dialog, int first, int last, int check) override {
    return inner_.CheckRadioButton(dialog, first, last, check);
  }
  bool CheckDlgButton(WindowHandle dialog, int controlId, uint32_t check) override {
    return inner_.CheckDlgButton(dialog, controlId, check);
  }
  uint32_t IsDlgButtonChecked(WindowHandle dialog, int controlId) override {
    return inner_.IsDlgButtonChecked(dialog, controlId);
  }
  // The dialog procedure and its parameter go through untouched. The dialog's messages reach
  // `proc` exactly as they would without the wrapper.
  WindowHandle CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle parent,
                                 DialogProc proc, LParam param) override {
    return inner_.CreateDialogParam(instance, dialogTemplate, parent, proc, param);
  }
  // A modal dialog runs inside the wrapped interface's call, so this returns only after the dialog
  // has ended. The result passed to EndDialog comes back unchanged.
  intptr_t DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner, DialogProc proc,
                          LParam param) override {
    return inner_.DialogBoxParam(instance, dialogTemplate, owner, proc, param);
  }
  bool EndDialog(WindowHandle dialog, intptr_t result) override { return inner_.EndDialog(dialog, result); }
  intptr_t SetWindowLongPtr(WindowHandle window, int index, intptr_t value) override {
    return inner_.SetWindowLongPtr(window, index, value);
  }
  intptr_t GetWindowLongPtr(WindowHandle window, int index) override { return inner_.GetWindowLongPtr(window, index); }
  WindowHandle GetDlgItem(WindowHandle dialog, int controlId) override { return inner_.GetDlgItem(dialog, controlId); }
  bool SetWindowText(WindowHandle window, const char* text) override { return inner_.SetWindowText(window, text); }
  std::string GetWindowText(WindowHandle window) override { return inner_.GetWindowText(window); }
  LResult SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) override {
    return inner_.SendMessage(window, message, wParam, lParam);
  }
  bool PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) override {
    return inner_.PostMessage(window, message, wParam, lParam);
  }
  MessageId RegisterWindowMessage(const char* name) override { return inner_.RegisterWindowMessage(name); }
  // The `result` pointer is handed on as given. It is filled only as the wrapped interface fills
  // it, and the wrapper never checks or clears it.
  WinError SendMessageTimeout(WindowHandle window, MessageId message, WParam wParam, LParam lParam, uint32_t flags,
                              uint32_t timeoutMs, uintptr_t* result) override {
    return inner_.SendMessageTimeout(window, message, wParam, lParam, flags, timeoutMs, result);
  }
  int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) override {
    return inner_.MessageBox(owner, text, caption, flags);
  }
  bool SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) override {
    return inner_.SetTimer(window, id, elapseMs);
  }
  bool KillTimer(WindowHandle window, uintptr_t id) override { return inner_.KillTimer(window, id); }

 protected:
  IUserInterface& inner() { return inner_; }

 private:
  // As a reference member it can never be rebound, so the implicit copy assignment is deleted. A
  // wrapper stays tied for its whole life to the interface it was built on.
  IUserInterface& inner_;
};

}  // namespace prunex::platform
