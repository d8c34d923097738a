// Printer driver removal on the simulated machine, for each platform family
// the keys depend on. Every case compares the whole machine before and after
// the step: exactly the named drivers and INF files go, every other driver,
// printer, INF file and setting is still there, the plan holds exactly the
// named registry entries, and what stays is noted with its reason. The
// family's drivers sit beside a printer that stays and another maker's
// look-alikes: a driver whose name begins with a family driver's name, an
// x86 and an x64 driver of one name, and INF files naming drivers that stay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "text/text.h"
#include "platform/sim/sim_machine.h"
#include "printing/driver_removal.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::Operation;
using platform::sim::SimMachine;
using testing::InstrumentedSim;
namespace reason = leave_reason;

constexpr const char kLocal[] = "";  // the call without an environment
constexpr const char kRunning[] = "Windows x64";
constexpr const char kX86[] = "Windows NT x86";
constexpr const char kWin40[] = "Windows 4.0";
constexpr const char kInf[] = "C:\\windows\\INF\\";

struct Family {
  const char* name;
  uint32_t platformId, major, minor;
  PlatformFamily family;
};
constexpr Family kFamilies[] = {
    {"NT", kVerPlatformWin32Nt, 5, 1, PF_WINNT},
    {"9x", kVerPlatformWin32Windows, 4, 10, PF_WIN9X},
    {"Win32s", kVerPlatformWin32s, 3, 10, PF_WIN32S},
};

std::string Inf(const std::string& printerName1, bool win4 = true, const std::string& more = "") {
  std::string text = win4 ? "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n" : "[Version]\r\n";
  return text + "[Strings]\r\nPrinterName1=\"" + printerName1 + "\"\r\n" + more;
}

std::string DriverFolder(const std::string& environment) {
  const std::string spool = "C:\\windows\\system32\\spool\\drivers\\";
  if (environment == kX86) return spool + "w32x86\\3\\";
  if (environment == kWin40) return spool + "win40\\";
  return spool + "x64\\3\\";
}

