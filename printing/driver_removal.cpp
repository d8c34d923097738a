#include "printing/driver_removal.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "text/text.h"
#include "foundation/windows_components.h"
#include "printing/oem_inf.h"
#include "script/uninstall_profile.h"

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kFolderSize = 260;
constexpr uint32_t kInfShare = kFileShareRead | kFileShareWrite;
constexpr const char kPscriptMark[] = "(PSCRIPT)";
constexpr const char kWin9xDriversKey[] = "System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Drivers";
constexpr const char kNtEnvironmentsKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Environments";
constexpr const char* const kNtVersions[] = {"Version-0", "Version-1", "Version-2", "Version-3"};
constexpr const char kOemInfList[] = "OEM INF files";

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

// The plan's own entry for a driver when it names one, so that the report
// shows that entry; the driver's name otherwise.
std::string PlanItem(const CProfileDatabase& database, const std::string& driver) {
  for (const FixedText& entry : database.removalPlan.drivers) {
    if (EqualsNoCase(entry.view(), driver)) return entry.str();
  }
  return driver;
}

// One environment's drivers at level 3. `known` is false when the spooler
// could not say which drivers it holds; an environment it does not know
// holds none.
struct Listing {
  bool known = false;
  std::vector<DriverInfo3> drivers;
};

Listing ListDrivers(IPrinterDrivers& spooler, const std::string* environment) {
  Listing listing;
  uint32_t needed = 0;
  const WinError sized = spooler.EnumPrinterDriversLevel3(environment, 0, &listing.drivers, &needed);
  if (sized == kErrSuccess || sized == kErrInvalidEnvironment) {
    listing.known = true;
    if (sized != kErrSuccess) listing.drivers.clear();
    return listing;
  }
  listing.drivers.clear();
  if (sized != kErrInsufficientBuffer || needed == 0) return listing;
  if (spooler.EnumPrinterDriversLevel3(environment, needed, &listing.drivers, &needed) == kErrSuccess) {
    listing.known = true;
  } else {
    listing.drivers.clear();
  }
  return listing;
}

// An environment as its drivers' keys and the lists here name it: the one
// the call named, else the one the spooler listed the driver under.
std::string DriverEnvironment(const std::string& called, const DriverInfo3& driver) {
  return called.empty() ? driver.environment : called;
}

// The keys of a deleted driver, under the environment it was deleted from.
// On the 9x family only the running environment's drivers have keys there;
// where the environment is not known no key is queued: a guessed one could
// be the key of a same-named driver of another environment that stays.
void QueueDriverKeys(CProfileDatabase& database, PlatformFamily family, const std::string& environment,
                     const std::string& driver) {
  // AddRegistryEntry refuses an entry too long for its field rather than
  // cutting it into the name of another key.
  if (family == PF_WIN9X) {
    if (!EqualsNoCase(environment, kEnvironmentWin40)) return;
    const std::string key = std::string(kWin9xDriversKey) + "\\" + driver;
    AddRegistryEntry(database.removalPlan, kHkeyLocalMachine, key.c_str(), "", false);
  } else if (family == PF_WINNT) {
    if (environment.empty()) return;
    for (const char* version : kNtVersions) {
      std::string key = kNtEnvironmentsKey;
      key += '\\';
      key += environment;
      key += "\\Drivers\\";
      key += version;
      key += '\\';
      key += driver;
      AddRegistryEntry(database.removalPlan, kHkeyLocalMachine, key.c_str(), "", false);
    }
  }
}

// The OEM INF files of the INF folder in the setup API's list order, each
// read as a search first needs it and kept. One index serves the whole step:
// the list is fetched and each file read at most once, where a search per
// driver would fetch the list and read the files again for every deleted
// driver. A file the step uninstalls leaves the index, as it would leave a
// list fetched anew. The setup library stays loaded while the index lives.
class OemInfIndex {
 public:
  explicit OemInfIndex(Machine& machine) : machine_(machine) {}
  ~OemInfIndex() {
    if (library_) machine_.setup.FreeSetupLibrary(library_);
  }
  OemInfIndex(const OemInfIndex&) = delete;
  OemInfIndex& operator=(const OemInfIndex&) = delete;

  struct Entry {
    FixedText name;
    bool read = false;
    OemInfText text;
  };

