// Printer driver removal on the simulated machine, for each platform family
// the keys depend on. Every case compares the whole machine before and after
// the three calls of a removal: exactly the named drivers and INF files go,
// every other driver, printer, INF file and setting is still there, and the
// plan holds exactly the named registry entries.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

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

constexpr const char kLocal[] = "";  // the call without an environment
constexpr const char kRunning[] = "Windows x64";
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

std::string Inf(const std::string& printerName1, bool win4 = true) {
  std::string text = win4 ? "[Version]\r\nSignature=\"$Windows NT$\"\r\nClass=Printer\r\n" : "[Version]\r\n";
  return text + "[Strings]\r\nPrinterName1=\"" + printerName1 + "\"\r\n";
}

void AddDriver(SimMachine& sim, const std::string& environment, const std::string& name) {
  sim.printers.AddDriver(DriverInfo2{3, name, environment, "vela.dll", "vela.ppd", "velaui.dll"});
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

// Drivers in the three environments, a printer of another maker, a printer
// named like the aliasing utility's PostScript driver, and INF files: OEM
// files that name drivers (two name "Vela 7K"), an OEM file that is not of
// the Windows 4 style, one whose text has the wrong letter case, and a file
// that is no OEM file.
void StageMachine(SimMachine& sim) {
  for (const char* name : {"Vela 7K", "Vela 9K", "Shared 5K", "Plan Only 3K", "Other Laser", "Vela PS (PSCRIPT)",
                           "Alias PS (PSCRIPT)", "Lower ps (pscript)"}) {
    AddDriver(sim, "", name);
  }
  for (const char* name : {"Vela 7K", "Shared 5K", "Plan Only 3K"}) AddDriver(sim, "Windows NT x86", name);
  for (const char* name : {"vela 7k", "Other Laser"}) AddDriver(sim, "Windows 4.0", name);
  AddPrinter(sim, "Lobby", "Other Laser");
  AddPrinter(sim, "Alias PS (PSCRIPT)", "Other Laser");
  sim.files.AddFile(std::string(kInf) + "avela.inf", Inf("Vela 9K"));
  sim.files.AddFile(std::string(kInf) + "oem1.inf", Inf("Vela 7K"));
  sim.files.AddFile(std::string(kInf) + "oem1.pnf", "PNF");
  sim.files.AddFile(std::string(kInf) + "oem2.inf", Inf("Vela 7K Series"));
  sim.files.AddFile(std::string(kInf) + "oem3.inf", Inf("Shared 5K"));
  sim.files.AddFile(std::string(kInf) + "oem4.inf", Inf("Plan Only 3K", false));
  sim.files.AddFile(std::string(kInf) + "oem5.inf", Inf("plan only 3k"));
  sim.files.AddFile(std::string(kInf) + "OEM6.INF", Inf("Plan Only 3K"));
  sim.files.AddFile(std::string(kInf) + "oem7.inf", Inf("Vela PS (PSCRIPT)"));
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

// The registry entries a deleted driver queues on each family.
std::vector<std::string> KeysFor(PlatformFamily family, const Deletion& d) {
  std::vector<std::string> keys;
  if (family == PF_WIN9X) {
    keys.push_back("HKLM,\"System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Drivers\\" + d.driver +
                   "\",\"\",0");
  } else if (family == PF_WINNT) {
    const std::string env = d.environment.empty() ? "Windows NT x86" : d.environment;
    for (int v = 0; v < 4; ++v) {
      keys.push_back("HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\" + env + "\\Drivers\\Version-" +
                     std::to_string(v) + "\\" + d.driver + "\",\"\",0");
    }
  }
  return keys;
}

std::vector<std::string> Texts(const EntryList& list) {
  std::vector<std::string> out;
  for (const FixedText& t : list) out.push_back(t.str());
  return out;
}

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
  std::vector<Deletion> deleted;   // each drops its driver and queues its keys
  std::vector<Deletion> keysOnly;  // deletion failed for another reason: keys queued, driver stays
  std::vector<std::string> infsGone;
  std::vector<const char*> environments = {nullptr, "Windows NT x86", "Windows 4.0"};
};

struct Outcome {
  std::vector<std::string> changes;
  std::vector<std::string> registryKeys;
};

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
  for (const char* environment : c.environments) RemovePrinterDrivers(context, environment);
  EXPECT_TRUE(sim.instruments().OpenHandles().empty()) << "left open: " << sim.instruments().OpenHandles().front();
  EXPECT_EQ(sim.setup.LoadedCount(), 0) << "the setup library is freed";
  EXPECT_EQ(sim.printers.OpenHandleCount(), 0);

  Outcome outcome{testing::DiffDumps(before, sim.Dump()), Texts(database.removalPlan.registryKeys)};
  std::sort(outcome.changes.begin(), outcome.changes.end());
  return outcome;
}

