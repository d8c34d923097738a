#include "app/main_dlg.h"

#include "app/about_dlg.h"
#include "app/scanner_uninstall.h"
#include "foundation/machine_restart.h"
#include "removal/removal_sequence.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "resources/window_messages.h"

namespace prunex {

using namespace platform;

CMainDlg::CMainDlg(Machine& machine)
    : machine_(machine),
      loading_(machine),
      selectPage_(machine),
      removePage_(machine),
      strings_(machine),
      platform_(machine.system) {}

void CMainDlg::PrepareSystemMenu() {
  IMenus& menus = machine_.menus;
  const MenuHandle menu = menus.GetSystemMenu(window);
  if (!menu) return;
  menus.EnableMenuItem(menu, kScMaximize, kMfByCommand | kMfDisabled | kMfGrayed);
  menus.EnableMenuItem(menu, kScSize, kMfByCommand | kMfDisabled | kMfGrayed);
  menus.AppendMenu(menu, kMfMenuBarBreak, 0, nullptr);
  menus.AppendMenu(menu, kMfString, IDM_ABOUTBOX, strings_.GetString(IDS_ABOUT_MENU));
}

void CMainDlg::CreatePages(IUserInterface& ui) {
  const ModuleHandle instance{static_cast<uintptr_t>(ui.GetWindowLongPtr(window, kGwlpHInstance))};
  const WindowHandle select = ui.CreateDialogParam(instance, ResourceName::Named("IDD_SELECT"), window,
                                                   StaticDlgProc, reinterpret_cast<LParam>(static_cast<CDlgBase*>(&selectPage_)));
  ui.ShowWindow(select, kSwHide);
  const WindowHandle remove = ui.CreateDialogParam(instance, ResourceName::Named("IDD_REMOVE"), window,
                                                   StaticDlgProc, reinterpret_cast<LParam>(static_cast<CDlgBase*>(&removePage_)));
  ui.ShowWindow(remove, kSwShow);

  // Both pages sit on the hidden frame, in the window's client coordinates.
  Rect frame;
  if (ui.GetWindowRect(ui.GetDlgItem(window, IDC_PAGE_FRAME), &frame) != kErrSuccess) return;
  Point topLeft{frame.left, frame.top};
  Point bottomRight{frame.right, frame.bottom};
  if (!ui.ScreenToClient(window, &topLeft) || !ui.ScreenToClient(window, &bottomRight)) return;
  if (ui.GetWindowLong(window, kGwlExStyle) & kWsExLayoutRtl) std::swap(topLeft.x, bottomRight.x);
  for (const WindowHandle page : {select, remove}) {
    if (page) ui.MoveWindow(page, topLeft.x, topLeft.y, bottomRight.x - topLeft.x, bottomRight.y - topLeft.y, false);
  }
}

void CMainDlg::OnInitDialog(IUserInterface& ui) {
  const ModuleHandle instance{static_cast<uintptr_t>(ui.GetWindowLongPtr(window, kGwlpHInstance))};
  strings_.SetModule(instance);
  ui.ShowWindow(ui.GetDlgItem(window, IDC_PAGE_FRAME), kSwHide);
  PrepareSystemMenu();
  strings_.SetWindowTextFromId(window, IDS_CAPTION);
  strings_.SetDlgItemTextFromId(window, IDC_BTN_UNINSTALL, IDS_BTN_UNINSTALL);
  strings_.SetDlgItemTextFromId(window, IDC_BTN_EXIT, IDS_BTN_EXIT);
  CreatePages(ui);
  if (const IconHandle icon = machine_.graphics.LoadIcon(instance, ResourceName::Number(IDI_PRUNEX))) {
    ui.SendMessage(window, kWmSetIcon, kIconBig, static_cast<LParam>(icon.value));
  }
  CenterWindow(ui, window);
  // Invisible while the loading dialog runs.
  ui.ShowWindow(window, kSwHide);
  AfterInit(ui);
}

void CMainDlg::EnableButton(IUserInterface& ui, int id, bool enable) {
  ui.EnableWindow(ui.GetDlgItem(window, id), enable);
}

void CMainDlg::ShowPages(IUserInterface& ui, bool selection) {
  // The page that goes is hidden before the other shows.
  if (selection) {
    removePage_.ShowPage(false);
    selectPage_.ShowPage(true);
  } else {
    selectPage_.ShowPage(false);
    removePage_.ShowPage(true);
  }
  (void)ui;
}

void CMainDlg::AfterInit(IUserInterface& ui) {
  CComponentDlg component(machine_);
  EnableButton(ui, IDC_BTN_UNINSTALL, false);
  EnableButton(ui, IDC_BTN_EXIT, false);
  loading_.SetDatabase(&database_);
  selectPage_.SetDatabase(&database_);
  removePage_.SetDatabase(&database_);

  if (loading_.DoModal(window) != kIdOk) {
    // The loading dialog has said why, where there was something to say.
    ui.EndDialog(window, kIdOk);
    return;
  }

  const CCmdLineOptions& options = loading_.options();
  if (options.HasOption("MFG") || options.HasOption("UNDISG") || options.HasOption("PRN")) {
    if (options.HasOption("NOPICK")) {
      ShowPages(ui, false);
      ui.ShowWindow(window, kSwShow);
      EnableButton(ui, IDC_BTN_UNINSTALL, false);
      EnableButton(ui, IDC_BTN_EXIT, false);
    } else {
      ShowPages(ui, true);
      ui.ShowWindow(window, kSwShow);
      selectPage_.FillPrinterList();
      EnableButton(ui, IDC_BTN_EXIT, true);
    }
  }
  ShowPages(ui, database_.pickPrinters != 0);

  if (database_.uninstallScanner) {
    component.choice = InitialComponentChoice(machine_, database_);
    if (component.DoModal(window) == kIdCancel) {
      ui.EndDialog(window, kIdOk);
      return;
    }
    if (component.choice == 1) database_.uninstallScanner = 0;
  }
  if (component.choice == 2) {
    ui.EndDialog(window, kIdOk);
    RunScannerUninstall(machine_, database_, strings_, window);
    return;
  }

  if (database_.pickPrinters) {
    selectPage_.ShowPage(true);
    ui.ShowWindow(window, kSwShow);
    selectPage_.FillPrinterList();
    EnableButton(ui, IDC_BTN_UNINSTALL, database_.CountListedPrinters() == 0);
    EnableButton(ui, IDC_BTN_EXIT, true);
  } else {
    // The scripts asked for no choice.
    StartRemoval(ui);
  }
}

bool CMainDlg::RemovalRuns() const {
  const RemovalSequence* sequence = removePage_.Sequence();
  return removalStarted_ && sequence != nullptr && !sequence->Finished();
}

void CMainDlg::StartRemoval(IUserInterface& ui) {
  // One removal at a time: a second start would begin the sequence again
  // in the middle of the first.
  if (RemovalRuns()) return;
  removalStarted_ = true;
  selectPage_.ShowPage(false);
  removePage_.ShowPage(true);
  if (const MenuHandle menu = machine_.menus.GetSystemMenu(window)) {
    machine_.menus.EnableMenuItem(menu, kScClose, kMfByCommand | kMfGrayed);
  }
  EnableButton(ui, IDC_BTN_EXIT, false);
  removePage_.StartRemoval();
}

void CMainDlg::OnRemovalDone(IUserInterface& ui) {
  strings_.SetDlgItemTextFromId(window, IDC_BTN_EXIT, IDS_BTN_CLOSE);
  ShowPages(ui, database_.CountListedPrinters() > 0 && !database_.rebootNeeded);
  if (database_.CountListedPrinters() > 0 && !database_.rebootNeeded) selectPage_.FillPrinterList();
  EnableButton(ui, IDC_BTN_EXIT, true);
  if (!database_.uninstallScanner) return;

  ui.EndDialog(window, kIdOk);
  if (RunScannerUninstall(machine_, database_, strings_, window)) return;
  // A spooler that did not come back needs the restart on any family.
  if (!(database_.isWin9x || database_.spoolerNotBack) || !database_.rebootNeeded) return;
  const std::string caption = strings_.GetString(IDS_CAPTION);
  const int answer = ui.MessageBox(window, strings_.GetString(IDS_RESTART_QUESTION), caption.c_str(),
                                   kMbYesNo | kMbIconQuestion | kMbSetForeground);
  if (answer != kIdYes) return;
  // A restart that fails is not reported here.
  RestartMachine(machine_, platform_.GetPlatformKind());
}

bool CMainDlg::OnCommand(IUserInterface& ui, int id) {
  switch (id) {
    case kIdOk:
    case kIdCancel:
    case IDC_BTN_EXIT:
      // A removal once started runs to its end: ended in the middle it
      // would leave the printers gone, their drivers, files and keys behind
      // and perhaps the spooler stopped. Its own close request comes once
      // the sequence has finished.
      if (RemovalRuns()) return true;
      // No question: the program ends.
      ui.EndDialog(window, kIdOk);
      return true;
    case IDC_BTN_UNINSTALL:
      if (RemovalRuns()) return true;
      if (selectPage_.IsPageVisible()) {
        selectPage_.ApplySelection();
        // The button is disabled while rows are offered and none is
        // chosen; a command that comes anyway chose nothing.
        if (selectPage_.NothingChosen()) return true;
      }
      StartRemoval(ui);
      return true;
    default:
      return false;
  }
}

LResult CMainDlg::DlgProc(IUserInterface& ui, WindowHandle, MessageId message, WParam wParam, LParam) {
  switch (message) {
    case kWmInitDialog:
      OnInitDialog(ui);
      return 1;
    case kWmCommand:
      return OnCommand(ui, LowWord(wParam)) ? 1 : 0;
    case kWmClose:
      // Left to the dialog manager it becomes the Cancel command.
      return RemovalRuns() ? 1 : 0;
    case kWmSysCommand:
      // The low four bits of a system command are the system's own.
      if ((wParam & 0xFFF0) == kScClose) return RemovalRuns() ? 1 : 0;
      if (wParam != IDM_ABOUTBOX) return 0;
      CAboutDlg(machine_).DoModal(window);
      return 1;
    case kWmQueryEndSession:
      // A session ending in the middle of the removal would leave the
      // machine half-changed; before and after it the session may end.
      ui.SetWindowLongPtr(window, kDwlpMsgResult, RemovalRuns() ? 0 : 1);
      return 1;
    case UM_ENABLEUNINSTALL:
      EnableButton(ui, IDC_BTN_UNINSTALL, wParam != 0);
      return 1;
    case UM_STARTREMOVAL:
      StartRemoval(ui);
      return 1;
    case UM_REMOVALDONE:
      OnRemovalDone(ui);
      return 1;
    case UM_QUERYNOSCANNER:
      // Answered through the message result: 1 when the scanner driver stays.
      ui.SetWindowLongPtr(window, kDwlpMsgResult, database_.uninstallScanner ? 0 : 1);
      return 1;
    default:
      return 0;
  }
}

}  // namespace prunex
