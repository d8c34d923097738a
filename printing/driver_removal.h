// Printer driver removal: the drivers that the plan or the removed printers
// name, in each printer environment, with their registry keys queued for the
// registry step and their OEM INF files uninstalled. A driver that is still
// installed afterwards, in any environment, is left whole: its keys, its OEM
// INF file and the files it uses stay.
#pragma once

#include <span>

#include "text/fixed_text.h"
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

// The spooler's environment names the removal passes, after the running
// environment (none).
inline constexpr const char kEnvironmentNtX86[] = "Windows NT x86";
inline constexpr const char kEnvironmentWin40[] = "Windows 4.0";
inline constexpr const char* const kDriverEnvironments[] = {nullptr, kEnvironmentNtX86, kEnvironmentWin40};

// The driver step. For each environment in turn (null or empty: the running
// one) it deletes every driver whose name is a candidate: a driver the plan
// names; the driver of a printer being removed that no staying printer also
// uses; and, when the aliasing utility goes, a "(PSCRIPT)" driver with no
// printer of its own name behind it. A driver that is part of Windows is
// never deleted. Each deleted driver's registry keys are queued on the plan
// under the environment it was deleted from.
//
// Once every environment is done it lists the three environments again and
// settles what stays:
// - `database.driversStillInstalled` gets the drivers installed in any
//   environment (known only when every environment could be listed);
// - `database.driverFilesThatStay` gets the driver, data, config, help and
//   dependent files of each of them;
// - a deleted driver's OEM INF file (`FindOemInfForDriver`) is uninstalled
//   only when the installed drivers are known and none of them is one the
//   file names (`OemInfText::NamesDriver`);
// - what is left by these rules is noted in `database.leftByRule`.
// The candidate set is built once (case-insensitive, joined by "(PSCRIPT)"
// drivers as they are met); each environment is listed at level 3; each OEM
// INF file is read at most once per step, and its name is held whole,
// whatever its length.
void RemovePrinterDrivers(DriverRemovalContext& context,
                          std::span<const char* const> environments = kDriverEnvironments);

// The file name (no folder) of the first OEM INF file of the system's INF
// folder, in the setup API's list order, whose [Strings] PrinterName1 is the
// driver's name (quotes removed, without regard to case); empty when none
// is, when the setup library is missing, or for an empty driver name.
FixedText FindOemInfForDriver(platform::Machine& machine, const char* driverName);

}  // namespace prunex