// Every driver names its own files, a configuration file, help file and
// resource file the family's drivers share, and an INI file of its own.
void AddDriver(SimMachine& sim, const std::string& environment, const std::string& name) {
  std::string base;
  for (char c : name) {
    if (std::isalnum(static_cast<unsigned char>(c))) base += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  const std::string folder = DriverFolder(environment);
  DriverInfo3 d;
  static_cast<DriverInfo2&>(d) =
      DriverInfo2{3, name, environment, folder + base + ".DLL", folder + base + ".PPD", folder + "VELAUI.DLL"};
  d.helpFile = folder + "VELA.HLP";
  d.dependentFiles = {folder + base + ".INI", folder + "VELARES.DLL"};
  sim.printers.AddDriver(d);
}

void AddPrinter(SimMachine& sim, const std::string& name, const std::string& driver) {
  PrinterInfo2 info;
  info.printerName = name;
  info.driverName = driver;
  info.portName = "LPT1:";
  info.printProcessor = "winprint";
  info.datatype = "RAW";
  sim.printers.AddPrinter(info);
}

// Drivers in the three environments: the family's, one that a staying
// printer uses, another maker's (one whose name begins with a family
// driver's name, with its printer), PostScript drivers for the aliasing
// utility's rule, and a driver of Windows. Printers of other makers. INF
// files: OEM files installed for drivers (two for "Vela 7K", in two letter
// cases), one for the look-alike, one that also names the staying driver,
// one not of the Windows 4 style, one whose name is in other letters, and a
// file that is no OEM file.
void StageMachine(SimMachine& sim) {
  for (const char* name : {"Vela 7K", "Vela 7K Series", "Vela 9K", "Shared 5K", "Plan Only 3K", "Other Laser",
                           "Vela PS (PSCRIPT)", "Alias PS (PSCRIPT)", "Lower ps (pscript)",
                           "Microsoft XPS Document Writer"}) {
    AddDriver(sim, "", name);
  }
  for (const char* name : {"Vela 7K", "Shared 5K", "Plan Only 3K"}) AddDriver(sim, kX86, name);
  for (const char* name : {"vela 7k", "Other Laser"}) AddDriver(sim, kWin40, name);
  AddPrinter(sim, "Lobby", "Other Laser");
  AddPrinter(sim, "Alias PS (PSCRIPT)", "Other Laser");
  AddPrinter(sim, "Annex", "Vela 7K Series");
  sim.files.AddFile(std::string(kInf) + "avela.inf", Inf("Vela 11K"));
  sim.files.AddFile(std::string(kInf) + "oem1.inf", Inf("Vela 7K"));
  sim.files.AddFile(std::string(kInf) + "oem1.pnf", "PNF");
  sim.files.AddFile(std::string(kInf) + "oem2.inf", Inf("Vela 7K Series"));
  sim.files.AddFile(std::string(kInf) + "oem3.inf", Inf("Shared 5K"));
  sim.files.AddFile(std::string(kInf) + "oem4.inf", Inf("Plan Only 3K", false));
  sim.files.AddFile(std::string(kInf) + "oem5.inf", Inf("plan only 3k"));
  sim.files.AddFile(std::string(kInf) + "OEM6.INF", Inf("Plan Only 3K"));
  sim.files.AddFile(std::string(kInf) + "oem7.inf", Inf("Vela PS (PSCRIPT)"));
  sim.files.AddFile(std::string(kInf) + "oem8.inf", Inf("Vela 9K", true, "PrinterName2=\"Shared 5K\"\r\n"));
  sim.files.AddFile(std::string(kInf) + "oem9.inf", Inf("VELA 7K"));
}

struct Record {
  const char* printer;
  const char* driver;
  int keepInstalled;
  int isForeign;
};

// A printer that stays (kept or another maker's) is still on the spooler;
// the printer step has removed the others before drivers are looked at.
void StageRecords(SimMachine& sim, CProfileDatabase& database, const std::vector<Record>& records) {
  for (const Record& r : records) {
    InstalledPrinterInfo info;
    info.printerName = r.printer;
    info.driverName = r.driver;
    info.keepInstalled = r.keepInstalled;
    info.isForeign = r.isForeign;
    database.printers.push_back(info);
    if (r.keepInstalled || r.isForeign) AddPrinter(sim, r.printer, r.driver);
  }
}

// One deletion the case expects: the environment as the call names it and
// the driver as the spooler lists it.
struct Deletion {
  std::string environment;
  std::string driver;
};

std::string StoredEnvironment(const std::string& environment) {
  return environment.empty() ? std::string(kRunning) : environment;
}

// The registry entries a deleted driver queues on each family: under the
// environment it was deleted from; on the 9x family only a driver of its
// own environment has keys.
std::vector<std::string> KeysFor(PlatformFamily family, const Deletion& d) {
  std::vector<std::string> keys;
  if (family == PF_WIN9X && (d.environment.empty() || d.environment == kWin40)) {
    keys.push_back("HKLM,\"System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Drivers\\" + d.driver +
                   "\",\"\",0");
  } else if (family == PF_WINNT) {
    for (int v = 0; v < 4; ++v) {
      keys.push_back("HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\" +
                     StoredEnvironment(d.environment) + "\\Drivers\\Version-" + std::to_string(v) + "\\" + d.driver +
                     "\",\"\",0");
    }
  }
  return keys;
}

std::vector<std::string> Texts(const EntryList& list) {
  std::vector<std::string> out;
  for (const FixedText& t : list) out.push_back(t.str());
  return out;
}

std::vector<std::string> Notes(const LeftItems& items) {
  std::vector<std::string> out;
  for (const LeftItem& i : items.items()) out.push_back(i.list + ": " + i.item + ": " + i.reason);
  return out;
}

std::string Note(const std::string& list, const std::string& item, const char* why) {
  return list + ": " + item + ": " + why;
}
std::string InfNote(const std::string& file, const char* why) { return Note("OEM INF files", kInf + file, why); }

// The dump lines of one file of the INF folder.
std::vector<std::string> FileLines(const std::string& dump, const std::string& name) {
  std::vector<std::string> out;
  const std::string prefix = "file " + std::string(kInf) + name + " ";
  size_t pos = 0;
  while (pos < dump.size()) {
    size_t end = dump.find('\n', pos);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(pos, end - pos);
    if (line.rfind(prefix, 0) == 0) out.push_back("- " + line);
    pos = end + 1;
  }
  return out;
}

struct Case {
  const char* name;
  std::vector<Record> records;
  std::vector<const char*> planDrivers;
  int aliasToolStays = 1;
  std::function<void(InstrumentedSim&)> arrange;
  std::vector<Deletion> deleted;  // each drops its driver and queues its keys
  std::vector<std::string> infsGone;
  std::vector<std::string> left;  // the notes, in order
  std::vector<const char*> environments = {nullptr, kX86, kWin40};
  bool listable = true;  // every environment could be listed
};

struct Outcome {
  std::vector<std::string> changes;
  std::vector<std::string> registryKeys;
  std::vector<std::string> left;
};

// What a run must leave whatever the case: the installed drivers are those
// the machine still holds, and their files are exactly the files that stay,
// those of a driver whose deletion was asked (noted under "drivers") with
// that reason first.
void CheckWhatStays(const SimMachine& sim, const CProfileDatabase& database) {
  std::set<std::string> names;
  std::set<std::string> asked;
  for (const LeftItem& i : database.leftByRule.items()) {
    if (i.list == "drivers" && i.reason != std::string(reason::kPartOfWindows)) asked.insert(FoldedKey(i.item));
  }
  std::vector<std::pair<std::string, std::string>> files;  // path, reason
  std::set<std::string> seen;
  for (bool firstAsked : {true, false}) {
    for (const DriverInfo3& d : sim.printers.Drivers()) {
      names.insert(FoldedKey(d.name));
      if (asked.count(FoldedKey(d.name)) != (firstAsked ? 1u : 0u)) continue;
      std::vector<std::string> all = {d.driverPath, d.dataFile, d.configFile, d.helpFile};
      all.insert(all.end(), d.dependentFiles.begin(), d.dependentFiles.end());
      for (const std::string& f : all) {
        if (seen.insert(FoldedKey(f)).second) {
          files.emplace_back(f, firstAsked ? reason::kDriverStillInstalled : reason::kAnotherDriverNamesIt);
        }
      }
    }
  }
  std::vector<std::pair<std::string, std::string>> noted;
  for (const LeftItem& i : database.driverFilesThatStay.items()) {
    EXPECT_EQ(i.list, "files");
    noted.emplace_back(i.item, i.reason);
  }
  std::sort(files.begin(), files.end());
  std::sort(noted.begin(), noted.end());
  EXPECT_EQ(noted, files);
  std::set<std::string> installed;
  for (const std::string& n : database.driversStillInstalled) EXPECT_TRUE(installed.insert(FoldedKey(n)).second) << n;
  EXPECT_EQ(installed, names);
}

Outcome RunCase(const Case& c, const Family& family) {
  InstrumentedSim sim;
  sim.system.SetVersion(family.platformId, family.major, family.minor);
  StageMachine(sim);
  CProfileDatabase database(family.family, family.major);
  StageRecords(sim, database, c.records);
  for (const char* d : c.planDrivers) database.removalPlan.drivers.Append(d);
  database.aliasToolStays = c.aliasToolStays;
  if (c.arrange) c.arrange(sim);

  const std::string before = sim.Dump();
  CPlatformInfo platform(sim.machine().system);
  DriverRemovalContext context{sim.machine(), platform, database};
  RemovePrinterDrivers(context, c.environments);
  EXPECT_TRUE(sim.instruments().OpenHandles().empty()) << "left open: " << sim.instruments().OpenHandles().front();
  EXPECT_EQ(sim.setup.LoadedCount(), 0) << "the setup library is freed";
  EXPECT_EQ(sim.printers.OpenHandleCount(), 0);
  EXPECT_EQ(database.driversStillInstalledKnown, c.listable);
  if (c.listable) CheckWhatStays(sim, database);

  Outcome outcome{testing::DiffDumps(before, sim.Dump()), Texts(database.removalPlan.registryKeys),
                  Notes(database.leftByRule)};
  std::sort(outcome.changes.begin(), outcome.changes.end());
  return outcome;
}

std::vector<std::string> ExpectedChanges(const Case& c, const std::string& before) {
  std::vector<std::string> changes;
  for (const Deletion& d : c.deleted) changes.push_back("- driver " + StoredEnvironment(d.environment) + " " + d.driver);
  for (const std::string& inf : c.infsGone) {
    const std::vector<std::string> lines = FileLines(before, inf);
    EXPECT_FALSE(lines.empty()) << inf << " is not on the machine";
    changes.insert(changes.end(), lines.begin(), lines.end());
  }
  std::sort(changes.begin(), changes.end());
  return changes;
}

std::vector<std::string> ExpectedKeys(const Case& c, PlatformFamily family) {
  std::vector<std::string> keys;
  for (const Deletion& d : c.deleted) {
    for (const std::string& k : KeysFor(family, d)) keys.push_back(k);
  }
  return keys;
}

std::string BeforeDump(const Case& c) {
  InstrumentedSim sim;
  StageMachine(sim);
  CProfileDatabase database;
  StageRecords(sim, database, c.records);
  if (c.arrange) c.arrange(sim);
  return sim.Dump();
}

const Record kOffice{"Office", "Vela 7K", 0, 0};
const Record kFront{"Front", "Shared 5K", 0, 0};
const Record kMid{"Mid", "Shared 5K", 0, 0};
const Record kBackKept{"Back", "shared 5k", 1, 0};
const Record kLobbyForeign{"Lobby", "Other Laser", 0, 1};

// The removed printer's driver in all three environments: each deletion
// uninstalls the first OEM file installed for it that is still there (the
// name compared without regard to case), so "oem1.inf" goes with the running
// environment's driver and "oem9.inf" with the x86 one; none is left for the
// third. "Vela 7K Series" and its "oem2.inf" are another driver's.
const std::vector<Deletion> kVela7KEverywhere = {{kLocal, "Vela 7K"}, {kX86, "Vela 7K"}, {kWin40, "vela 7k"}};
const std::vector<std::string> kVela7KInfs = {"oem1.inf", "oem1.pnf", "oem9.inf"};

// The deletion of "Vela 7K" in one environment fails, once.
std::function<void(InstrumentedSim&)> RefuseNthDeletion(int nth) {
  return [nth](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kDeletePrinterDriver, kErrAccessDenied, nth); };
}

