#include "app/main_dlg.h"

#include "resources/resource_ids.h"
#include "resources/string_ids.h"

namespace prunex {

using namespace platform;

CMainDlg::CMainDlg(Machine& machine)
    : machine_(machine), loading_(machine), strings_(machine), platform_(machine.system) {}

void CMainDlg::OnInitDialog(IUserInterface& ui) {
  strings_.SetModule(ModuleHandle{static_cast<uintptr_t>(ui.GetWindowLongPtr(window, kGwlpHInstance))});
  ui.ShowWindow(ui.GetDlgItem(window, IDC_PAGE_FRAME), kSwHide);
  strings_.SetWindowTextFromId(window, IDS_CAPTION);
  strings_.SetDlgItemTextFromId(window, IDC_BTN_UNINSTALL, IDS_BTN_UNINSTALL);
  strings_.SetDlgItemTextFromId(window, IDC_BTN_EXIT, IDS_BTN_EXIT);
  CenterWindow(ui, window);
  // Invisible while the loading dialog runs.
  ui.ShowWindow(window, kSwHide);
  AfterInit(ui);
}

void CMainDlg::AfterInit(IUserInterface& ui) {
  loading_.SetDatabase(&database_);
  if (loading_.DoModal(window) != kIdOk) {
    // The loading dialog has said why, where there was something to say.
    ui.EndDialog(window, kIdOk);
    return;
  }
  ui.ShowWindow(window, kSwShow);
}

LResult CMainDlg::DlgProc(IUserInterface& ui, WindowHandle, MessageId message, WParam wParam, LParam) {
  switch (message) {
    case kWmInitDialog:
      OnInitDialog(ui);
      return 1;
    case kWmCommand:
      if (LowWord(wParam) == kIdOk || LowWord(wParam) == kIdCancel || LowWord(wParam) == IDC_BTN_EXIT) {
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
