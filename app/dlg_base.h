// The dialog object model: every dialog of the program is an object derived
// from CDlgBase, and every dialog window runs StaticDlgProc, which hands each
// message to the object stored in the window's user slot.
#pragma once

#include "platform/ui.h"

namespace prunex {

class CDlgBase {
 public:
  virtual platform::LResult DlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                                    platform::MessageId message, platform::WParam wParam,
                                    platform::LParam lParam) = 0;
  virtual ~CDlgBase() = default;

  // The dialog window; written before every message is handed on.
  platform::WindowHandle window;
};

// Passed as the dialog procedure of every dialog, with the dialog object as
// the creation parameter.
platform::LResult StaticDlgProc(platform::IUserInterface& ui, platform::WindowHandle window,
                                platform::MessageId message, platform::WParam wParam,
                                platform::LParam lParam);

// Moves `window` so that its centre lies on the centre of `reference` (the
// desktop when none is given), the top-left corner clamped to 0, without
// changing size, Z order or activation.
void CenterWindow(platform::IUserInterface& ui, platform::WindowHandle window,
                  platform::WindowHandle reference = {});

}  // namespace prunex
