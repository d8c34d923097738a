// The main window's template as the simulated dialog manager needs it.
#pragma once

#include "platform/sim/sim_ui.h"

namespace prunex::testing {

void AddMainWindowTemplate(platform::sim::SimUi& ui);

}  // namespace prunex::testing
