/*
 * RestartMachine picks the path by platform kind. Only the direct 9x request reports its error
 * code; the privilege path turns every failure into false.
 */
#include "foundation/machine_restart.h"

namespace prunex {

using namespace platform;

bool RebootWithPrivilege(Machine& machine) {
  TokenHandle token;
  if (machine.system.OpenProcessToken(kTokenAdjustPrivileges | kTokenQuery, &token) != kErrSuccess) return false;
  Luid luid;
  // A privilege that cannot be looked up leaves nothing to enable: the
  // restart would be refused anyway.
  const bool enabled = machine.system.LookupPrivilegeValue(kSeShutdownName, &luid) == kErrSuccess &&
                       machine.system.AdjustTokenPrivileges(token, luid, kSePrivilegeEnabled) == kErrSuccess;
  // The token is closed before the restart request, even when the lookup or the adjustment failed,
  // so no branch leaves it open.
  machine.system.CloseToken(token);
  return enabled && machine.system.ExitWindowsEx(kEwxReboot, 0) == kErrSuccess;
}

MachineRestart RestartMachine(Machine& machine, PlatformKind kind) {
  MachineRestart restart;
  if (kind == PK_WIN95 || kind == PK_WIN98 || kind == PK_WINME) {
    restart.error = machine.system.ExitWindowsEx(kEwxReboot, 0);
    restart.started = restart.error == kErrSuccess;
  } else {
    restart.started = RebootWithPrivilege(machine);
  }
  return restart;
}

}  // namespace prunex
