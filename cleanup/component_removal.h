// What the progress page lends the steps that remove the spooler and
// service components a driver package installs besides its drivers: port
// monitors, print processors, services, and the package's own hook
// libraries.
#pragma once

#include <string>
#include <unordered_set>

#include "foundation/platform_info.h"
#include "foundation/removal_page.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

struct ComponentRemovalContext {
  platform::Machine& machine;
  IRemovalPage& page;  // its window and instance are what a hook export receives
  const CPlatformInfo& platform;
  CProfileDatabase& database;  // the lists of its removal plan; rebootNeeded
  // Monitors the spooler kept because a printer still prints to one of
  // their ports, by folded name: their registry keys stay through the
  // passes over the other environments too.
  std::unordered_set<std::string> monitorsInUse;
};

// The spooler's environment names the removal sequence passes after the
// local environment (none).
inline constexpr const char kMonitorEnvironmentNtX86[] = "Windows NT x86";
inline constexpr const char kMonitorEnvironmentWin40[] = "Windows 4.0";

// Registry paths are built in buffers of 256 bytes; a longer path is not
// cut into the name of another key but left alone.
inline constexpr size_t kComponentPathSize = 256;

}  // namespace prunex
