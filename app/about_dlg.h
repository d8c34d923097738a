// The about box: product title, legal notice and a short list of facts that
// support asks for (program version, build stamp, platform, memory).
#pragma once

#include <cstdint>

#include "app/dlg_base.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"

namespace prunex {

class CAboutDlg : public CDlgBase {
 public:
  explicit CAboutDlg(platform::Machine& machine);

  platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                            platform::MessageId message, platform::WParam wParam,
                            platform::LParam lParam) override;

  // Runs the box modally over `owner`; returns what the dialog ended with.
  intptr_t DoModal(platform::WindowHandle owner);

  // The name under which the box shows a platform family.
  static const char* FamilyLabel(int family);
  // When the program was built: the compiler's date and time, "%s %s".
  static const char* BuildStamp();

 private:
  void OnInitDialog(platform::IUserInterface& ui, platform::WindowHandle window);
  // Appends a row with `label` in column 0 and, when given, `value` in 1.
  void AddFact(const char* label, const char* value);

  platform::Machine& machine_;
  platform::WindowHandle list_;
  int columnCount_ = 0;
  CStringLoader strings_;
};

}  // namespace prunex