std::vector<Case> Cases() {
  return {
      {"a removed printer's driver goes in every environment, the shared one and the look-alike stay",
       {kOffice, kFront, kBackKept}, {}, 1, nullptr, kVela7KEverywhere, kVela7KInfs, {}},
      {"the staying printer first in the list changes nothing",
       {kBackKept, kFront, kOffice}, {}, 1, nullptr, kVela7KEverywhere, kVela7KInfs, {}},
      {"the second and third removed printers cannot free a shared driver",
       {kFront, kMid, kBackKept}, {}, 1, nullptr, {}, {}, {}},
      {"another maker's printer names no candidate", {kLobbyForeign}, {}, 1, nullptr, {}, {}, {}},
      {"without its own INF file a driver takes none of a look-alike's",
       {kOffice}, {}, 1,
       [](InstrumentedSim& sim) {
         sim.files.DeleteFile(std::string(kInf) + "oem1.inf");
         sim.files.DeleteFile(std::string(kInf) + "oem1.pnf");
         sim.files.DeleteFile(std::string(kInf) + "oem9.inf");
       },
       kVela7KEverywhere, {}, {}},
      {"the plan's driver list overrides the staying printer only where the spooler lets it go",
       // The running environment's driver is in use by "Back": refused, so
       // its keys, its INF file and its files stay; the x86 copy serves no
       // printer here and goes, and its deletion must not take the INF file
       // the staying driver still needs.
       {kFront, kBackKept}, {"Shared 5K"}, 1, nullptr, {{kX86, "Shared 5K"}}, {},
       {Note("drivers", "Shared 5K", reason::kStayingPrinterUsesIt), InfNote("oem3.inf", reason::kDriverStillInstalled)}},
      {"a driver only the plan names goes, with one OEM file per deletion in list order",
       // "oem4.inf" is not of the Windows 4 style; "oem5.inf" names it in
       // other letters.
       {}, {"Plan Only 3K"}, 1, nullptr, {{kLocal, "Plan Only 3K"}, {kX86, "Plan Only 3K"}},
       {"oem5.inf", "OEM6.INF"}, {}},
      {"a driver named by the plan and a removed printer is handled once per listing",
       {kOffice}, {"vela 7K", "VELA 7K"}, 1, nullptr, kVela7KEverywhere, kVela7KInfs, {}},
      {"with the aliasing utility staying a PostScript driver goes only when named",
       {{"Alias", "Vela PS (PSCRIPT)", 0, 0}}, {}, 1, nullptr, {{kLocal, "Vela PS (PSCRIPT)"}}, {"oem7.inf"}, {}},
      {"with the aliasing utility staying an unnamed PostScript driver stays", {}, {}, 1, nullptr, {}, {}, {}},
      {"with the aliasing utility going a PostScript driver without its printer goes",
       // "Alias PS (PSCRIPT)" has a printer of its name; "(pscript)" in
       // lower case is no PostScript mark.
       {}, {}, 0, nullptr, {{kLocal, "Vela PS (PSCRIPT)"}}, {"oem7.inf"}, {}},
      {"a removed printer that is still there holds its driver, its keys, its INF file and its files",
       // The copies of the other environments go, and with them no INF file.
       {kOffice}, {}, 1, [](InstrumentedSim& sim) { AddPrinter(sim, "Office", "Vela 7K"); },
       {{kX86, "Vela 7K"}, {kWin40, "vela 7k"}}, {},
       {Note("drivers", "Vela 7K", reason::kStayingPrinterUsesIt), InfNote("oem1.inf", reason::kDriverStillInstalled)}},
      {"a deletion refused for another reason leaves the driver whole just the same",
       {kOffice}, {}, 1, RefuseNthDeletion(1), {{kX86, "Vela 7K"}, {kWin40, "vela 7k"}}, {},
       {Note("drivers", "Vela 7K", reason::kDriverStillInstalled), InfNote("oem1.inf", reason::kDriverStillInstalled)}},
      {"an x86 copy the spooler keeps holds the INF file that the deleted x64 driver leaves",
       {kOffice}, {}, 1, RefuseNthDeletion(2), {{kLocal, "Vela 7K"}, {kWin40, "vela 7k"}}, {},
       {Note("drivers", "Vela 7K", reason::kDriverStillInstalled), InfNote("oem1.inf", reason::kDriverStillInstalled)}},
      {"a deleted driver's INF file that also names a staying driver stays",
       {}, {"Vela 9K"}, 1, nullptr, {{kLocal, "Vela 9K"}}, {}, {InfNote("oem8.inf", reason::kNamesAnInstalledDriver)}},
      {"a driver of Windows stays whatever the plan says",
       {{"Writer", "Microsoft XPS Document Writer", 0, 0}}, {"microsoft xps document writer"}, 1, nullptr, {}, {},
       {Note("drivers", "microsoft xps document writer", reason::kPartOfWindows)}},
      {"an environment the spooler does not know does nothing",
       {kOffice}, {"Plan Only 3K"}, 0, nullptr, {}, {}, {}, {"Windows IA64"}},
      {"when the environments cannot be listed again the first listings tell what stays",
       // Calls 1 to 6 list the three environments for the deletions.
       {kOffice}, {}, 1,
       [](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kEnumPrinterDriversLevel3, kErrAccessDenied, 7, 0); },
       kVela7KEverywhere, kVela7KInfs, {}, {nullptr, kX86, kWin40}, true},
      {"when an environment can be listed neither time no INF file goes",
       // "Windows 4.0" is never listed: its "vela 7k" may still need the file.
       {kOffice}, {}, 1,
       [](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kEnumPrinterDriversLevel3, kErrAccessDenied, 5, 0); },
       {{kLocal, "Vela 7K"}, {kX86, "Vela 7K"}}, {}, {InfNote("oem1.inf", reason::kInstalledDriversUnknown)},
       {nullptr, kX86, kWin40}, false},
      {"without the setup library drivers and keys go, INF files stay",
       {kOffice}, {}, 1, [](InstrumentedSim& sim) { sim.setup.SetLibraryMissing(true); }, kVela7KEverywhere, {}, {}},
      {"without the uninstall function drivers and keys go, INF files stay",
       {kOffice}, {}, 1, [](InstrumentedSim& sim) { sim.setup.SetUninstallMissing(true); }, kVela7KEverywhere, {}, {}},
      {"an OEM file name longer than 19 characters is held whole",
       // "OEM-" sorts before "oem1": the long name is the first match.
       {kOffice}, {}, 1,
       [](InstrumentedSim& sim) { sim.files.AddFile(std::string(kInf) + "OEM-Vela-7K-Series-Driver.inf", Inf("Vela 7K")); },
       kVela7KEverywhere, {"OEM-Vela-7K-Series-Driver.inf", "oem1.inf", "oem1.pnf", "oem9.inf"}, {}},
      {"a full path longer than its 260 bytes is passed over",
       {kOffice}, {}, 1,
       [](InstrumentedSim& sim) {
         const std::string deep = "C:\\" + std::string(250, 'd');
         sim.files.AddFolder(deep);
         sim.files.SetCurrentDirectory(deep);
       },
       kVela7KEverywhere, {}, {}},
      {"an empty environment is the running one",
       // The copies of the environments not passed are still installed.
       {kOffice}, {}, 1, nullptr, {{kLocal, "Vela 7K"}}, {},
       {Note("drivers", "Vela 7K", reason::kDriverStillInstalled), InfNote("oem1.inf", reason::kDriverStillInstalled)},
       {""}},
  };
}

