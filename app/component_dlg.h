// The component question: asked when the scripts say the scanner driver
// may go as well, whether to remove the printer and scanner drivers, the
// printer driver only, or the scanner driver only.
//
// Its text is ComposeComponentQuestion for `choice`, the texts 217 and
// 208-210 are set, the first radio button is checked (the buttons are
// hidden and disabled in the template), the radio commands set `choice` to
// 0, 1 or 2, and OK and Cancel end the dialog with their own ids.
#pragma once

#include <cstdint>

#include "app/dlg_base.h"
#include "app/scanner_uninstall.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"

namespace prunex {

class CComponentDlg : public CDlgBase {
 public:
  explicit CComponentDlg(platform::Machine& machine);

  // kRemoveBoth, kRemovePrinterOnly or kRemoveScannerOnly. Set it before
  // the question runs: the question's wording follows it.
  int32_t choice = kRemovePrinterOnly;

  // Runs IDD_COMPONENT modally over `owner`: kIdOk or kIdCancel.
  intptr_t DoModal(platform::WindowHandle owner);

  platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                            platform::MessageId message, platform::WParam wParam,
                            platform::LParam lParam) override;

 private:
  void OnInitDialog(platform::IUserInterface& ui, platform::WindowHandle window);

  platform::Machine& machine_;
  CStringLoader strings_;
};

}  // namespace prunex
