#include "app/main_dlg.h"

namespace prunex {

using namespace platform;

CMainDlg::CMainDlg(Machine& machine) { options_.ParseCommandLine(machine.process); }

bool CMainDlg::OnInitDialog(IUserInterface& ui) {
  CenterWindow(ui, window);
  return true;
}

LResult CMainDlg::DlgProc(IUserInterface& ui, WindowHandle, MessageId message, WParam wParam, LParam) {
  switch (message) {
    case kWmInitDialog:
      return OnInitDialog(ui);
    case kWmCommand:
      if (LowWord(wParam) == kIdOk || LowWord(wParam) == kIdCancel) {
        ui.EndDialog(window, kIdOk);
        return 1;
      }
      return 0;
    case kWmClose:
      ui.EndDialog(window, kIdOk);
      return 1;
    default:
      return 0;
  }
}

}  // namespace prunex
