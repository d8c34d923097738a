// The main window: the wizard, and the application object that WinMain
// makes. It owns the profile database, the loading dialog, a string loader
// and the platform probe; it runs the loading sequence before it becomes
// visible and then decides what the user sees.
#pragma once

#include "app/dlg_base.h"
#include "app/loading_dlg.h"
#include "foundation/cmd_line_options.h"
#include "foundation/platform_info.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

class CMainDlg : public CDlgBase {
 public:
  explicit CMainDlg(platform::Machine& machine);

  platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                            platform::MessageId message, platform::WParam wParam,
                            platform::LParam lParam) override;

  const CCmdLineOptions& options() const { return loading_.options(); }
  const CProfileDatabase& database() const { return database_; }

 private:
  void OnInitDialog(platform::IUserInterface& ui);
  // What follows the window's set-up: the loading dialog, then the page the
  // user sees.
  void AfterInit(platform::IUserInterface& ui);

  platform::Machine& machine_;
  // In this order: the database is lent to the loading dialog, which owns
  // the command-line options.
  CProfileDatabase database_;
  CLoadingDlg loading_;
  CStringLoader strings_;
  CPlatformInfo platform_;
};

}  // namespace prunex
