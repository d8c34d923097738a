#include "app/dlg_base.h"

namespace prunex {

using namespace platform;

LResult StaticDlgProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam,
                      LParam lParam) {
  if (message == kWmInitDialog) ui.SetWindowLongPtr(window, kDwlpUser, lParam);
  auto* dialog = reinterpret_cast<CDlgBase*>(ui.GetWindowLongPtr(window, kDwlpUser));
  if (dialog != nullptr) {
    dialog->window = window;
    return dialog->DlgProc(ui, window, message, wParam, lParam);
  }
  // Before WM_INITDIALOG there is no object yet; OK and Cancel still close.
  if (message == kWmCommand && HighWord(wParam) == 0 &&
      (LowWord(wParam) == kIdOk || LowWord(wParam) == kIdCancel)) {
    ui.EndDialog(window, LowWord(wParam) == kIdOk ? 1 : 0);
    return 1;
  }
  return 0;
}

void CenterWindow(IUserInterface& ui, WindowHandle window, WindowHandle reference) {
  if (!reference) reference = ui.GetDesktopWindow();
  Rect self;
  Rect outer;
  if (ui.GetWindowRect(window, &self) != kErrSuccess) return;
  if (ui.GetWindowRect(reference, &outer) != kErrSuccess) return;
  int x = outer.left + (outer.Width() - self.Width()) / 2;
  int y = outer.top + (outer.Height() - self.Height()) / 2;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  ui.SetWindowPos(window, WindowHandle{}, x, y, 0, 0, kSwpNoSize | kSwpNoZOrder | kSwpNoActivate);
}

}  // namespace prunex
