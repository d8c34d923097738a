// The main window: the wizard, and the application object that WinMain
// makes. It owns the profile database, the loading dialog, both pages, a
// string loader and the platform probe; it runs the loading sequence before
// it becomes visible, asks the component question when the scripts name a
// scanner driver, shows the page the user needs, starts the removal and
// reacts when it has finished.
#pragma once

#include "app/component_dlg.h"
#include "app/dlg_base.h"
#include "app/loading_dlg.h"
#include "app/remove_page.h"
#include "app/select_page.h"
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
  const LoadingSequence& loading() const { return loading_.sequence(); }
  const CProfileDatabase& database() const { return database_; }
  const CSelectPage& selectPage() const { return selectPage_; }
  const CRemovePage& removePage() const { return removePage_; }

 private:
  void OnInitDialog(platform::IUserInterface& ui);
  void PrepareSystemMenu();
  void CreatePages(platform::IUserInterface& ui);
  // What follows the window's set-up: the loading dialog, the component
  // question, then the page the user sees or the removal at once.
  void AfterInit(platform::IUserInterface& ui);
  void ShowPages(platform::IUserInterface& ui, bool selection);
  void EnableButton(platform::IUserInterface& ui, int id, bool enable);
  void StartRemoval(platform::IUserInterface& ui);
  void OnRemovalDone(platform::IUserInterface& ui);
  bool OnCommand(platform::IUserInterface& ui, int id);
  // From the start of the removal until its sequence has finished: no key,
  // button or close request ends the window, and the session may not end.
  bool RemovalRuns() const;

  platform::Machine& machine_;
  // In this order: the database is lent to the loading dialog (which owns
  // the command-line options) and to both pages.
  CProfileDatabase database_;
  CLoadingDlg loading_;
  CSelectPage selectPage_;
  CRemovePage removePage_;
  CStringLoader strings_;
  CPlatformInfo platform_;
  bool removalStarted_ = false;
};

}  // namespace prunex
