#include "printing/driver_removal.h"

#include <algorithm>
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
  // A key already folded from a name of at most 259 characters.
  void AddKey(std::string&& key) { keys_.insert(std::move(key)); }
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
    std::string key = FoldedKey(p.driverName.view());
    if (keptDrivers.count(key) == 0) candidates.AddKey(std::move(key));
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

// The OEM INF files of the INF folder in the setup API's list order, with
// their PrinterName1 texts read as a search first needs them and kept. One
// index serves every search of a call: the list is fetched and each file
// read at most once, where a search per driver would fetch the list and
// read the files again for every deleted driver. A file the call uninstalls
// leaves the index, as it would leave a list fetched anew. The setup
// library stays loaded while the index lives.
class OemInfIndex {
 public:
  explicit OemInfIndex(Machine& machine) : machine_(machine) {}
  ~OemInfIndex() {
    if (library_) machine_.setup.FreeSetupLibrary(library_);
  }
  OemInfIndex(const OemInfIndex&) = delete;
  OemInfIndex& operator=(const OemInfIndex&) = delete;

  // The first file whose PrinterName1 contains the driver name (letter case
  // counts); empty when none does. An empty name is contained in every text:
  // it names no driver.
  FixedText Find(const char* driverName) {
    if (IsEmptyText(driverName) || !Fetch()) return FixedText();
    for (Entry& e : entries_) {
      if (!e.read) Read(e);
      if (!e.printerName1.empty() && e.printerName1.find(driverName) != std::string::npos) return e.name;
    }
    return FixedText();
  }
  void Forget(const FixedText& name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }),
                   entries_.end());
  }

 private:
  struct Entry {
    FixedText name;
    bool read = false;
    std::string printerName1;
  };

  // The list of OEM files; false when the library, the Windows folder or the
  // list cannot be had.
  bool Fetch() {
    if (fetched_) return usable_;
    fetched_ = true;
    if (machine_.setup.LoadSetupLibrary(&library_) != kErrSuccess) {
      library_ = LibraryHandle{};
      return false;
    }
    std::string list;
    uint32_t needed = 0;
    if (machine_.files.GetWindowsDirectory(kFolderSize, &windows_) != kErrSuccess ||
        machine_.setup.GetInfFileList(kInfStyleWin4, 0, &list, &needed) != kErrSuccess || needed == 0 ||
        machine_.setup.GetInfFileList(kInfStyleWin4, needed, &list, &needed) != kErrSuccess) {
      return false;
    }
    // Walked within its own bytes, whether or not it ends as a multi-string
    // should.
    size_t pos = 0;
    while (pos < list.size() && list[pos] != '\0') {
      size_t end = list.find('\0', pos);
      if (end == std::string::npos) end = list.size();
      const std::string_view name(list.data() + pos, end - pos);
      pos = end + 1;
      if (StartsWithNoCase(name, "OEM")) entries_.push_back(Entry{FixedText(name), false, {}});
    }
    usable_ = true;
    return true;
  }

  void Read(Entry& e) {
    std::string path = windows_;
    path += "\\INF\\";
    path += e.name.view();
    std::vector<char> value(kPrinterNameSize, '\0');
    machine_.profile.GetPrivateProfileString("Strings", "PrinterName1", "", value.data(), kPrinterNameSize,
                                             path.c_str());
    value.back() = '\0';
    e.printerName1 = value.data();
    e.read = true;
  }

  Machine& machine_;
  LibraryHandle library_;
  bool fetched_ = false;
  bool usable_ = false;
  std::string windows_;
  std::vector<Entry> entries_;
};

// The OEM INF name is held whole, so a matching file with a long name is
// uninstalled as well; the full path gets the 260 bytes of a path and a path
// that does not fit is passed over.
void UninstallOemInf(Machine& machine, OemInfIndex& index, const std::string& driver) {
  const FixedText inf = index.Find(driver.c_str());
  if (inf.empty()) return;
  std::string full;
  std::string filePart;
  if (machine.files.GetFullPathName(inf.str(), kFolderSize, &full, &filePart) != kErrSuccess || filePart.empty()) {
    return;
  }
  if (machine.setup.CallSetupUninstallOemInf(filePart, kSuoiForceDelete) == kErrSuccess) index.Forget(inf);
}

}  // namespace

FixedText FindOemInfForDriver(Machine& machine, const char* driverName) {
  OemInfIndex index(machine);
  return index.Find(driverName);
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
  OemInfIndex oemInfs(machine);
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
    UninstallOemInf(machine, oemInfs, driver.name);
  }
}

}  // namespace prunex
