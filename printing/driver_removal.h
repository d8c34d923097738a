// Printer driver removal: the drivers of one printer environment that the
// plan or the removed printers name, with their registry keys queued for the
// registry step and their OEM INF files uninstalled.
#pragma once

#include "common/fixed_text.h"
#include "foundation/platform_info.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

// What the progress page lends the driver step.
struct DriverRemovalContext {
  platform::Machine& machine;
  const CPlatformInfo& platform;
  CProfileDatabase& database;
};

// The spooler's environment names the removal sequence passes, after the
// local environment (none).
inline constexpr const char kEnvironmentNtX86[] = "Windows NT x86";
inline constexpr const char kEnvironmentWin40[] = "Windows 4.0";

// Deletes every driver of the environment (null or empty: the local one)
// whose name is a candidate: a driver the plan names; the driver of a printer
// being removed that no staying printer also uses; and, when the aliasing
// utility goes, a "(PSCRIPT)" driver with no printer of its own name behind
// it. For each one it queues the driver's registry keys on the plan and
// uninstalls its OEM INF file - unless the spooler refused the deletion
// because a printer still uses the driver: then the driver, its keys and its
// INF file all stay.
void RemovePrinterDrivers(DriverRemovalContext& context, const char* environment);

// The file name (no folder) of the first OEM INF file of the system's INF
// folder, in the setup API's list order, whose [Strings] PrinterName1
// contains the driver name (letter case counts); empty when none does, when
// the setup library is missing, or for an empty driver name.
FixedText FindOemInfForDriver(platform::Machine& machine, const char* driverName);

}  // namespace prunex
