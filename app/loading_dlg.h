// The loading dialog: what the user sees while the loading sequence runs. It
// turns its timer into the sequence's ticks, sets up its texts and progress
// bar, and asks whether to stop when Enter or Escape is pressed.
//
// The dialog IDD_LOADING: its texts, the bar's range 0 to 99 at 1 with step
// 2, control 1086 hidden, centred with the timer at 400 ms once shown.
// Enter or Escape stops the timer and asks 202: Yes ends the dialog with 0,
// No resumes at 200 ms.
#pragma once

#include <cstdint>

#include "app/dlg_base.h"
#include "app/loading_sequence.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

class CLoadingDlg : public CDlgBase {
 public:
  // Parses the process command line at once (the options live here).
  explicit CLoadingDlg(platform::Machine& machine);

  // Lent by the main window before the dialog runs; not owned.
  void SetDatabase(CProfileDatabase* database) { sequence_.SetDatabase(database); }

  // Runs the dialog modally over `owner`: kIdOk when every step is done, 0
  // when the run must stop (also when no database was lent, or when its
  // timer cannot be started), -1 when the dialog could not be created.
  intptr_t DoModal(platform::WindowHandle owner);

  platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                            platform::MessageId message, platform::WParam wParam,
                            platform::LParam lParam) override;

  const CCmdLineOptions& options() const { return sequence_.Options(); }
  const LoadingSequence& sequence() const { return sequence_; }

 private:
  void OnInitDialog(platform::IUserInterface& ui, platform::WindowHandle window);
  void OnStopRequest(platform::IUserInterface& ui, platform::WindowHandle window);
  void StartTimer(platform::IUserInterface& ui, platform::WindowHandle window, uint32_t periodMs);

  platform::Machine& machine_;
  LoadingSequence sequence_;
};

}  // namespace prunex
