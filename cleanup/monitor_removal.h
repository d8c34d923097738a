// Port monitor removal, once per printer environment.
#pragma once

#include "cleanup/component_removal.h"

namespace prunex {

// Asks the spooler to delete every monitor of the plan in the environment
// (null or empty: the local one), whatever it answers, and deletes the
// monitor's key below HKLM "System\CurrentControlSet\control\Print\Monitors"
// (the key alone) on every family but Win32s. A monitor the spooler keeps
// because a printer still uses one of its ports keeps its key as well. A
// monitor that is part of Windows (IsWindowsPortMonitor) is neither asked
// for nor has its key touched; it is noted in leftByRule instead.
void RemoveMonitors(ComponentRemovalContext& context, const char* environment);

}  // namespace prunex