TEST(DriverRemoval, EachCaseChangesExactlyWhatItNamesAndLeavesWhatStaysWhole) {
  for (const Family& family : kFamilies) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(family.name) + ": " + c.name);
      const Outcome outcome = RunCase(c, family);
      EXPECT_EQ(outcome.changes, ExpectedChanges(c, BeforeDump(c)));
      EXPECT_EQ(outcome.registryKeys, ExpectedKeys(c, family.family));
      EXPECT_EQ(outcome.left, c.left);
    }
  }
}

// The key texts themselves, written out once per family: the table above
// builds them with the same pattern.
TEST(DriverRemoval, QueuedKeysReadAsTheRegistryStepExpects) {
  struct KeyCase {
    const Family* family;
    const char* environment;
    std::vector<std::string> keys;
  } cases[] = {
      {&kFamilies[0], nullptr,
       {"HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-0\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-1\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-2\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows x64\\Drivers\\Version-3\\Plan Only 3K\",\"\",0"}},
      {&kFamilies[0], kX86,
       {"HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-0\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-1\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-2\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\Plan Only 3K\",\"\",0"}},
      {&kFamilies[1], nullptr,
       {"HKLM,\"System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Drivers\\Plan Only 3K\",\"\",0"}},
      // An NT driver on the 9x family has no key of the 9x environment.
      {&kFamilies[1], kX86, {}},
      {&kFamilies[2], nullptr, {}},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(std::string(k.family->name) + ", " + (k.environment ? k.environment : "running"));
    InstrumentedSim sim;
    sim.system.SetVersion(k.family->platformId, k.family->major, k.family->minor);
    StageMachine(sim);
    CProfileDatabase database(k.family->family, k.family->major);
    database.removalPlan.drivers.Append("Plan Only 3K");
    database.aliasToolStays = 1;
    database.removalPlan.registryKeys.Append("HKLM,\"SOFTWARE\\VANTORIS\",\"\",0");
    CPlatformInfo platform(sim.machine().system);
    DriverRemovalContext context{sim.machine(), platform, database};
    const char* environments[] = {k.environment};
    RemovePrinterDrivers(context, environments);
    std::vector<std::string> expected = {"HKLM,\"SOFTWARE\\VANTORIS\",\"\",0"};
    expected.insert(expected.end(), k.keys.begin(), k.keys.end());
    EXPECT_EQ(Texts(database.removalPlan.registryKeys), expected) << "appended after what the plan held";
  }
}

