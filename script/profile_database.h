// The profile database: the profiles parsed from the scripts, the installed
// printers, the run's settings from the scripts, and the three plans (what
// the scripts allow to remove, what the printers that stay still need, and
// what the removal steps act on).
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "text/fixed_text.h"
#include "foundation/platform_kind.h"
#include "foundation/left_items.h"
#include "script/installed_printer_info.h"
#include "script/uninstall_profile.h"

namespace prunex {

// The aliasing utility's profile name and its program on each family.
inline constexpr const char kAliasToolProfile[] = "Disgara";
inline constexpr const char kAliasToolProgram[] = "DISGAR32.EXE";
inline constexpr const char kAliasToolProgramWin32s[] = "DISGARA.EXE";

class CProfileDatabase {
 public:
  // The platform the plan is made for: its family decides the aliasing
  // utility's program name, its major version the scanner key read from the
  // scripts. The application passes what its platform probe found.
  explicit CProfileDatabase(PlatformFamily family = PF_WINNT, uint32_t majorVersion = 6);

  void SetPlatform(PlatformFamily family, uint32_t majorVersion);
  PlatformFamily platformFamily() const { return platformFamily_; }
  uint32_t platformMajorVersion() const { return platformMajorVersion_; }

  int32_t CountListedPrinters() const;
  bool FindProfileByName(CUninstallProfile& out, const char* name) const;
  bool FindManufacturerProfile(CUninstallProfile& out, const char* driverName) const;
  bool BuildCompletePlan(CUninstallProfile& plan);
  // `aliasToolOnly`: the "UNDISG" command-line option was given.
  void PrepareCompletePlan(bool aliasToolOnly);
  bool BuildRemovalPlan();
  void AddFullCleanupEntries(CUninstallProfile& plan);
  void SortAll();
  // Stable sort of `profiles` by name, then removal of later profiles of a
  // name already seen: the first arrival of a name stays.
  void SortProfiles();

  int32_t isWin9x = 0;
  int32_t rebootNeeded = 0;
  int32_t uninstallScanner = 0;
  int32_t pickPrinters = 1;
  int32_t removeOemInf = 0;
  int32_t removedPrinterCount = 0;
  int32_t keptPrinterCount = 0;
  CUninstallProfile completePlan;
  CUninstallProfile keepSet;
  CUninstallProfile removalPlan;
  std::list<InstalledPrinterInfo> printers;
  // The printers the inventory could not record whole; they stay.
  std::vector<PrinterLeftOut> printersLeftOut;
  int32_t aliasToolStays = 0;
  FixedText scannerProductKey;
  int32_t oemInfMatchLineNumber = 0;
  FixedText oemInfMatchLineString;
  std::list<CUninstallProfile> profiles;
  // The removal stopped the spooler and did not see it stop within its wait
  // (NT family); the steps after the stop went on regardless.
  int32_t spoolerStopTimedOut = 0;
  // The spooler does not run at the end of the removal although it ran
  // before; a restart of the machine brings it back and finishes the
  // removal, so rebootNeeded is set with it.
  int32_t spoolerNotBack = 0;
  // What the removal's steps left by rule, with the reason; emptied when a
  // removal starts.
  LeftItems leftByRule;
  // The files that drivers still installed after the driver step list
  // (driver, data, config, help and dependent files, full paths as the
  // spooler gives them), each with the reason the file step leaves it.
  LeftItems driverFilesThatStay;
  // The drivers still installed in any environment once the driver step is
  // done, by name as the spooler lists them, for the steps that run after
  // the spooler has stopped. Known only when every environment could be
  // listed; until then every driver must be taken to stay.
  std::vector<std::string> driversStillInstalled;
  bool driversStillInstalledKnown = false;

 private:
  const CUninstallProfile* FindByName(const char* name) const;
  const CUninstallProfile* FindManufacturer(const char* driverName) const;

  PlatformFamily platformFamily_ = PF_WINNT;
  uint32_t platformMajorVersion_ = 6;
};

}  // namespace prunex
