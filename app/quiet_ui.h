// The user interface of an unattended run: every call goes to the machine's
// own, except that no question is asked and no dialog is made.
//
// A message box is not shown: its text is kept (and handed to the sink, for
// the log) and it is answered at once, a Yes/No question with No, any other
// box with OK. A dialog is refused (CreateDialogParam answers null,
// DialogBoxParam -1) and counted, so a run that tried to make one shows it.
// An end asked of no dialog at all, with 0, is how the loading's printer
// inventory stops a run when the spooler does not answer: it is recorded.
//
// The sequences run here without windows of their own. What they ask of
// their (null) window is not passed on where the system would take null
// for something else: a repaint of no window repaints the whole desktop,
// and a timer of no window is a thread timer that a later KillTimer of the
// same id does not find. Those calls answer false.
//
// Made with `askUser`, it only records: message boxes are shown and answered
// by the user, dialogs are made, every call goes on to the machine. The
// wizard with a log or a report uses it to gather the texts of the message
// boxes raised through the machine.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/ui.h"

namespace prunex {

struct QuietMessage {
  std::string text;
  std::string caption;
  uint32_t flags = 0;
  int answer = 0;
};

class QuietUi : public platform::IUserInterface {
 public:
  explicit QuietUi(platform::IUserInterface& inner, bool askUser = false) : inner_(inner), askUser_(askUser) {}

  // Called for every message box, with the answer it got.
  std::function<void(const QuietMessage&)> onMessage;

  const std::vector<QuietMessage>& Messages() const { return messages_; }
  int DialogsRefused() const { return dialogsRefused_; }
  bool StopRequested() const { return stopRequested_; }

  int MessageBox(platform::WindowHandle owner, const char* text, const char* caption, uint32_t flags) override;
  platform::WindowHandle CreateDialogParam(platform::ModuleHandle instance, platform::ResourceName dialogTemplate,
                                           platform::WindowHandle parent, platform::DialogProc proc,
                                           platform::LParam param) override;
  intptr_t DialogBoxParam(platform::ModuleHandle instance, platform::ResourceName dialogTemplate,
                          platform::WindowHandle owner, platform::DialogProc proc, platform::LParam param) override;
  bool EndDialog(platform::WindowHandle dialog, intptr_t result) override;
  bool RedrawWindow(platform::WindowHandle window, uint32_t flags) override;
  bool SetTimer(platform::WindowHandle window, uintptr_t id, uint32_t elapseMs) override;
  bool KillTimer(platform::WindowHandle window, uintptr_t id) override;

