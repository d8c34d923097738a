#include "app/component_dlg.h"

#include <string>

#include "resources/resource_ids.h"

namespace prunex {

using namespace platform;

namespace {
constexpr char kComponentTemplate[] = "IDD_COMPONENT";
}  // namespace

CComponentDlg::CComponentDlg(Machine& machine) : machine_(machine), strings_(machine) {}

intptr_t CComponentDlg::DoModal(WindowHandle owner) {
  return machine_.ui.DialogBoxParam(machine_.process.GetModuleHandle(), ResourceName::Named(kComponentTemplate),
                                    owner, StaticDlgProc,
                                    reinterpret_cast<LParam>(static_cast<CDlgBase*>(this)));
}

LResult CComponentDlg::DlgProc(IUserInterface& ui, WindowHandle dialog, MessageId message, WParam wParam,
                               LParam lParam) {
  (void)ui;
  (void)lParam;
  switch (message) {
    case kWmInitDialog:
      OnInitDialog(machine_.ui, dialog);
      return 1;
    case kWmCommand:
      switch (LowWord(wParam)) {
        case kIdOk:
        case kIdCancel:
          machine_.ui.EndDialog(dialog, LowWord(wParam));
          return 1;
        case IDC_COMP_BOTH:
          choice = kRemoveBoth;
          return 1;
        case IDC_COMP_PRN:
          choice = kRemovePrinterOnly;
          return 1;
        case IDC_COMP_SCAN:
          choice = kRemoveScannerOnly;
          return 1;
      }
      return 0;
    default:
      return 0;
  }
}

void CComponentDlg::OnInitDialog(IUserInterface& ui, WindowHandle dialog) {
  strings_.SetModule(ModuleHandle{static_cast<uintptr_t>(ui.GetWindowLongPtr(dialog, kGwlpHInstance))});
  strings_.SetWindowTextFromId(dialog, IDS_UNINSTALL_CAPTION);
  strings_.SetDlgItemTextFromId(dialog, IDC_COMP_BOTH, IDS_COMP_BOTH);
  strings_.SetDlgItemTextFromId(dialog, IDC_COMP_PRN, IDS_COMP_PRN);
  strings_.SetDlgItemTextFromId(dialog, IDC_COMP_SCAN, IDS_COMP_SCAN);
  const std::string question = ComposeComponentQuestion(machine_, strings_, choice);
  if (WindowHandle text = ui.GetDlgItem(dialog, IDC_STATIC_UINSTALL)) ui.SetWindowText(text, question.c_str());
  // The radio buttons are hidden and disabled: the first is checked as the
  // template's default, whatever the question says.
  ui.CheckRadioButton(dialog, IDC_COMP_BOTH, IDC_COMP_SCAN, IDC_COMP_BOTH);
}

}  // namespace prunex
