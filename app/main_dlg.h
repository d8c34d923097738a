// The application object and main window. For now it owns the parsed
// command line and closes on OK, Cancel or the close box; the wizard's
// pages arrive in it.
#pragma once

#include "foundation/cmd_line_options.h"
#include "app/dlg_base.h"
#include "platform/machine.h"

namespace prunex {

class CMainDlg : public CDlgBase {
 public:
  explicit CMainDlg(platform::Machine& machine);

  platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                            platform::MessageId message, platform::WParam wParam,
                            platform::LParam lParam) override;

  const CCmdLineOptions& options() const { return options_; }

 private:
  bool OnInitDialog(platform::IUserInterface& ui);

  CCmdLineOptions options_;
};

}  // namespace prunex
