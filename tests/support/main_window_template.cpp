/*
 * Registers the main window's dialog template under IDD_MAIN_NOBMP, with its class, caption and
 * 480 by 325 rectangle.
 */
#include "tests/support/main_window_template.h"

#include "app/program.h"

namespace prunex::testing {

void AddMainWindowTemplate(platform::sim::SimUi& ui) {
  platform::sim::SimDialogTemplate tpl;
  tpl.className = kMainWindowClass;
  tpl.caption = "Prunex";
  tpl.rect = {0, 0, 480, 325};
  ui.AddTemplate(platform::ResourceName::Named("IDD_MAIN_NOBMP"), tpl);
}

}  // namespace prunex::testing