  // The first file installed for the driver; null when none is.
  const Entry* Find(const char* driverName) {
    if (IsEmptyText(driverName) || !Fetch()) return nullptr;
    for (Entry& e : entries_) {
      if (!e.read) Read(e);
      if (e.text.IsForDriver(driverName)) return &e;
    }
    return nullptr;
  }
  void Forget(const FixedText& name) {
    entries_.erase(std::remove_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }),
                   entries_.end());
  }
  std::string PathOf(const Entry& e) const { return windows_ + "\\INF\\" + e.name.str(); }

 private:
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

  // A file that cannot be read is installed for no driver: it is never
  // uninstalled.
  void Read(Entry& e) {
    std::string bytes;
    if (machine_.files.ReadWholeFile(PathOf(e), kInfShare, &bytes) == kErrSuccess) e.text = OemInfText(bytes);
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
void UninstallOemInf(Machine& machine, OemInfIndex& index, const OemInfIndex::Entry& inf) {
  std::string full;
  std::string filePart;
  if (machine.files.GetFullPathName(inf.name.str(), kFolderSize, &full, &filePart) != kErrSuccess ||
      filePart.empty()) {
    return;
  }
  const FixedText name = inf.name;
  if (machine.setup.CallSetupUninstallOemInf(filePart, kSuoiForceDelete) == kErrSuccess) index.Forget(name);
}

// The step over all its environments: what it deleted and what it asked for
// in vain, then what stays.
class DriverStep {
 public:
  explicit DriverStep(DriverRemovalContext& context)
      : machine_(context.machine),
        database_(context.database),
        family_(context.platform.GetPlatformFamily()),
        candidates_(PlannedCandidates(context.database)) {}

  void RemoveFrom(const char* environment) {
    // An empty environment name is the running one.
    const std::string called = IsEmptyText(environment) ? std::string() : std::string(environment);
    const std::string* spoolerEnvironment = called.empty() ? nullptr : &called;
    Listing listing = ListDrivers(machine_.drivers, spoolerEnvironment);
    for (const DriverInfo3& driver : listing.drivers) {
      if (database_.aliasToolStays == 0 && driver.name.find(kPscriptMark) != std::string::npos &&
          !HasPrinterOfItsName(machine_.printers, driver.name)) {
        candidates_.Add(driver.name);
      }
      if (!candidates_.Contains(driver.name)) continue;
      if (IsWindowsPrinterDriver(driver.name)) {
        database_.leftByRule.Leave("drivers", PlanItem(database_, driver.name), leave_reason::kPartOfWindows);
        continue;
      }
      asked_.insert(FoldedKey(driver.name));
      const std::string environmentName = DriverEnvironment(called, driver);
      const WinError result = machine_.drivers.DeletePrinterDriver(spoolerEnvironment, driver.name);
      if (result == kErrPrinterDriverInUse) inUse_.insert(FoldedKey(driver.name));
      if (result != kErrSuccess) continue;
      deleted_.push_back(driver.name);
      deletedKeys_.insert(Key(environmentName, driver.name));
      // On the 9x family the running environment is the 9x one, whatever
      // the spooler calls it.
      const std::string keyEnvironment =
          family_ == PF_WIN9X && called.empty() ? std::string(kEnvironmentWin40) : environmentName;
      QueueDriverKeys(database_, family_, keyEnvironment, driver.name);
    }
    if (listing.known) firstListings_.push_back({called, std::move(listing)});
  }

  void Settle(std::span<const char* const> environments) {
    CollectStillInstalled(environments);
    NoteWhatStays();
    SettleOemInfs();
  }

 private:
  static std::string Key(const std::string& environment, const std::string& name) {
    return FoldedKey(environment) + '\n' + FoldedKey(name);
  }

  // Every environment the step passed and the three there are, listed again
  // now, and what the first listings held that was not deleted: a driver a
  // listing cannot show any more is taken to stay unless its deletion
  // succeeded.
  void CollectStillInstalled(std::span<const char* const> environments) {
    std::vector<std::string> all;
    auto addEnvironment = [&](const char* e) {
      const std::string name = IsEmptyText(e) ? std::string() : std::string(e);
      if (std::none_of(all.begin(), all.end(), [&](const std::string& a) { return EqualsNoCase(a, name); })) {
        all.push_back(name);
      }
    };
    for (const char* e : kDriverEnvironments) addEnvironment(e);
    for (const char* e : environments) addEnvironment(e);

    known_ = true;
    for (const std::string& called : all) {
      const Listing now = ListDrivers(machine_.drivers, called.empty() ? nullptr : &called);
      const bool listedBefore = std::any_of(firstListings_.begin(), firstListings_.end(), [&](const auto& f) {
        return EqualsNoCase(f.first, called);
      });
      if (!now.known && !listedBefore) known_ = false;
      for (const DriverInfo3& d : now.drivers) AddInstalled(called, d);
    }
    for (const auto& [called, listing] : firstListings_) {
      for (const DriverInfo3& d : listing.drivers) {
        if (deletedKeys_.count(Key(DriverEnvironment(called, d), d.name)) == 0) AddInstalled(called, d);
      }
    }
  }

  void AddInstalled(const std::string& called, const DriverInfo3& driver) {
    const std::string key = Key(DriverEnvironment(called, driver), driver.name);
    if (installedKeys_.insert(key).second) installed_.push_back(driver);
  }

  // The drivers left installed and their files, those the step asked to
  // delete first, so that a file both kinds use gives the first reason.
  void NoteWhatStays() {
    database_.driversStillInstalled.clear();
    database_.driversStillInstalledKnown = known_;
    std::vector<const DriverInfo3*> ordered;
    for (const DriverInfo3& d : installed_) {
      if (asked_.count(FoldedKey(d.name))) ordered.push_back(&d);
    }
    for (const DriverInfo3& d : installed_) {
      if (!asked_.count(FoldedKey(d.name))) ordered.push_back(&d);
    }
    for (const DriverInfo3* d : ordered) {
      const bool asked = asked_.count(FoldedKey(d->name)) != 0;
      if (installedNames_.insert(FoldedKey(d->name)).second) {
        database_.driversStillInstalled.push_back(d->name);
        if (asked) {
          database_.leftByRule.Leave("drivers", PlanItem(database_, d->name),
                                     inUse_.count(FoldedKey(d->name)) ? leave_reason::kStayingPrinterUsesIt
                                                                      : leave_reason::kDriverStillInstalled);
        }
      }
      const char* reason = asked ? leave_reason::kDriverStillInstalled : leave_reason::kAnotherDriverNamesIt;
      for (const std::string* file : {&d->driverPath, &d->dataFile, &d->configFile, &d->helpFile}) {
        if (!file->empty()) database_.driverFilesThatStay.Leave("files", *file, reason);
      }
      for (const std::string& file : d->dependentFiles) {
        if (!file.empty()) database_.driverFilesThatStay.Leave("files", file, reason);
      }
    }
  }

  bool StillInstalled(const std::string& name) const { return installedNames_.count(FoldedKey(name)) != 0; }

  // Whether the INF file must stay, and why (null: it may go).
  const char* WhyInfStays(const OemInfText& inf, const std::string& driver) const {
    if (!known_) return leave_reason::kInstalledDriversUnknown;
    if (StillInstalled(driver)) return leave_reason::kDriverStillInstalled;
    for (const std::string& installed : database_.driversStillInstalled) {
      if (inf.NamesDriver(installed)) return leave_reason::kNamesAnInstalledDriver;
    }
    return nullptr;
  }

  // Once per deletion, in the order of the deletions, the first OEM INF
  // file still there that was installed for the driver; and the file of a
  // driver the spooler kept, which stays with it.
  void SettleOemInfs() {
    if (deleted_.empty() && asked_.empty()) return;
    OemInfIndex index(machine_);
    for (const std::string& driver : deleted_) {
      const OemInfIndex::Entry* inf = index.Find(driver.c_str());
      if (!inf) continue;
      if (const char* why = WhyInfStays(inf->text, driver)) {
        database_.leftByRule.Leave(kOemInfList, index.PathOf(*inf), why);
        continue;
      }
      UninstallOemInf(machine_, index, *inf);
    }
    for (const std::string& driver : database_.driversStillInstalled) {
      if (!asked_.count(FoldedKey(driver))) continue;
      if (const OemInfIndex::Entry* inf = index.Find(driver.c_str())) {
        database_.leftByRule.Leave(kOemInfList, index.PathOf(*inf), leave_reason::kDriverStillInstalled);
      }
    }
  }

  Machine& machine_;
  CProfileDatabase& database_;
  const PlatformFamily family_;
  // Built once for the step: the plan and the printer records do not change
  // while it runs. "(PSCRIPT)" drivers join as they are met and stay.
  CandidateSet candidates_;
  std::unordered_set<std::string> asked_;  // folded names whose deletion was asked
  std::unordered_set<std::string> inUse_;  // folded names the spooler refused as in use
  std::vector<std::string> deleted_;       // in the order of the deletions
  std::unordered_set<std::string> deletedKeys_;
  std::vector<std::pair<std::string, Listing>> firstListings_;  // by the environment the call named
  bool known_ = false;
  std::vector<DriverInfo3> installed_;
  std::unordered_set<std::string> installedKeys_;
  std::unordered_set<std::string> installedNames_;  // folded
};

}  // namespace

FixedText FindOemInfForDriver(Machine& machine, const char* driverName) {
  OemInfIndex index(machine);
  const OemInfIndex::Entry* inf = index.Find(driverName);
  return inf ? inf->name : FixedText();
}

void RemovePrinterDrivers(DriverRemovalContext& context, std::span<const char* const> environments) {
  DriverStep step(context);
  for (const char* environment : environments) step.RemoveFrom(environment);
  step.Settle(environments);
}

}  // namespace prunex