  // --- everything else as the machine does it ---
  void InitCommonControls() override { inner_.InitCommonControls(); }
  platform::WindowHandle FindWindow(const char* className, const char* title) override { return inner_.FindWindow(className, title); }
  bool ShowWindow(platform::WindowHandle window, int command) override { return inner_.ShowWindow(window, command); }
  bool BringWindowToTop(platform::WindowHandle window) override { return inner_.BringWindowToTop(window); }
  bool SetForegroundWindow(platform::WindowHandle window) override { return inner_.SetForegroundWindow(window); }
  platform::WindowHandle GetDesktopWindow() override { return inner_.GetDesktopWindow(); }
  platform::WinError GetWindowRect(platform::WindowHandle window, platform::Rect* rect) override { return inner_.GetWindowRect(window, rect); }
  platform::WinError SetWindowPos(platform::WindowHandle window, platform::WindowHandle insertAfter, int x, int y, int cx, int cy, uint32_t flags) override { return inner_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags); }
  platform::CursorHandle LoadCursor(uint32_t systemCursor) override { return inner_.LoadCursor(systemCursor); }
  platform::CursorHandle SetCursor(platform::CursorHandle cursor) override { return inner_.SetCursor(cursor); }
  platform::WinError GetClassInfo(platform::ModuleHandle instance, const char* className, platform::WindowClassInfo* info) override { return inner_.GetClassInfo(instance, className, info); }
  platform::WinError RegisterClass(const platform::WindowClassInfo& info) override { return inner_.RegisterClass(info); }
  bool IsWindow(platform::WindowHandle window) override { return inner_.IsWindow(window); }
  platform::WindowHandle GetParent(platform::WindowHandle window) override { return inner_.GetParent(window); }
  bool DestroyWindow(platform::WindowHandle window) override { return inner_.DestroyWindow(window); }
  bool MoveWindow(platform::WindowHandle window, int x, int y, int cx, int cy, bool repaint) override { return inner_.MoveWindow(window, x, y, cx, cy, repaint); }
  platform::WinError GetClientRect(platform::WindowHandle window, platform::Rect* rect) override { return inner_.GetClientRect(window, rect); }
  bool ScreenToClient(platform::WindowHandle window, platform::Point* point) override { return inner_.ScreenToClient(window, point); }
  bool EnableWindow(platform::WindowHandle window, bool enable) override { return inner_.EnableWindow(window, enable); }
  bool IsWindowEnabled(platform::WindowHandle window) override { return inner_.IsWindowEnabled(window); }
  platform::WindowHandle SetFocus(platform::WindowHandle window) override { return inner_.SetFocus(window); }
  platform::WindowHandle GetFocus() override { return inner_.GetFocus(); }
  uint32_t GetWindowLong(platform::WindowHandle window, int index) override { return inner_.GetWindowLong(window, index); }
  uint32_t SetWindowLong(platform::WindowHandle window, int index, uint32_t value) override { return inner_.SetWindowLong(window, index, value); }
  platform::Point GetMessagePos() override { return inner_.GetMessagePos(); }
  bool CheckRadioButton(platform::WindowHandle dialog, int first, int last, int check) override { return inner_.CheckRadioButton(dialog, first, last, check); }
  bool CheckDlgButton(platform::WindowHandle dialog, int controlId, uint32_t check) override { return inner_.CheckDlgButton(dialog, controlId, check); }
  uint32_t IsDlgButtonChecked(platform::WindowHandle dialog, int controlId) override { return inner_.IsDlgButtonChecked(dialog, controlId); }
  intptr_t SetWindowLongPtr(platform::WindowHandle window, int index, intptr_t value) override { return inner_.SetWindowLongPtr(window, index, value); }
  intptr_t GetWindowLongPtr(platform::WindowHandle window, int index) override { return inner_.GetWindowLongPtr(window, index); }
  platform::WindowHandle GetDlgItem(platform::WindowHandle dialog, int controlId) override { return inner_.GetDlgItem(dialog, controlId); }
  bool SetWindowText(platform::WindowHandle window, const char* text) override { return inner_.SetWindowText(window, text); }
  std::string GetWindowText(platform::WindowHandle window) override { return inner_.GetWindowText(window); }
  platform::LResult SendMessage(platform::WindowHandle window, platform::MessageId message, platform::WParam wParam, platform::LParam lParam) override { return inner_.SendMessage(window, message, wParam, lParam); }
  bool PostMessage(platform::WindowHandle window, platform::MessageId message, platform::WParam wParam, platform::LParam lParam) override { return inner_.PostMessage(window, message, wParam, lParam); }
  platform::MessageId RegisterWindowMessage(const char* name) override { return inner_.RegisterWindowMessage(name); }
  platform::WinError SendMessageTimeout(platform::WindowHandle window, platform::MessageId message, platform::WParam wParam, platform::LParam lParam, uint32_t flags, uint32_t timeoutMs, uintptr_t* result) override { return inner_.SendMessageTimeout(window, message, wParam, lParam, flags, timeoutMs, result); }
  int ListViewInsertColumn(platform::WindowHandle list, int index, const char* heading, int width, int format) override { return inner_.ListViewInsertColumn(list, index, heading, width, format); }
  int ListViewInsertItem(platform::WindowHandle list, int index, const char* text) override { return inner_.ListViewInsertItem(list, index, text); }
  bool ListViewSetItemText(platform::WindowHandle list, int item, int subItem, const char* text) override { return inner_.ListViewSetItemText(list, item, subItem, text); }
  std::string ListViewGetItemText(platform::WindowHandle list, int item, int subItem) override { return inner_.ListViewGetItemText(list, item, subItem); }
  int ListViewGetItemCount(platform::WindowHandle list) override { return inner_.ListViewGetItemCount(list); }
  bool ListViewSetColumnWidth(platform::WindowHandle list, int column, int width) override { return inner_.ListViewSetColumnWidth(list, column, width); }
  bool ListViewDeleteColumn(platform::WindowHandle list, int column) override { return inner_.ListViewDeleteColumn(list, column); }
  int ListViewGetColumnCount(platform::WindowHandle list) override { return inner_.ListViewGetColumnCount(list); }
  bool ListViewDeleteAllItems(platform::WindowHandle list) override { return inner_.ListViewDeleteAllItems(list); }
  int ListViewInsertItemWithImage(platform::WindowHandle list, int index, const char* text, int image, platform::LParam param) override { return inner_.ListViewInsertItemWithImage(list, index, text, image, param); }
  int ListViewGetItemImage(platform::WindowHandle list, int item) override { return inner_.ListViewGetItemImage(list, item); }
  platform::LParam ListViewGetItemParam(platform::WindowHandle list, int item) override { return inner_.ListViewGetItemParam(list, item); }
  bool ListViewSetItemState(platform::WindowHandle list, int item, uint32_t state, uint32_t mask) override { return inner_.ListViewSetItemState(list, item, state, mask); }
  uint32_t ListViewGetItemState(platform::WindowHandle list, int item, uint32_t mask) override { return inner_.ListViewGetItemState(list, item, mask); }
  int ListViewGetSelectedCount(platform::WindowHandle list) override { return inner_.ListViewGetSelectedCount(list); }
  int ListViewGetNextItem(platform::WindowHandle list, int start, uint32_t flags) override { return inner_.ListViewGetNextItem(list, start, flags); }
  uintptr_t ListViewSetImageList(platform::WindowHandle list, int which, uintptr_t imageList) override { return inner_.ListViewSetImageList(list, which, imageList); }

 private:
  platform::IUserInterface& inner_;
  bool askUser_ = false;
  std::vector<QuietMessage> messages_;
  int dialogsRefused_ = 0;
  bool stopRequested_ = false;
};

}  // namespace prunex