TEST(DriverRemoval, TheOemInfSearchTakesTheFirstFileInstalledForTheDriver) {
  struct SearchCase {
    const char* what;
    std::function<void(SimMachine&)> arrange;
    const char* driver;
    const char* found;
  } cases[] = {
      {"the first OEM file in list order", nullptr, "Vela 7K", "oem1.inf"},
      {"letter case does not count", nullptr, "vela 7K", "oem1.inf"},
      {"a name that begins another driver's takes none of its files",
       [](SimMachine& sim) {
         sim.files.DeleteFile(std::string(kInf) + "oem1.inf");
         sim.files.DeleteFile(std::string(kInf) + "oem9.inf");
       },
       "Vela 7K", ""},
      {"nor does a name that ends another's", nullptr, "7K Series", ""},
      {"the look-alike's file is its own", nullptr, "Vela 7K Series", "oem2.inf"},
      {"the OEM prefix in any letter case",
       [](SimMachine& sim) { sim.files.DeleteFile(std::string(kInf) + "oem5.inf"); }, "Plan Only 3K", "OEM6.INF"},
      {"a file of another style is not listed", nullptr, "plan only 3K", "oem5.inf"},
      {"a file that is no OEM file is never found", nullptr, "Vela 11K", ""},
      {"a second printer name does not make the file the driver's", nullptr, "Shared 5K", "oem3.inf"},
      {"a driver no file names", nullptr, "Unknown 1K", ""},
      {"an empty name names no file", nullptr, "", ""},
      {"without the setup library", [](SimMachine& sim) { sim.setup.SetLibraryMissing(true); }, "Vela 7K", ""},
      {"blanks and quotes around the value and a comment after it do not count",
       [](SimMachine& sim) {
         sim.files.AddFile(std::string(kInf) + "oem0.inf",
                           "[Version]\r\nSignature=$Windows NT$\r\n[strings]\r\nPrinterName1 =  \"Vela 7K\"  ; the 7K\r\n");
       },
       "Vela 7K", "oem0.inf"},
      {"PrinterName1 of another section does not count",
       [](SimMachine& sim) {
         sim.files.AddFile(std::string(kInf) + "oem0.inf",
                           "[Version]\r\nSignature=$Windows NT$\r\n[Models]\r\nPrinterName1=\"Vela 7K\"\r\n");
       },
       "Vela 7K", "oem1.inf"},
      {"a file that cannot be read is passed over",
       [](SimMachine& sim) {
         sim.files.AddFile(std::string(kInf) + "oem0.inf", Inf("Vela 7K"));
         sim.files.HoldOpen(std::string(kInf) + "oem0.inf", 0);
       },
       "Vela 7K", "oem1.inf"},
  };
  for (const SearchCase& s : cases) {
    SCOPED_TRACE(s.what);
    InstrumentedSim sim;
    StageMachine(sim);
    if (s.arrange) s.arrange(sim);
    const std::string before = sim.Dump();
    EXPECT_EQ(FindOemInfForDriver(sim.machine(), s.driver).str(), s.found);
    EXPECT_EQ(sim.Dump(), before) << "the search only reads";
    EXPECT_TRUE(sim.instruments().OpenHandles().empty());
  }
}

