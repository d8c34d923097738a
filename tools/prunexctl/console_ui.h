// The user interface of a dry run: no window is made and no question is
// asked. The message boxes the program's own code raises are kept as texts
// for the report, answered by their default button; everything else is inert.
#pragma once

#include <string>
#include <vector>

#include "platform/ui.h"

namespace prunex::tools {

// A dry-run user interface. Every window, dialog and class call takes its failure path: a false
// result, an empty handle or an error code. Only MessageBox and the cursor keep any state.
class ConsoleUi : public platform::IUserInterface {
 public:
  // The texts of the message boxes raised so far, in order.
  const std::vector<std::string>& Messages() const { return messages_; }

  void InitCommonControls() override {}
  platform::WindowHandle FindWindow(const char*, const char*) override { return {}; }
  bool ShowWindow(platform::WindowHandle, int) override { return false; }
  bool BringWindowToTop(platform::WindowHandle) override { return false; }
  bool SetForegroundWindow(platform::WindowHandle) override { return false; }
  platform::WindowHandle GetDesktopWindow() override { return {}; }
  // Calls that return an error code give kNoWindow, so the caller's code sees a window that does
  // not exist.
  platform::WinError GetWindowRect(platform::WindowHandle, platform::Rect*) override { return kNoWindow; }
  platform::WinError SetWindowPos(platform::WindowHandle, platform::WindowHandle, int, int, int, int,
                                  uint32_t) override {
    return kNoWindow;
  }
  bool RedrawWindow(platform::WindowHandle, uint32_t) override { return false; }
  // A dry run has no cursor to change; the wait cursor is a handle like any.
  platform::CursorHandle LoadCursor(uint32_t systemCursor) override { return platform::CursorHandle{systemCursor}; }
  // Stores the new cursor and returns the one set before it. The first call returns a
  // default-constructed handle.
  platform::CursorHandle SetCursor(platform::CursorHandle cursor) override {
    const platform::CursorHandle previous = cursor_;
    cursor_ = cursor;
    return previous;
  }
  platform::WinError GetClassInfo(platform::ModuleHandle, const char*, platform::WindowClassInfo*) override {
    // Class lookup and registration both fail with kNoClass, so no window class ever exists.
    return kNoClass;
  }
  platform::WinError RegisterClass(const platform::WindowClassInfo&) override { return kNoClass; }
  bool IsWindow(platform::WindowHandle) override { return false; }
  platform::WindowHandle GetParent(platform::WindowHandle) override { return {}; }
  bool DestroyWindow(platform::WindowHandle) override { return false; }
  bool MoveWindow(platform::WindowHandle, int, int, int, int, bool) override { return false; }
  platform::WinError GetClientRect(platform::WindowHandle, platform::Rect*) override { return kNoWindow; }
  bool ScreenToClient(platform::WindowHandle, platform::Point*) override { return false; }
  bool EnableWindow(platform::WindowHandle, bool) override { return false; }
  bool IsWindowEnabled(platform::WindowHandle) override { return false; }
  platform::WindowHandle SetFocus(platform::WindowHandle) override { return {}; }
  platform::WindowHandle GetFocus() override { return {}; }
  uint32_t GetWindowLong(platform::WindowHandle, int) override { return 0; }
  uint32_t SetWindowLong(platform::WindowHandle, int, uint32_t) override { return 0; }
  platform::Point GetMessagePos() override { return {}; }
  bool CheckRadioButton(platform::WindowHandle, int, int, int) override { return false; }
  bool CheckDlgButton(platform::WindowHandle, int, uint32_t) override { return false; }
  // Every button reads as unchecked, because no dialog is ever created.
  uint32_t IsDlgButtonChecked(platform::WindowHandle, int) override { return platform::kBstUnchecked; }
  platform::WindowHandle CreateDialogParam(platform::ModuleHandle, platform::ResourceName, platform::WindowHandle,
                                           platform::DialogProc, platform::LParam) override {
    return {};
  }
  intptr_t DialogBoxParam(platform::ModuleHandle, platform::ResourceName, platform::WindowHandle,
                          platform::DialogProc, platform::LParam) override {
    // -1 is the failure result of a Win32 modal dialog box call, so the caller takes the path for
    // a dialog that could not be shown.
    return -1;
  }
  bool EndDialog(platform::WindowHandle, intptr_t) override { return false; }
  intptr_t SetWindowLongPtr(platform::WindowHandle, int, intptr_t) override { return 0; }
  intptr_t GetWindowLongPtr(platform::WindowHandle, int) override { return 0; }
  platform::WindowHandle GetDlgItem(platform::WindowHandle, int) override { return {}; }
  bool SetWindowText(platform::WindowHandle, const char*) override { return false; }
  std::string GetWindowText(platform::WindowHandle) override { return {}; }
  platform::LResult SendMessage(platform::WindowHandle, platform::MessageId, platform::WParam,
                                platform::LParam) override {
    return 0;
  }
  bool PostMessage(platform::WindowHandle, platform::MessageId, platform::WParam, platform::LParam) override {
    return false;
  }
  // Nothing is posted or broadcast from a dry run, so no number is needed.
  platform::MessageId RegisterWindowMessage(const char*) override { return 0; }
  platform::WinError SendMessageTimeout(platform::WindowHandle, platform::MessageId, platform::WParam,
                                        platform::LParam, uint32_t, uint32_t, uintptr_t*) override {
    return kNoWindow;
  }
  // Defined in console_ui.cpp. It records the text, with a null text kept as empty. It answers Yes
  // for a yes/no box and OK for any other set.
  int MessageBox(platform::WindowHandle, const char* text, const char*, uint32_t flags) override;
  bool SetTimer(platform::WindowHandle, uintptr_t, uint32_t) override { return false; }
  bool KillTimer(platform::WindowHandle, uintptr_t) override { return false; }

 private:
  static constexpr platform::WinError kNoWindow = platform::kErrInvalidWindowHandle;
  static constexpr platform::WinError kNoClass = platform::kErrClassDoesNotExist;
  // Grows by one text per MessageBox call and is never cleared, so Messages() covers the whole
  // run.
  std::vector<std::string> messages_;
  // Changed only by SetCursor; nothing in this class ever displays it.
  platform::CursorHandle cursor_;
};

}  // namespace prunex::tools
