// The uninstall preview: before anything is removed, what the removal would
// act on for the printers selected now, one category of the plan at a time
// (or of the one selected printer's own profile), plus the folders the
// directory variables stand for. A view for testers; it changes nothing on
// the machine. The table comes from app/preview_table.h.
//
// Category 1 to start (radio 1097); the check box 1017 is enabled only for
// one selected printer; centred. Refresh deletes the columns it added and
// puts the caption, columns and rows in the list (width 200, then sized to
// content and heading) under the wait cursor. A category changes only with
// a click on its button; Close, Escape and 1052 end the dialog with IDOK.
#pragma once

#include <cstdint>

#include "app/dlg_base.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

class CPreviewDlg : public CDlgBase {
 public:
  CPreviewDlg(platform::Machine& machine, const CProfileDatabase& database, int32_t selectedCount);

  // Runs dialog 116 modally over `owner`: kIdOk when closed, -1 when it
  // could not be created.
  intptr_t DoModal(platform::WindowHandle owner);

  platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                            platform::MessageId message, platform::WParam wParam,
                            platform::LParam lParam) override;

  int32_t Category() const { return category_; }

 private:
  void OnInitDialog();
  void OnThisProfileToggled();
  void OnCategory(int radioId);
  // Rebuilds the caption, the columns and the rows from the current state.
  void Refresh();

  platform::Machine& machine_;
  const CProfileDatabase& database_;
  int32_t selectedCount_ = 0;
  platform::WindowHandle list_;
  int32_t columnCount_ = 0;
  bool thisProfileOnly_ = false;
  int32_t category_ = 1;
};

}  // namespace prunex