// Whether the run took the INF folder's file away (any of its dump lines).
bool InfGone(const testing::FaultRun& run, const std::string& name) {
  const std::string prefix = "- file " + std::string(kInf) + name + " ";
  return std::any_of(run.changes.begin(), run.changes.end(),
                     [&](const std::string& change) { return change.rfind(prefix, 0) == 0; });
}

// Every fallible call of the step fails in turn, once and from then on.
// Whatever fails, only candidate drivers and their INF files may go; the
// shared driver of the staying printer, the look-alike and the INF file
// naming a staying driver never do; no key names a driver that stays; and
// when the step could list every environment, every file of every driver
// left on the machine is among the files that stay.
TEST(DriverRemoval, FaultLoop) {
  std::vector<std::string> queued;
  std::vector<std::string> filesThatStay;
  bool known = false;
  testing::FaultLoop loop;
  loop.arrange = [](SimMachine& sim) {
    StageMachine(sim);
    AddPrinter(sim, "Back", "shared 5k");
  };
  loop.work = [&](Machine& machine) {
    CProfileDatabase database;
    for (const Record& r : {kOffice, kFront, kBackKept}) {
      InstalledPrinterInfo info;
      info.printerName = r.printer;
      info.driverName = r.driver;
      info.keepInstalled = r.keepInstalled;
      database.printers.push_back(info);
    }
    database.removalPlan.drivers.Append("Vela 9K");
    database.aliasToolStays = 0;
    CPlatformInfo platform(machine.system);
    DriverRemovalContext context{machine, platform, database};
    RemovePrinterDrivers(context);
    queued = Texts(database.removalPlan.registryKeys);
    filesThatStay.clear();
    for (const LeftItem& i : database.driverFilesThatStay.items()) filesThatStay.push_back(FoldedKey(i.item));
    known = database.driversStillInstalledKnown;
    return 0;
  };
  loop.allowedChanges = {"- driver Windows x64 Vela 7K",  "- driver Windows NT x86 Vela 7K",
                         "- driver Windows 4.0 vela 7k",  "- driver Windows x64 Vela 9K",
                         "- driver Windows x64 Vela PS (PSCRIPT)",
                         // A failed open reads as "no printer of that name".
                         "- driver Windows x64 Alias PS (PSCRIPT)",
                         "- file C:\\windows\\INF\\oem1.", "- file C:\\windows\\INF\\oem9.inf ",
                         "- file C:\\windows\\INF\\oem7.inf "};
  loop.check = [&](const testing::FaultRun& run) {
    const std::string keyStart = "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\";
    for (const std::string& key : queued) {
      ASSERT_EQ(key.rfind(keyStart, 0), 0u) << key;
      const size_t environmentEnd = key.find("\\Drivers\\Version-");
      ASSERT_NE(environmentEnd, std::string::npos) << key;
      const std::string environment = key.substr(keyStart.size(), environmentEnd - keyStart.size());
      const size_t nameStart = key.find('\\', environmentEnd + 1 + std::string("Drivers\\").size()) + 1;
      const std::string driver = key.substr(nameStart, key.size() - nameStart - std::string("\",\"\",0").size());
      EXPECT_FALSE(run.sim->printers.HasDriver(environment, driver)) << "a key of a driver that stays: " << key;
    }
    if (known) {
      for (const DriverInfo3& d : run.sim->printers.Drivers()) {
        std::vector<std::string> files = {d.driverPath, d.dataFile, d.configFile, d.helpFile};
        files.insert(files.end(), d.dependentFiles.begin(), d.dependentFiles.end());
        for (const std::string& f : files) {
          EXPECT_NE(std::find(filesThatStay.begin(), filesThatStay.end(), FoldedKey(f)), filesThatStay.end())
              << f << " of " << d.environment << " " << d.name << " is not kept";
        }
      }
    }
    for (const char* env : {"Windows x64", "Windows NT x86"}) {
      EXPECT_FALSE(run.Changed(std::string("- driver ") + env + " Shared 5K"));
    }
    if (!run.FailedOn(Operation::kOpenPrinter, "Alias PS (PSCRIPT)")) {
      EXPECT_FALSE(run.Changed("- driver Windows x64 Alias PS (PSCRIPT)")) << "its printer opens";
    }
    // An INF file goes only when no driver it is for stays.
    const bool vela7KStays = !run.Changed("- driver Windows x64 Vela 7K") ||
                             !run.Changed("- driver Windows NT x86 Vela 7K") ||
                             !run.Changed("- driver Windows 4.0 vela 7k");
    if (vela7KStays) {
      EXPECT_FALSE(InfGone(run, "oem1.inf")) << "Vela 7K is still installed";
      EXPECT_FALSE(InfGone(run, "oem9.inf")) << "Vela 7K is still installed";
    }
    if (!run.Changed("- driver Windows x64 Vela PS (PSCRIPT)")) {
      EXPECT_FALSE(InfGone(run, "oem7.inf"));
    }
    if (!run.Injected()) {
      EXPECT_TRUE(known);
      EXPECT_TRUE(run.Changed("- driver Windows x64 Vela 7K")) << "without faults the removed printer's driver goes";
      EXPECT_TRUE(run.Changed("- driver Windows x64 Vela PS (PSCRIPT)"));
      EXPECT_TRUE(InfGone(run, "oem1.inf"));
      EXPECT_TRUE(InfGone(run, "oem9.inf"));
      EXPECT_TRUE(run.Changed("- driver Windows x64 Vela 9K"));
      EXPECT_FALSE(queued.empty());
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex
