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

#include "platform/forwarding_ui.h"

namespace prunex {

struct QuietMessage {
  std::string text;
  std::string caption;
  uint32_t flags = 0;
  int answer = 0;
};

class QuietUi : public platform::ForwardingUi {
 public:
  explicit QuietUi(platform::IUserInterface& inner, bool askUser = false) : ForwardingUi(inner), askUser_(askUser) {}

  // Called for every message box, with the answer it got.
  std::function<void(const QuietMessage&)> onMessage;

  const std::vector<QuietMessage>& Messages() const { return messages_; }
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
  // Every other call goes on to the machine's user interface unchanged.

 private:
  bool askUser_ = false;
  std::vector<QuietMessage> messages_;
  bool stopRequested_ = false;
};

}  // namespace prunex
