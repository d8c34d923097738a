// Removal of the services a driver package installed.
#pragma once

#include "cleanup/component_removal.h"

namespace prunex {

// On the NT line only: deletes every service the plan names that opens,
// without stopping it first. A deletion that took, at once or at the next
// restart, or that finds the service already marked for deletion sets the
// database's rebootNeeded. A service that is part of Windows
// (IsWindowsService) is never opened, on any family: it is noted in
// leftByRule instead.
void RemoveServices(ComponentRemovalContext& context);

}  // namespace prunex
