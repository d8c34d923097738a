// Windows, dialogs and message boxes, instrumented.
//
// A dialog procedure is handed the interface that delivers its message. The
// wrapped machine would hand it itself, and the program's calls inside its
// dialogs would then pass the instruments by; so the program's procedure is
// run through a trampoline that hands it this wrapper instead.
//
// Windows are named as far as the wrapper learnt them: by the class or
// title they were found by, "dialog NAME" for a dialog it started,
// "NAME#ID" for a control of one; otherwise by handle.
#pragma once

#include <list>
#include <map>
#include <memory>
#include <vector>

#include "platform/instrumented/forwarding.h"
#include "platform/ui.h"

namespace prunex::platform::instrumented {

class InstrumentedUi : public IUserInterface, Forwarding {
 public:
  InstrumentedUi(IUserInterface& inner, Instruments& instruments);
  ~InstrumentedUi() override;
  InstrumentedUi(const InstrumentedUi&) = delete;
  InstrumentedUi& operator=(const InstrumentedUi&) = delete;

  void InitCommonControls() override;
  WindowHandle FindWindow(const char* className, const char* title) override;
  bool ShowWindow(WindowHandle window, int command) override;
  bool BringWindowToTop(WindowHandle window) override;
  bool SetForegroundWindow(WindowHandle window) override;
  WindowHandle GetDesktopWindow() override;
  WinError GetWindowRect(WindowHandle window, Rect* rect) override;
  WinError SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy,
                        uint32_t flags) override;
  bool RedrawWindow(WindowHandle window, uint32_t flags) override;
  CursorHandle LoadCursor(uint32_t systemCursor) override;
  CursorHandle SetCursor(CursorHandle cursor) override;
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
  intptr_t DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner, DialogProc proc,
                          LParam param) override;
  bool EndDialog(WindowHandle dialog, intptr_t result) override;
  intptr_t SetWindowLongPtr(WindowHandle window, int index, intptr_t value) override;
  intptr_t GetWindowLongPtr(WindowHandle window, int index) override;
  WindowHandle GetDlgItem(WindowHandle dialog, int controlId) override;
  bool SetWindowText(WindowHandle window, const char* text) override;
  std::string GetWindowText(WindowHandle window) override;
  LResult SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) override;
  bool PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) override;
  MessageId RegisterWindowMessage(const char* name) override;
  WinError SendMessageTimeout(WindowHandle window, MessageId message, WParam wParam, LParam lParam, uint32_t flags,
                              uint32_t timeoutMs, uintptr_t* result) override;
  int MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) override;
  bool SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) override;
  bool KillTimer(WindowHandle window, uintptr_t id) override;

  // How the log names a window: as far as this wrapper learnt it, else by
  // handle. The instrumented list views name their lists by it too.
  std::string Name(WindowHandle window) const;

 private:
  struct DialogRun;
  static std::vector<DialogRun*>& Pending();
  static std::map<uintptr_t, DialogRun*>& Bound();
  static LResult Trampoline(IUserInterface& deliverer, WindowHandle window, MessageId message, WParam wParam,
                            LParam lParam);
  void Learn(WindowHandle window, std::string name);
  // Forgets the modeless dialogs whose windows are gone.
  void DropDestroyedModeless();

  IUserInterface& inner_;
  std::map<uintptr_t, std::string> names_;
  // The runs of modeless dialogs live as long as their windows.
  std::list<std::unique_ptr<DialogRun>> modeless_;
};

}  // namespace prunex::platform::instrumented
