#include "app/quiet_ui.h"

namespace prunex {

using namespace platform;

int QuietUi::MessageBox(WindowHandle, const char* text, const char* caption, uint32_t flags) {
  QuietMessage message{text ? text : "", caption ? caption : "", flags, kIdOk};
  // Yes/No and Yes/No/Cancel: No, whichever button the box makes the default.
  const uint32_t buttons = flags & 0xF;
  if (buttons == kMbYesNo || buttons == 0x3) message.answer = kIdNo;
  messages_.push_back(message);
  if (onMessage) onMessage(messages_.back());
  return message.answer;
}

WindowHandle QuietUi::CreateDialogParam(ModuleHandle, ResourceName, WindowHandle, DialogProc, LParam) {
  ++dialogsRefused_;
  return {};
}

intptr_t QuietUi::DialogBoxParam(ModuleHandle, ResourceName, WindowHandle, DialogProc, LParam) {
  ++dialogsRefused_;
  return -1;
}

bool QuietUi::EndDialog(WindowHandle dialog, intptr_t result) {
  if (!dialog) {
    if (result == 0) stopRequested_ = true;
    return false;
  }
  return inner_.EndDialog(dialog, result);
}

}  // namespace prunex
