#include "printing/driver_removal.h"

#include <string>
#include <unordered_set>
#include <vector>

#include "common/text.h"
#include "script/uninstall_profile.h"

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kFolderSize = 260;
constexpr uint32_t kPrinterNameSize = 1024;  // PrinterName1: up to 1023 characters
constexpr const char kPscriptMark[] = "(PSCRIPT)";
constexpr const char kWin9xDriversKey[] = "System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Drivers";
constexpr const char kNtEnvironmentsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments";
constexpr const char* const kNtVersions[] = {"Version-0", "Version-1", "Version-2", "Version-3"};

// The driver names a call deletes, without regard to case. Each name is held
// as a 260-byte text would hold it, so a name longer than 259 characters
// stands for its first 259 and matches no longer driver name.
class CandidateSet {
 public:
  void Add(std::string_view name) { keys_.insert(FoldedKey(FixedText(name).view())); }
  bool Contains(std::string_view name) const { return keys_.count(FoldedKey(name)) != 0; }

 private:
  std::unordered_set<std::string> keys_;
};

// The plan's drivers and those of the printers being removed; a driver that
// a staying printer uses too is left out, whichever printer comes first.
CandidateSet PlannedCandidates(const CProfileDatabase& database) {
  CandidateSet candidates;
  for (const FixedText& driver : database.removalPlan.drivers) candidates.Add(driver.view());
  std::unordered_set<std::string> keptDrivers;
  for (const InstalledPrinterInfo& p : database.printers) {
    if (p.keepInstalled) keptDrivers.insert(FoldedKey(p.driverName.view()));
  }
  for (const InstalledPrinterInfo& p : database.printers) {
    if (p.keepInstalled || p.isForeign) continue;
    if (keptDrivers.count(FoldedKey(p.driverName.view())) == 0) candidates.Add(p.driverName.view());
  }
  return candidates;
}

// A "(PSCRIPT)" driver goes when no printer of exactly its name opens.
bool HasPrinterOfItsName(IPrinters& printers, const std::string& driver) {
  PrinterHandle printer;
  if (printers.OpenPrinter(driver, kPrinterDefaultAccess, &printer) != kErrSuccess) return false;
  printers.ClosePrinter(printer);
  return true;
}

void QueueDriverKeys(CProfileDatabase& database, PlatformFamily family, const char* environment,
                     const std::string& driver) {
  // AddRegistryEntry refuses an entry too long for its field rather than
  // cutting it into the name of another key.
  if (family == PF_WIN9X) {
    const std::string key = std::string(kWin9xDriversKey) + "\\" + driver;
    AddRegistryEntry(database.removalPlan, kHkeyLocalMachine, key.c_str(), "", false);
  } else if (family == PF_WINNT) {
    const std::string envKey = IsEmptyText(environment) ? std::string(kEnvironmentNtX86) : std::string(environment);
    for (const char* version : kNtVersions) {
      std::string key = kNtEnvironmentsKey;
      key += '\\';
      key += envKey;
      key += "\\Drivers\\";
      key += version;
      key += '\\';
      key += driver;
      AddRegistryEntry(database.removalPlan, kHkeyLocalMachine, key.c_str(), "", false);
    }
  }
}

// The OEM INF name is held whole, so a matching file with a long name is
// uninstalled as well; the full path gets the 260 bytes of a path and a path
// that does not fit is passed over.
void UninstallOemInf(Machine& machine, const std::string& driver) {
  const FixedText inf = FindOemInfForDriver(machine, driver.c_str());
  if (inf.empty()) return;
  std::string full;
  std::string filePart;
  if (machine.files.GetFullPathName(inf.str(), kFolderSize, &full, &filePart) != kErrSuccess || filePart.empty()) {
    return;
  }
  machine.setup.CallSetupUninstallOemInf(filePart, kSuoiForceDelete);
}

}  // namespace

FixedText FindOemInfForDriver(Machine& machine, const char* driverName) {
  FixedText result;
  // An empty name is contained in every text: it names no driver.
  if (IsEmptyText(driverName)) return result;
  LibraryHandle library;
  if (machine.setup.LoadSetupLibrary(&library) != kErrSuccess) return result;

  std::string windows;
  std::string list;
  uint32_t needed = 0;
  if (machine.files.GetWindowsDirectory(kFolderSize, &windows) == kErrSuccess &&
      machine.setup.GetInfFileList(kInfStyleWin4, 0, &list, &needed) == kErrSuccess && needed != 0 &&
      machine.setup.GetInfFileList(kInfStyleWin4, needed, &list, &needed) == kErrSuccess) {
    // The list is walked within its own bytes, whether or not it ends as a
    // multi-string should.
    std::vector<char> value(kPrinterNameSize);
    size_t pos = 0;
    while (pos < list.size() && list[pos] != '\0') {
      size_t end = list.find('\0', pos);
      if (end == std::string::npos) end = list.size();
      const std::string_view name(list.data() + pos, end - pos);
      pos = end + 1;
      if (!StartsWithNoCase(name, "OEM")) continue;
      std::string path = windows;
      path += "\\INF\\";
      path += name;
      value[0] = '\0';
      machine.profile.GetPrivateProfileString("Strings", "PrinterName1", "", value.data(), kPrinterNameSize,
                                              path.c_str());
      value.back() = '\0';
      if (value[0] != '\0' && std::string_view(value.data()).find(driverName) != std::string_view::npos) {
        result.Assign(name);
        break;
      }
    }
  }
  machine.setup.FreeSetupLibrary(library);
  return result;
}

void RemovePrinterDrivers(DriverRemovalContext& context, const char* environment) {
  Machine& machine = context.machine;
  CProfileDatabase& database = context.database;
  // An empty environment name is the local environment, as it is for the keys.
  const std::string environmentName = IsEmptyText(environment) ? std::string() : std::string(environment);
  const std::string* spoolerEnvironment = environmentName.empty() ? nullptr : &environmentName;

  std::vector<DriverInfo2> drivers;
  uint32_t needed = 0;
  machine.drivers.EnumPrinterDrivers(spoolerEnvironment, 0, &drivers, &needed);
  if (needed == 0) return;
  if (machine.drivers.EnumPrinterDrivers(spoolerEnvironment, needed, &drivers, &needed) != kErrSuccess ||
      drivers.empty()) {
    return;
  }

  // Built once for the call: the plan and the printer records do not change
  // while it runs. "(PSCRIPT)" drivers join as they are met and stay.
  CandidateSet candidates = PlannedCandidates(database);
  const PlatformFamily family = context.platform.GetPlatformFamily();
  for (const DriverInfo2& driver : drivers) {
    if (database.aliasToolStays == 0 && driver.name.find(kPscriptMark) != std::string::npos &&
        !HasPrinterOfItsName(machine.printers, driver.name)) {
      candidates.Add(driver.name);
    }
    if (!candidates.Contains(driver.name)) continue;

    // A driver a printer still uses keeps its keys and its INF file: the
    // printer needs them.
    if (machine.drivers.DeletePrinterDriver(spoolerEnvironment, driver.name) == kErrPrinterDriverInUse) continue;
    QueueDriverKeys(database, family, environment, driver.name);
    UninstallOemInf(machine, driver.name);
  }
}

}  // namespace prunex
