#include "app/preview_dlg.h"

#include "app/preview_table.h"
#include "app/wait_cursor.h"
#include "resources/resource_ids.h"

namespace prunex {

using namespace platform;

CPreviewDlg::CPreviewDlg(Machine& machine, const CProfileDatabase& database, int32_t selectedCount)
    : machine_(machine), database_(database), selectedCount_(selectedCount) {}

intptr_t CPreviewDlg::DoModal(WindowHandle owner) {
  return machine_.ui.DialogBoxParam(machine_.process.GetModuleHandle(), ResourceName::Number(IDD_PREVIEW), owner,
                                    StaticDlgProc, reinterpret_cast<LParam>(static_cast<CDlgBase*>(this)));
}

void CPreviewDlg::OnInitDialog() {
  IUserInterface& ui = machine_.ui;
  list_ = ui.GetDlgItem(window, IDC_PREVIEW_LIST);
  ui.CheckRadioButton(window, IDC_PREVIEW_FIRST_CATEGORY, IDC_PREVIEW_DIRECTORIES, IDC_PREVIEW_FIRST_CATEGORY);
  Refresh();
  ui.EnableWindow(ui.GetDlgItem(window, IDC_PREVIEW_THIS_PROFILE), PreviewThisProfileAllowed(selectedCount_));
  CenterWindow(ui, window);
}

void CPreviewDlg::OnThisProfileToggled() {
  thisProfileOnly_ = machine_.ui.IsDlgButtonChecked(window, IDC_PREVIEW_THIS_PROFILE) == kBstChecked &&
                     PreviewThisProfileAllowed(selectedCount_);
  Refresh();
}

void CPreviewDlg::OnCategory(int radioId) {
  if (const PreviewCategory* category = PreviewCategoryByRadio(radioId)) category_ = category->number;
  Refresh();
}

void CPreviewDlg::Refresh() {
  IListViews& lists = machine_.listViews;
  IUserInterface& ui = machine_.ui;
  WaitCursor wait(ui);
  while (columnCount_ >= 1 && lists.DeleteColumn(list_, 0)) --columnCount_;

  const PreviewTable table = BuildPreviewTable(machine_, database_, selectedCount_, thisProfileOnly_, category_);
  lists.DeleteAllItems(list_);
  ui.SetWindowText(window, table.caption.c_str());

  for (size_t column = 0; column < table.columns.size(); ++column) {
    if (lists.InsertColumn(list_, static_cast<int>(column), table.columns[column].c_str(), kPreviewColumnWidth,
                           kLvcfmtLeft) >= 0) {
      ++columnCount_;
    }
  }
  int next = 0;
  for (const std::vector<std::string>& row : table.rows) {
    const int item = lists.InsertItem(list_, next, row.empty() ? "" : row[0].c_str());
    if (item < 0) continue;
    ++next;
    for (size_t cell = 1; cell < row.size(); ++cell) {
      lists.SetItemText(list_, item, static_cast<int>(cell), row[cell].c_str());
    }
  }
  for (int column = 0; column < columnCount_; ++column) {
    lists.SetColumnWidth(list_, column, kLvscwAutosizeUseHeader);
  }
}

LResult CPreviewDlg::DlgProc(IUserInterface&, WindowHandle, MessageId message, WParam wParam, LParam) {
  if (message == kWmInitDialog) {
    OnInitDialog();
    return 1;
  }
  if (message != kWmCommand) return 0;
  const int id = LowWord(wParam);
  switch (id) {
    case kIdOk:
    case kIdCancel:
    case IDC_BTN_EXIT:
      machine_.ui.EndDialog(window, kIdOk);
      return 1;
    case IDC_PREVIEW_THIS_PROFILE:
      OnThisProfileToggled();
      return 1;
    default:
      // A category changes only with a click on its button.
      if (PreviewCategoryByRadio(id) != nullptr && HighWord(wParam) == kBnClicked) {
        OnCategory(id);
        return 1;
      }
      return 0;
  }
}

}  // namespace prunex
