#include "app/loading_dlg.h"

#include <string>

#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "resources/window_messages.h"

namespace prunex {

using namespace platform;

CLoadingDlg::CLoadingDlg(Machine& machine) : machine_(machine), sequence_(machine) {}

intptr_t CLoadingDlg::DoModal(WindowHandle owner) {
  if (sequence_.Database() == nullptr) return 0;
  return machine_.ui.DialogBoxParam(machine_.process.GetModuleHandle(), ResourceName::Number(IDD_LOADING), owner,
                                    StaticDlgProc, reinterpret_cast<LParam>(static_cast<CDlgBase*>(this)));
}

void CLoadingDlg::OnInitDialog(IUserInterface& ui, WindowHandle window) {
  sequence_.Attach(window, ModuleHandle{static_cast<uintptr_t>(ui.GetWindowLongPtr(window, kGwlpHInstance))});
  CStringLoader& strings = sequence_.Strings();
  strings.SetWindowTextFromId(window, IDS_LOADING_TITLE);
  strings.SetDlgItemTextFromId(window, IDC_LOADING_MSG, IDS_LOADING_MSG);
  const WindowHandle bar = ui.GetDlgItem(window, IDC_LOADING_PROGRESS);
  // The range is set twice, as it always has been; the second changes nothing.
  ui.SendMessage(bar, kPbmSetRange, 0, MakeLParam(0, kProgressHigh));
  ui.SendMessage(bar, kPbmSetRange, 0, MakeLParam(0, kProgressHigh));
  ui.SendMessage(bar, kPbmSetPos, kProgressStart, 0);
  ui.SendMessage(bar, kPbmSetStep, kProgressFirstStep, 0);
  ui.ShowWindow(ui.GetDlgItem(window, IDC_LOADING_STATIC), kSwHide);
}

void CLoadingDlg::StartTimer(IUserInterface& ui, WindowHandle window, uint32_t periodMs) {
  // Without its timer nothing would ever move the sequence on or end the
  // dialog: the run stops rather than wait forever.
  if (!ui.SetTimer(window, IDT_LOADING, periodMs)) ui.EndDialog(window, 0);
}

void CLoadingDlg::OnStopRequest(IUserInterface& ui, WindowHandle window) {
  // The sequence stands still while the question is open.
  ui.KillTimer(window, IDT_LOADING);
  CStringLoader& strings = sequence_.Strings();
  const std::string caption = strings.GetString(IDS_CAPTION);
  const int answer = ui.MessageBox(window, strings.GetString(IDS_STOP_QUESTION), caption.c_str(),
                                   kMbYesNo | kMbDefButton2);
  if (answer == kIdYes) {
    ui.EndDialog(window, 0);
  } else {
    StartTimer(ui, window, kLoadingResumePeriodMs);
  }
}

LResult CLoadingDlg::DlgProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam,
                             LParam lParam) {
  (void)lParam;
  switch (message) {
    case kWmInitDialog:
      OnInitDialog(ui, window);
      return 1;
    case kWmShowWindow:
      if (wParam != 0) {
        CenterWindow(ui, window);
        StartTimer(ui, window, kLoadingTimerPeriodMs);
      }
      return 0;
    case kWmCommand:
      // The dialog has no buttons: these are Enter and Escape.
      if (LowWord(wParam) == kIdOk || LowWord(wParam) == kIdCancel) {
        OnStopRequest(ui, window);
        return 1;
      }
      return 0;
    case kWmTimer:
      sequence_.OnTimer(wParam);
      return 0;
    default:
      return 0;
  }
}

}  // namespace prunex
