// The print spooler as a whole: the "Spooler" service of the NT family
// stopped and started, the Windows 95 spooler window closed. None of them
// waits for the spooler to change state.
#pragma once

#include "platform/machine.h"

namespace prunex {

// True when the service accepted the stop request.
bool StopSpoolerService(platform::Machine& machine);
// True when the service was started or was already running.
bool StartSpoolerService(platform::Machine& machine);
// True when a window of class "SpoolProcessClass" was found and told to
// close; then a second passes for it to go.
bool CloseSpoolerWindow(platform::Machine& machine);

}  // namespace prunex
