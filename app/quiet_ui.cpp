#include "app/quiet_ui.h"

namespace prunex {

using namespace platform;

int QuietUi::MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  QuietMessage message{text ? text : "", caption ? caption : "", flags, kIdOk};
  // Yes/No and Yes/No/Cancel: No, whichever button the box makes the default.
  const uint32_t buttons = flags & 0xF;
  if (buttons == kMbYesNo || buttons == 0x3) message.answer = kIdNo;
  if (askUser_) message.answer = inner().MessageBox(owner, text, caption, flags);
  messages_.push_back(message);
  if (onMessage) onMessage(messages_.back());
  return message.answer;
}

WindowHandle QuietUi::CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle parent,
                                        DialogProc proc, LParam param) {
  if (askUser_) return inner().CreateDialogParam(instance, dialogTemplate, parent, proc, param);
  return {};
}

intptr_t QuietUi::DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner,
                                 DialogProc proc, LParam param) {
  if (askUser_) return inner().DialogBoxParam(instance, dialogTemplate, owner, proc, param);
  return -1;
}

bool QuietUi::EndDialog(WindowHandle dialog, intptr_t result) {
  if (!dialog && !askUser_) {
    if (result == 0) stopRequested_ = true;
    return false;
  }
  return inner().EndDialog(dialog, result);
}

bool QuietUi::RedrawWindow(WindowHandle window, uint32_t flags) {
  return (window || askUser_) && inner().RedrawWindow(window, flags);
}

bool QuietUi::SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) {
  return (window || askUser_) && inner().SetTimer(window, id, elapseMs);
}

bool QuietUi::KillTimer(WindowHandle window, uintptr_t id) {
  return (window || askUser_) && inner().KillTimer(window, id);
}

}  // namespace prunex