std::vector<std::string> ExpectedChanges(const Case& c, const std::string& before) {
  std::vector<std::string> changes;
  for (const Deletion& d : c.deleted) changes.push_back("- driver " + StoredEnvironment(d.environment) + " " + d.driver);
  for (const std::string& inf : c.infsGone) {
    for (const std::string& line : FileLines(before, inf)) changes.push_back(line);
  }
  std::sort(changes.begin(), changes.end());
  return changes;
}

std::vector<std::string> ExpectedKeys(const Case& c, PlatformFamily family) {
  // Keys come in the order the drivers were met; a failed deletion queues
  // them in its place, so both lists are merged by the order of the calls.
  std::vector<Deletion> all = c.deleted;
  all.insert(all.end(), c.keysOnly.begin(), c.keysOnly.end());
  auto callIndex = [&](const Deletion& d) {
    for (size_t i = 0; i < c.environments.size(); ++i) {
      const std::string env = c.environments[i] ? c.environments[i] : "";
      if (env == d.environment) return i;
    }
    return c.environments.size();
  };
  std::stable_sort(all.begin(), all.end(), [&](const Deletion& a, const Deletion& b) { return callIndex(a) < callIndex(b); });
  std::vector<std::string> keys;
  for (const Deletion& d : all) {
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

// The removed printer's driver in all three environments: oem1.inf goes with
// the local driver; at the second listing of "Vela 7K" the first OEM file
// naming it is oem2.inf. "vela 7k" of Windows 4.0 matches no PrinterName1,
// which is compared with its letter case.
const std::vector<Deletion> kVela7KEverywhere = {
    {kLocal, "Vela 7K"}, {"Windows NT x86", "Vela 7K"}, {"Windows 4.0", "vela 7k"}};

std::vector<Case> Cases() {
  return {
      {"a removed printer's driver goes in every environment, the shared one stays",
       {kOffice, kFront, kBackKept}, {}, 1, nullptr, kVela7KEverywhere, {}, {"oem1.inf", "oem1.pnf", "oem2.inf"}},
      {"the staying printer first in the list changes nothing",
       {kBackKept, kFront, kOffice}, {}, 1, nullptr, kVela7KEverywhere, {}, {"oem1.inf", "oem1.pnf", "oem2.inf"}},
      {"the second and third removed printers cannot free a shared driver",
       {kFront, kMid, kBackKept}, {}, 1, nullptr, {}, {}, {}},
      {"another maker's printer names no candidate",
       {kLobbyForeign}, {}, 1, nullptr, {}, {}, {}},
      {"the plan's driver list overrides the staying printer where the spooler lets it go",
       // The local driver is in use by "Back": refused, so its keys and its
       // INF file stay; the NT x86 copy serves no printer here and goes.
       {kFront, kBackKept}, {"Shared 5K"}, 1, nullptr, {{"Windows NT x86", "Shared 5K"}}, {}, {"oem3.inf"}},
      {"a driver only the plan names goes, with the first OEM file naming it",
       {}, {"Plan Only 3K"}, 1, nullptr, {{kLocal, "Plan Only 3K"}, {"Windows NT x86", "Plan Only 3K"}}, {},
       {"OEM6.INF"}},
      {"a driver named by the plan and a removed printer is handled once per listing",
       {kOffice}, {"vela 7K", "VELA 7K"}, 1, nullptr, kVela7KEverywhere, {}, {"oem1.inf", "oem1.pnf", "oem2.inf"}},
      {"with the aliasing utility staying a PostScript driver goes only when named",
       {{"Alias", "Vela PS (PSCRIPT)", 0, 0}}, {}, 1, nullptr, {{kLocal, "Vela PS (PSCRIPT)"}}, {}, {"oem7.inf"}},
      {"with the aliasing utility staying an unnamed PostScript driver stays", {}, {}, 1, nullptr, {}, {}, {}},
      {"with the aliasing utility going a PostScript driver without its printer goes",
       // "Alias PS (PSCRIPT)" has a printer of its name; "(pscript)" in
       // lower case is no PostScript mark.
       {}, {}, 0, nullptr, {{kLocal, "Vela PS (PSCRIPT)"}}, {}, {"oem7.inf"}},
      {"a removed printer that is still there holds its driver, its keys and its INF file",
       {kOffice}, {}, 1, [](InstrumentedSim& sim) { AddPrinter(sim, "Office", "Vela 7K"); },
       {{"Windows NT x86", "Vela 7K"}, {"Windows 4.0", "vela 7k"}}, {}, {"oem1.inf", "oem1.pnf"}},
      {"a deletion refused for another reason still queues the keys and uninstalls the INF file",
       {kOffice}, {}, 1,
       [](InstrumentedSim& sim) { sim.instruments().Fail(Operation::kDeletePrinterDriver, kErrAccessDenied); },
       {{"Windows NT x86", "Vela 7K"}, {"Windows 4.0", "vela 7k"}}, {{kLocal, "Vela 7K"}},
       {"oem1.inf", "oem1.pnf", "oem2.inf"}},
      {"an environment the spooler does not know does nothing",
       {kOffice}, {"Plan Only 3K"}, 0, nullptr, {}, {}, {}, {"Windows IA64"}},
      {"without the setup library drivers and keys go, INF files stay",
       {kOffice}, {}, 1, [](InstrumentedSim& sim) { sim.setup.SetLibraryMissing(true); }, kVela7KEverywhere, {}, {}},
      {"without the uninstall function drivers and keys go, INF files stay",
       {kOffice}, {}, 1, [](InstrumentedSim& sim) { sim.setup.SetUninstallMissing(true); }, kVela7KEverywhere, {},
       {}},
      {"an OEM file name longer than 19 characters is held whole",
       // "OEM-" sorts before "oem1": the long name is the first match.
       {kOffice}, {}, 1,
       [](InstrumentedSim& sim) { sim.files.AddFile(std::string(kInf) + "OEM-Vela-7K-Series-Driver.inf", Inf("Vela 7K")); },
       kVela7KEverywhere, {}, {"OEM-Vela-7K-Series-Driver.inf", "oem1.inf", "oem1.pnf"}},
      {"a full path longer than its 260 bytes is passed over",
       {kOffice}, {}, 1,
       [](InstrumentedSim& sim) {
         const std::string deep = "C:\\" + std::string(250, 'd');
         sim.files.AddFolder(deep);
         sim.files.SetCurrentDirectory(deep);
       },
       kVela7KEverywhere, {}, {}},
      {"an empty environment is the local one",
       {kOffice}, {}, 1, nullptr, {{kLocal, "Vela 7K"}}, {}, {"oem1.inf", "oem1.pnf"}, {""}},
  };
}

TEST(DriverRemoval, EachCaseChangesExactlyWhatItNames) {
  for (const Family& family : kFamilies) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(std::string(family.name) + ": " + c.name);
      const Outcome outcome = RunCase(c, family);
      EXPECT_EQ(outcome.changes, ExpectedChanges(c, BeforeDump(c)));
      EXPECT_EQ(outcome.registryKeys, ExpectedKeys(c, family.family));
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
       {"HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-0\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-1\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-2\\Plan Only 3K\",\"\",0",
        "HKLM,\"SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\Windows NT x86\\Drivers\\Version-3\\Plan Only 3K\",\"\",0"}},
      {&kFamilies[1], "Windows NT x86",
       {"HKLM,\"System\\CurrentControlSet\\control\\Print\\Environments\\Windows 4.0\\Drivers\\Plan Only 3K\",\"\",0"}},
      {&kFamilies[2], nullptr, {}},
  };
  for (const KeyCase& k : cases) {
    SCOPED_TRACE(k.family->name);
    InstrumentedSim sim;
    sim.system.SetVersion(k.family->platformId, k.family->major, k.family->minor);
    StageMachine(sim);
    CProfileDatabase database(k.family->family, k.family->major);
    database.removalPlan.drivers.Append("Plan Only 3K");
    database.aliasToolStays = 1;
    database.removalPlan.registryKeys.Append("HKLM,\"SOFTWARE\\VANTORIS\",\"\",0");
    CPlatformInfo platform(sim.machine().system);
    DriverRemovalContext context{sim.machine(), platform, database};
    RemovePrinterDrivers(context, k.environment);
    std::vector<std::string> expected = {"HKLM,\"SOFTWARE\\VANTORIS\",\"\",0"};
    expected.insert(expected.end(), k.keys.begin(), k.keys.end());
    EXPECT_EQ(Texts(database.removalPlan.registryKeys), expected) << "appended after what the plan held";
  }
}

