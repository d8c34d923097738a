// Restarting the machine the way its Windows family restarts: 95, 98 and Me
// may simply ask; the NT family first enables the shutdown privilege of the
// process token.
#pragma once

#include "foundation/platform_kind.h"
#include "platform/machine.h"

namespace prunex {

// Enables the shutdown privilege of the process token and restarts the
// machine; true when the restart was accepted. Without the privilege (the
// adjustment reports 1300), or when the token cannot be opened or the
// privilege looked up, nothing is restarted.
bool RebootWithPrivilege(platform::Machine& machine);

struct MachineRestart {
  bool started = false;
  // What ExitWindowsEx answered on 95, 98 and Me when it refused; the
  // privilege path gives no code, and leaves kErrSuccess here.
  platform::WinError error = platform::kErrSuccess;
};

// ExitWindowsEx (reboot, reason 0) on PK_WIN95, PK_WIN98 and PK_WINME;
// RebootWithPrivilege on every other kind.
MachineRestart RestartMachine(platform::Machine& machine, PlatformKind kind);

}  // namespace prunex
