// The main window: the wizard, and the application object that WinMain
// makes. It owns the profile database, the loading dialog, both pages, a
// string loader and the platform probe; it runs the loading sequence before
// it becomes visible, asks the component question when the scripts name a
// scanner driver, shows the page the user needs, starts the removal and
// reacts when it has finished.
//
// At WM_INITDIALOG it takes its texts, greys Maximize and Size in its system
// menu and adds the about item (156) after a column break, makes both pages
// as modeless children on the hidden frame 1003, takes icon 1, centres and
// hides itself, and runs the loading dialog over it; a loading that does
// not end with IDOK ends the program. Then: with "MFG", "UNDISG" or "PRN"
// the window is shown ("NOPICK": the progress page with both buttons
// disabled; without it the selection page filled); the page the scripts'
// `pickPrinters` asks for; the component question (CComponentDlg)
// when the scripts name a scanner driver (choice 0 when the scanner's
// uninstall entry is there; Cancel ends the program, 1 clears
// `uninstallScanner`, 2 runs only the scanner's uninstaller); then either
// the selection page (Uninstall enabled only once a row is selected, or
// when no printer is listed) or the removal at once.
//
// Starting the removal hides the selection page, greys Close, disables the
// exit button and calls CRemovePage::StartRemoval. The Uninstall command
// starts nothing when the selection page has rows and none is selected
// (CSelectPage::NothingChosen). UM_REMOVALDONE relabels the exit button
// (168), shows the page that fits and, with the scanner going too, ends the
// window and starts the scanner's uninstaller (asking the restart question
// 200 on the 9x family when that fails and a restart is needed). The
// removal's WM_CLOSE arrives as a posted Cancel command, after
// UM_REMOVALDONE. UM_QUERYNOSCANNER answers through the message result slot
// (kDwlpMsgResult), as a dialog answers a sent message.
//
// From the start of the removal until its sequence has finished
// (RemovalSequence::Finished, set as the finish posts its close request)
// the removal runs to its end: IDOK, IDCANCEL, 1052, WM_CLOSE and the
// system menu's SC_CLOSE are handled and do nothing, a second start (1080,
// UM_STARTREMOVAL) is dropped, and WM_QUERYENDSESSION answers FALSE through
// the result slot (TRUE before and after). The sequence's own close request
// arrives once it has finished and ends the window.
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