TEST(DriverRemoval, TheOemInfSearchTakesTheFirstMatchInListOrder) {
  struct SearchCase {
    const char* what;
    std::function<void(SimMachine&)> arrange;
    const char* driver;
    const char* found;
  } cases[] = {
      {"the first OEM file in list order", nullptr, "Vela 7K", "oem1.inf"},
      {"a longer PrinterName1 contains the name", nullptr, "7K Series", "oem2.inf"},
      {"the OEM prefix in any letter case", nullptr, "Plan Only 3K", "OEM6.INF"},
      {"a file that is no OEM file is never found", nullptr, "Vela 9K", ""},
      {"letter case counts in PrinterName1", nullptr, "vela 7k", ""},
      {"a driver no file names", nullptr, "Unknown 1K", ""},
      {"an empty name names no file", nullptr, "", ""},
      {"without the setup library", [](SimMachine& sim) { sim.setup.SetLibraryMissing(true); }, "Vela 7K", ""},
      {"a PrinterName1 beyond 1023 characters is read cut",
       [](SimMachine& sim) { sim.files.AddFile(std::string(kInf) + "oem0.inf", Inf(std::string(1023, 'x') + "Vela 7K")); },
       "Vela 7K", "oem1.inf"},
      {"a name within the first 1023 characters is found",
       [](SimMachine& sim) { sim.files.AddFile(std::string(kInf) + "oem0.inf", Inf(std::string(1016, 'x') + "Vela 7K")); },
       "Vela 7K", "oem0.inf"},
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

// Every fallible call of the three calls fails in turn, once and from then
// on. Whatever fails, only candidate drivers and their INF files may go,
// the shared driver of the staying printer never does, and no key names it.
TEST(DriverRemoval, FaultLoop) {
  testing::FaultLoop loop;
  loop.arrange = [](SimMachine& sim) {
    StageMachine(sim);
    AddPrinter(sim, "Back", "shared 5k");
  };
  loop.work = [](Machine& machine) {
    CProfileDatabase database;
    for (const Record& r : {kOffice, kFront, kBackKept}) {
      InstalledPrinterInfo info;
      info.printerName = r.printer;
      info.driverName = r.driver;
      info.keepInstalled = r.keepInstalled;
      database.printers.push_back(info);
    }
    database.aliasToolStays = 0;
    CPlatformInfo platform(machine.system);
    DriverRemovalContext context{machine, platform, database};
    RemovePrinterDrivers(context, nullptr);
    RemovePrinterDrivers(context, kEnvironmentNtX86);
    RemovePrinterDrivers(context, kEnvironmentWin40);
    int sharedKeys = 0;
    for (const FixedText& key : database.removalPlan.registryKeys) {
      if (key.view().find("Shared 5K") != std::string_view::npos ||
          key.view().find("shared 5k") != std::string_view::npos) {
        ++sharedKeys;
      }
    }
    return sharedKeys;
  };
  loop.allowedChanges = {"- driver Windows x64 Vela 7K",  "- driver Windows NT x86 Vela 7K",
                         "- driver Windows 4.0 vela 7k",  "- driver Windows x64 Vela PS (PSCRIPT)",
                         // A failed open reads as "no printer of that name".
                         "- driver Windows x64 Alias PS (PSCRIPT)",
                         "- file C:\\windows\\INF\\oem1.", "- file C:\\windows\\INF\\oem2.inf ",
                         "- file C:\\windows\\INF\\oem7.inf "};
  loop.check = [](const testing::FaultRun& run) {
    EXPECT_EQ(run.result, 0) << "a key of the staying printer's driver was queued";
    for (const char* env : {"Windows x64", "Windows NT x86"}) {
      EXPECT_FALSE(run.Changed(std::string("- driver ") + env + " Shared 5K"));
    }
    for (const std::string& change : run.changes) {
      EXPECT_EQ(change.find("oem3.inf"), std::string::npos) << "the staying printer's INF file went: " << change;
    }
    if (!run.FailedOn(Operation::kOpenPrinter, "Alias PS (PSCRIPT)")) {
      EXPECT_FALSE(run.Changed("- driver Windows x64 Alias PS (PSCRIPT)")) << "its printer opens";
    }
    if (!run.Injected()) {
      EXPECT_TRUE(run.Changed("- driver Windows x64 Vela 7K")) << "without faults the removed printer's driver goes";
      EXPECT_TRUE(run.Changed("- driver Windows x64 Vela PS (PSCRIPT)"));
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex
