// The file step on the simulated machine. Each case compares the whole
// machine before and after: exactly the named copies within reach go (in
// the system folders themselves, up to two levels below the spooler's and
// INF folders, up to three below an OEM path), and same-named files one
// level too deep, in dot folders, in unrelated folders and at the drive's
// root stay. The step's rules then hold beside the maker's other products
// and other software: what a driver still installed uses and what is part
// of Windows stays wherever it lies, folders other software shares are
// never searched, and folders that were empty before the run stay; each
// such item is noted with its reason and reaches the report.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cleanup/file_removal.h"
#include "text/text.h"
#include "foundation/deferred_deletion.h"
#include "foundation/left_items.h"
#include "removal/removal_report.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::FaultMode;
using platform::instrumented::Operation;
using platform::sim::SimMachine;
using testing::InstrumentedSim;

const std::string kWindows = "C:\\windows\\";
const std::string kSystem = "C:\\windows\\system32\\";
const std::string kColor = "C:\\windows\\system32\\spool\\drivers\\color\\";
const std::string kDrivers = "C:\\windows\\system32\\spool\\drivers\\x64\\";
const std::string kDriversW40 = "C:\\windows\\system32\\spool\\drivers\\win40\\";
const std::string kProcessors = "C:\\windows\\system32\\spool\\prtprocs\\x64\\";
const std::string kInf = "C:\\windows\\INF\\";
const std::string kOem = "C:\\Program Files\\Vantoris\\7K\\";
const std::string kOldOem = "C:\\Program Files\\Vantoris\\Old\\";
const std::string kCompanion = "C:\\Program Files\\Prunex\\qwininit.exe";

struct Family {
  const char* name;
  uint32_t platformId, major, minor;
};
const Family kNt{"NT", kVerPlatformWin32Nt, 6, 1};
const Family kNt3{"NT 3.51", kVerPlatformWin32Nt, 3, 51};
const Family k98{"98", kVerPlatformWin32Windows, 4, 10};
const Family kWin32s{"Win32s", kVerPlatformWin32s, 3, 10};

// Copies of one driver file everywhere the search might look, and some it
// must not.
void StageMachine(SimMachine& sim) {
  sim.files.AddFile(kSystem + "VTR7K.DLL", "system");
  sim.files.AddFile(kSystem + "sub\\VTR7K.DLL", "below an exact folder");
  sim.files.AddFile(kSystem + "QRESTART.EXE", "restart");
  sim.files.AddFile(kDrivers + "3\\VTR7K.DLL", "level 1");
  sim.files.AddFile(kDrivers + "3\\VTR7KUI.DLL", "neighbour");
  sim.files.AddFile(kDrivers + "3\\a\\VTR7K.DLL", "level 2");
  sim.files.AddFile(kDrivers + "3\\a\\b\\VTR7K.DLL", "level 3");
  sim.files.AddFile(kDrivers + ".cache\\VTR7K.DLL", "dot folder");
  sim.files.AddFile(kInf + "VTR7K.DLL", "inf folder");
  sim.files.AddFile("C:\\Other\\VTR7K.DLL", "unrelated");
  sim.files.AddFile("C:\\VTR7K.DLL", "drive root");
  sim.files.AddFile("C:\\Top\\Mid\\VTR7K.DLL", "two below the root");
  sim.files.AddFolder("C:\\emptydir");
  sim.files.AddFile(kOem + "VTR7K.DLL", "oem");
  sim.files.AddFile(kOem + "x\\y\\z\\VTR7K.DLL", "oem level 3");
  sim.files.AddFile(kOem + "p\\q\\r\\s\\VTR7K.DLL", "oem level 4");
  sim.files.AddFile(kOem + "keep\\notes.txt", "notes");
  sim.files.AddFolder(kOem + "empty");
  sim.files.AddFile(kOldOem + "VTR7K.DLL", "old oem");
  sim.files.AddFile("C:\\Program Files\\Vantoris\\Shared\\VTR7K.DLL", "not an oem path");
  sim.files.AddFile(kWindows + "qreg32s.ini", "[reg]\r\n");
}

// The dump lines of one file, or of one folder given with its backslash.
std::vector<std::string> DumpLinesOf(const std::string& dump, const std::string& path) {
  std::vector<std::string> out;
  size_t pos = 0;
  while (pos < dump.size()) {
    size_t end = dump.find('\n', pos);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(pos, end - pos);
    if (line == "file " + path || line.rfind("file " + path + " ", 0) == 0) out.push_back("- " + line);
    pos = end + 1;
  }
  return out;
}

std::vector<std::string> Sorted(std::vector<std::string> lines) {
  std::sort(lines.begin(), lines.end());
  return lines;
}

struct Case {
  const char* name;
  const Family& family;
  std::vector<const char*> files;
  std::vector<std::string> oemPaths;
  int keptPrinters = 1;
  std::function<void(InstrumentedSim&)> arrange;
  std::vector<std::string> gone;   // files and folders (with their backslash)
  std::vector<std::string> added;  // further dump changes, as they read
  int rebootNeeded = 0;
};

// What goes in every case that names VTR7K.DLL and searches both OEM paths.
const std::vector<std::string> kReached = {
    kSystem + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", kDrivers + "3\\a\\VTR7K.DLL", kInf + "VTR7K.DLL",
    kOem + "VTR7K.DLL", kOem + "x\\y\\z\\VTR7K.DLL", kOem + "x\\y\\z\\", kOem + "x\\y\\", kOem + "x\\",
    kOldOem + "VTR7K.DLL", kOldOem};

std::vector<std::string> Plus(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

std::vector<std::string> Without(std::vector<std::string> a, const std::string& item) {
  a.erase(std::remove(a.begin(), a.end(), item), a.end());
  return a;
}

std::vector<Case> Cases() {
  const std::string held = kDrivers + "3\\a\\VTR7K.DLL";
  auto hold = [held](InstrumentedSim& sim) { sim.files.HoldOpen(held, 0); };
  const std::string wininit = kWindows + "WININIT.INI";
  const std::string wininitBytes = std::string(kWininitHeader) + "NUL=" + held + "\r\n";
  return {
      {"every copy within reach goes, no other", kNt, {"VTR7K.DLL"}, {kOem, kOldOem}, 1, nullptr, kReached, {}, 0},
      {"the text after an equals sign plays no part", kNt, {"vtr7k.dll=2,SYSDIR"}, {kOem, kOldOem}, 1, nullptr,
       kReached, {}, 0},
      {"entries in any letter case are removed once each", kNt, {"VTR7K.DLL", "vtr7k.dll", "VTR7KUI.DLL"},
       {kOem, kOldOem}, 1, nullptr, Plus(kReached, {kDrivers + "3\\VTR7KUI.DLL"}), {}, 0},
      {"NT: a file in use is scheduled with the delayed move and keeps the restart program", kNt, {"VTR7K.DLL"},
       {kOem, kOldOem}, 0, hold, Without(kReached, held), {"+ pending rename " + held + " -> (delete)"}, 1},
      {"NT: with no printer staying and nothing in use the restart program goes", kNt, {"VTR7K.DLL"},
       {kOem, kOldOem}, 0, nullptr, Plus(kReached, {kSystem + "QRESTART.EXE"}), {}, 0},
      {"98: a file in use is added to a new WININIT.INI", k98, {"VTR7K.DLL"}, {kOem, kOldOem}, 0, hold,
       Without(kReached, held),
       {"+ file " + wininit + " A " + std::to_string(wininitBytes.size()) + " bytes", "+ file " + wininit + " | [RENAME]",
        "+ file " + wininit + " | NUL=" + held},
       1},
      {"NT 3.51 without qwininit: nothing is scheduled, the restart is still needed", kNt3, {"VTR7K.DLL"},
       {kOem, kOldOem}, 0, hold, Without(kReached, held), {}, 1},
      {"Win32s: a listed registration file goes and is handed to qwininit, the restart program stays", kWin32s,
       {"VTR7K.DLL", "QREG32S.INI"}, {kOem, kOldOem}, 0,
       [](InstrumentedSim& sim) { sim.files.AddFile(kCompanion, "MZ"); },
       Plus(kReached, {kWindows + "qreg32s.ini"}),
       {"+ file C:\\Program Files\\Prunex\\qwininit.ini A " + std::to_string(std::string("[RENAME]\r\nC:\\windows\\qreg32s.ini=NUL\r\n").size()) + " bytes", "+ file C:\\Program Files\\Prunex\\qwininit.ini | [RENAME]",
        "+ file C:\\Program Files\\Prunex\\qwininit.ini | C:\\windows\\qreg32s.ini=NUL"},
       0},
      {"Win32s with a printer staying: the registration file goes at once, nothing is scheduled", kWin32s,
       {"qreg32s.ini"}, {}, 1, [](InstrumentedSim& sim) { sim.files.AddFile(kCompanion, "MZ"); },
       {kWindows + "qreg32s.ini"}, {}, 0},
      {"an OEM path without its backslash names the folder itself, not its parent", kNt, {"VTR7K.DLL"},
       {kOem.substr(0, kOem.size() - 1)}, 1, nullptr,
       {kSystem + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", kDrivers + "3\\a\\VTR7K.DLL", kInf + "VTR7K.DLL",
        kOem + "VTR7K.DLL", kOem + "x\\y\\z\\VTR7K.DLL", kOem + "x\\y\\z\\", kOem + "x\\y\\", kOem + "x\\"},
       {}, 0},
      {"OEM paths that are empty, no full path, or a drive root are passed over", kNt, {"VTR7K.DLL"},
       {"", "C:\\", "C:", "\\", "C:\\Program Files\\..\\"}, 1, nullptr,
       {kSystem + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", kDrivers + "3\\a\\VTR7K.DLL", kInf + "VTR7K.DLL"}, {}, 0},
      {"a text with a folder part: its name in the system folders, nothing below the OEM paths", kNt,
       {"sub\\VTR7K.DLL"}, {kOem, kOldOem}, 1, nullptr,
       // The OEM search compares whole names, and removes no folder it did
       // not empty.
       {kSystem + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", kDrivers + "3\\a\\VTR7K.DLL", kInf + "VTR7K.DLL"},
       {}, 0},
      {"texts that name a folder delete and schedule nothing", kNt, {"spool\\", "..", ".", "=VTR7K.DLL"}, {}, 1,
       nullptr, {}, {}, 0},
      // Full-width letters fold too: the platform finds the file under a
      // name that no folder listing shows as such.
      {"a full-width name in another letter case is still found in the system folders", kNt,
       {"\xA3\xF6\xA3\xF4\xA3\xF2.DLL"}, {}, 1,
       [](InstrumentedSim& sim) { sim.files.AddFile(kSystem + "\xA3\xD6\xA3\xD4\xA3\xD2.DLL", "full width"); },
       {kSystem + "\xA3\xD6\xA3\xD4\xA3\xD2.DLL"}, {}, 0},
      {"a path longer than 259 characters is passed over", kNt, {"VTR7K.DLL"}, {}, 1,
       [](InstrumentedSim& sim) { sim.files.AddFile(kDrivers + "3\\" + std::string(215, 'd') + "\\VTR7K.DLL", "deep"); },
       {kSystem + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", kDrivers + "3\\a\\VTR7K.DLL", kInf + "VTR7K.DLL"}, {}, 0},
  };
}

struct Outcome {
  std::vector<std::string> changes;
  std::vector<std::string> expected;
  int rebootNeeded = 0;
};

Outcome RunCase(const Case& c) {
  InstrumentedSim sim;
  sim.system.SetVersion(c.family.platformId, c.family.major, c.family.minor);
  StageMachine(sim);
  if (c.arrange) c.arrange(sim);
  CPlatformInfo platform(sim.machine().system);
  FileSearchFolders folders;
  FillFileSearchFolders(sim.machine(), platform, folders);
  CProfileDatabase database(platform.GetPlatformFamily(), c.family.major);
  for (const char* f : c.files) database.removalPlan.files.Append(f);
  for (const std::string& p : c.oemPaths) database.removalPlan.oemPaths.Append(p.c_str());
  database.keptPrinterCount = c.keptPrinters;

  const std::string before = sim.Dump();
  FileRemovalContext context{sim.machine(), platform, database, folders};
  RemoveFiles(context);
  Outcome outcome;
  outcome.changes = Sorted(testing::DiffDumps(before, sim.Dump()));
  for (const std::string& path : c.gone) {
    const std::vector<std::string> lines = DumpLinesOf(before, path);
    EXPECT_FALSE(lines.empty()) << "the case names what was never staged: " << path;
    outcome.expected.insert(outcome.expected.end(), lines.begin(), lines.end());
  }
  outcome.expected.insert(outcome.expected.end(), c.added.begin(), c.added.end());
  outcome.expected = Sorted(outcome.expected);
  outcome.rebootNeeded = database.rebootNeeded;
  return outcome;
}

TEST(FileRemoval, EachCaseChangesExactlyWhatItNames) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.family.name) + ": " + c.name);
    const Outcome outcome = RunCase(c);
    EXPECT_EQ(outcome.changes, outcome.expected);
    EXPECT_EQ(outcome.rebootNeeded, c.rebootNeeded);
  }
}

// A file in use is gone after the simulated restart where the platform
// carries the list out, and every other file is as it was.
TEST(FileRemoval, AScheduledFileIsGoneAfterTheRestart) {
  const std::string held = kDrivers + "3\\a\\VTR7K.DLL";
  for (const Family* family : {&kNt, &k98}) {
    SCOPED_TRACE(family->name);
    InstrumentedSim sim;
    sim.system.SetVersion(family->platformId, family->major, family->minor);
    StageMachine(sim);
    sim.files.HoldOpen(held, 0);
    CPlatformInfo platform(sim.machine().system);
    FileSearchFolders folders;
    FillFileSearchFolders(sim.machine(), platform, folders);
    CProfileDatabase database(platform.GetPlatformFamily(), family->major);
    database.removalPlan.files.Append("VTR7K.DLL");
    database.keptPrinterCount = 1;
    FileRemovalContext context{sim.machine(), platform, database, folders};
    const std::string before = sim.Dump();
    RemoveFiles(context);
    EXPECT_TRUE(sim.files.Exists(held)) << "in use until the restart";
    sim.Restart();
    std::vector<std::string> changes = testing::DiffDumps(before, sim.Dump());
    // Only the Windows folder's list itself may remain, kept by the restart.
    changes.erase(std::remove_if(changes.begin(), changes.end(),
                                 [](const std::string& l) { return l.rfind("+ file C:\\windows\\WININIT.BAK", 0) == 0; }),
                  changes.end());
    std::vector<std::string> expected;
    for (const std::string& path : {kSystem + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", held, kInf + "VTR7K.DLL"}) {
      for (const std::string& line : DumpLinesOf(before, path)) expected.push_back(line);
    }
    EXPECT_EQ(Sorted(changes), Sorted(expected));
    EXPECT_EQ(database.rebootNeeded, 1);
  }
}

TEST(FileRemoval, SearchFoldersComeFromTheFolderCodesOfTheFamily) {
  struct FolderCase {
    const char* name;
    const Family& family;
    std::function<void(InstrumentedSim&)> arrange;
    std::vector<std::string> exact;
    std::vector<std::string> search;
  } cases[] = {
      {"NT: the Windows 4.0 driver folder joins, the processor folder only once", kNt, nullptr,
       {kWindows, kSystem, kColor}, {kInf, kDriversW40, kDrivers, kProcessors}},
      {"98: no Windows 4.0 folders", k98, nullptr, {kWindows, kSystem, kColor}, {kInf, kDrivers, kProcessors}},
      {"a failed lookup is left out, not kept as an empty folder", kNt,
       [](InstrumentedSim& sim) {
         sim.instruments().Fail(Operation::kGetSystemDirectory, kErrAccessDenied, 1, 0);
         sim.instruments().Fail(Operation::kGetPrintProcessorDirectory, kErrAccessDenied, 1, 0);
       },
       {kWindows, kColor}, {kInf, kDriversW40, kDrivers}},
  };
  for (const FolderCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstrumentedSim sim;
    sim.system.SetVersion(c.family.platformId, c.family.major, c.family.minor);
    if (c.arrange) c.arrange(sim);
    CPlatformInfo platform(sim.machine().system);
    FileSearchFolders folders;
    folders.exactFolders.Append("C:\\stale\\");
    FillFileSearchFolders(sim.machine(), platform, folders);
    std::vector<std::string> exact, search;
    for (const FixedText& f : folders.exactFolders) exact.push_back(f.str());
    for (const FixedText& f : folders.searchFolders) search.push_back(f.str());
    EXPECT_EQ(exact, c.exact);
    EXPECT_EQ(search, c.search);
  }
}

// Lists built elsewhere may still hold an empty folder: it must not turn
// into the current folder, nor into the current drive's root.
TEST(FileRemoval, EmptyFolderTextsInTheListsAreNeverTheCurrentFolder) {
  InstrumentedSim sim;
  StageMachine(sim);
  ASSERT_EQ(sim.files.SetCurrentDirectory("C:\\Other"), kErrSuccess);
  CPlatformInfo platform(sim.machine().system);
  FileSearchFolders folders;
  folders.exactFolders.Append("");
  folders.searchFolders.Append("");
  CProfileDatabase database;
  database.removalPlan.files.Append("VTR7K.DLL");
  database.keptPrinterCount = 1;
  FileRemovalContext context{sim.machine(), platform, database, folders};
  const std::string before = sim.Dump();
  RemoveFiles(context);
  EXPECT_EQ(testing::DiffDumps(before, sim.Dump()), std::vector<std::string>{});
  EXPECT_EQ(database.rebootNeeded, 0);
}

TEST(FileRemoval, FindAndDeleteFileReachesAsDeepAsItIsTold) {
  struct DepthCase {
    int depth;
    std::vector<std::string> gone;
  } cases[] = {
      {0, {kDrivers + "VTR7K.DLL"}},
      {1, {kDrivers + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL"}},
      {2, {kDrivers + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", kDrivers + "3\\a\\VTR7K.DLL"}},
      {3, {kDrivers + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", kDrivers + "3\\a\\VTR7K.DLL", kDrivers + "3\\a\\b\\VTR7K.DLL"}},
  };
  for (const DepthCase& c : cases) {
    SCOPED_TRACE(c.depth);
    InstrumentedSim sim;
    StageMachine(sim);
    sim.files.AddFile(kDrivers + "VTR7K.DLL", "level 0");
    sim.files.HoldOpen(kDrivers + "3\\VTR7KUI.DLL", 0);
    CPlatformInfo platform(sim.machine().system);
    CProfileDatabase database;
    FileSearchFolders folders;
    FileRemovalContext context{sim.machine(), platform, database, folders};
    const std::string before = sim.Dump();
    // The folder without its backslash: one is added.
    const std::string folder = kDrivers.substr(0, kDrivers.size() - 1);
    EXPECT_FALSE(FindAndDeleteFile(context, folder.c_str(), "vtr7k.dll", c.depth, false));
    std::vector<std::string> expected;
    for (const std::string& path : c.gone) {
      for (const std::string& line : DumpLinesOf(before, path)) expected.push_back(line);
    }
    EXPECT_EQ(Sorted(testing::DiffDumps(before, sim.Dump())), Sorted(expected));
  }
  InstrumentedSim sim;
  StageMachine(sim);
  sim.files.HoldOpen(kDrivers + "3\\a\\VTR7K.DLL", 0);
  CPlatformInfo platform(sim.machine().system);
  CProfileDatabase database;
  FileSearchFolders folders;
  FileRemovalContext context{sim.machine(), platform, database, folders};
  EXPECT_TRUE(FindAndDeleteFile(context, kDrivers.c_str(), "VTR7K.DLL", 2, false))
      << "a file scheduled two levels down is reported";
  EXPECT_FALSE(FindAndDeleteFile(context, "C:\\Missing\\", "VTR7K.DLL", 2, false));
}

TEST(FileRemoval, IsFolderEmpty) {
  struct EmptyCase {
    const char* path;
    bool empty;
  } cases[] = {
      {"C:\\", false},          {"C:", false},          {"", false},
      {"C:\\emptydir", true},   {"C:\\emptydir\\", true}, {"C:\\Missing\\Folder", true},
      {"C:\\Other", false},     {"C:\\Top", false},
  };
  InstrumentedSim sim;
  StageMachine(sim);
  const std::string before = sim.Dump();
  for (const EmptyCase& c : cases) EXPECT_EQ(IsFolderEmpty(sim.machine(), c.path), c.empty) << c.path;
  EXPECT_EQ(sim.Dump(), before);
}

// Every fallible call of the step fails in turn, once and from then on.
// Only reachable copies, the restart program and the matching INF files may
// go, and only failed deletions may be scheduled; a restart is needed
// exactly when a deletion of a named file failed, and then the restart
// program stays. Whatever fails, a copy a driver still installed uses,
// Windows' own file, and everything below a shared folder named as an OEM
// path stay.
TEST(FileRemoval, FaultLoop) {
  const std::string staying = kDrivers + "3\\a\\VTR7K.DLL";
  const std::vector<std::string> reachable = {kSystem + "VTR7K.DLL", kDrivers + "3\\VTR7K.DLL", kInf + "VTR7K.DLL",
                                              kOem + "VTR7K.DLL", kOem + "x\\y\\z\\VTR7K.DLL"};
  testing::FaultLoop loop;
  loop.arrange = [](SimMachine& sim) {
    StageMachine(sim);
    sim.files.AddFile(kInf + "oem3.inf", "[Version]\r\nCorvane 7K\r\n");
    sim.files.AddFile(kInf + "oem3.PNF", "PNF");
    sim.files.AddFile(kInf + "oem4.inf", "[Version]\r\nOther\r\n");
    sim.files.AddFile(kSystem + "UNIDRV.DLL", "Windows");
  };
  loop.work = [staying](Machine& machine) {
    CPlatformInfo platform(machine.system);
    FileSearchFolders folders;
    FillFileSearchFolders(machine, platform, folders);
    CProfileDatabase database;
    database.removalPlan.files.Append("VTR7K.DLL");
    database.removalPlan.files.Append("UNIDRV.DLL");
    database.removalPlan.oemPaths.Append(kOem.c_str());
    database.removalPlan.oemPaths.Append("C:\\Program Files\\");
    database.driverFilesThatStay.Leave("files", staying, leave_reason::kDriverStillInstalled);
    database.keptPrinterCount = 0;
    database.removeOemInf = 1;
    database.oemInfMatchLineNumber = 2;
    database.oemInfMatchLineString = "Corvane";
    database.driversStillInstalledKnown = true;  // as the driver step leaves it: no driver installed
    FileRemovalContext context{machine, platform, database, folders};
    RemoveFiles(context);
    return database.rebootNeeded;
  };
  for (const std::string& path : reachable) {
    loop.allowedChanges.push_back("- file " + path + " ");
    loop.allowedChanges.push_back("+ pending rename " + path + " -> (delete)");
  }
  for (const std::string& folder : {kOem + "x\\y\\z\\", kOem + "x\\y\\", kOem + "x\\"}) {
    loop.allowedChanges.push_back("- file " + folder);
  }
  for (const std::string& path : {kSystem + "QRESTART.EXE", kInf + "oem3.inf", kInf + "oem3.PNF"}) {
    loop.allowedChanges.push_back("- file " + path + " ");
  }
  // A deletion refused with error 5 is scheduled whether or not the file is
  // there.
  for (const std::string& folder : {kWindows, kSystem, kColor}) {
    for (const char* name : {"VTR7K.DLL", "QRESTART.EXE"}) {
      loop.allowedChanges.push_back("+ pending rename " + folder + name + " -> (delete)");
    }
  }
  // Without the version record or the colour library the colour folder is
  // the system folder's "Color", made when missing.
  loop.allowedChanges.push_back("+ file " + kSystem + "Color\\");
  loop.check = [&](const testing::FaultRun& run) {
    const bool namedDeletionFailed =
        run.FailedOn(Operation::kDeleteFile, "VTR7K.DLL") || run.FailedOn(Operation::kDeleteFile, "QRESTART.EXE");
    EXPECT_EQ(run.result, namedDeletionFailed ? 1 : 0);
    if (run.FailedOn(Operation::kDeleteFile, "VTR7K.DLL")) {
      EXPECT_FALSE(run.Changed("- file " + kSystem + "QRESTART.EXE A 7 bytes")) << "the restart program stays";
    }
    for (const auto& call : run.instruments->Injected()) {
      if (call.operation != Operation::kDeleteFile || call.subject.find("VTR7K.DLL") == std::string::npos) continue;
      EXPECT_TRUE(run.Changed("+ pending rename " + call.subject + " -> (delete)") || run.Failed(Operation::kMoveFileEx))
          << call.subject << " was refused and must be scheduled";
    }
    if (!run.Injected()) {
      for (const std::string& path : reachable) {
        EXPECT_FALSE(run.sim->files.Exists(path)) << path;
      }
      EXPECT_TRUE(run.sim->files.Exists(staying));
      EXPECT_FALSE(run.sim->files.Exists(kInf + "oem3.inf"));
      EXPECT_FALSE(run.sim->files.Exists(kSystem + "QRESTART.EXE"));
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

// ---- The rules that keep the step to the family's own files ----

const std::string kMaker = "C:\\Program Files\\Vantoris\\";
const std::string kFamily = kMaker + "7K";   // the family's folder, as its installer registers it
const std::string kSibling = kMaker + "9K";  // the same maker's other product
const std::string kDrivers3 = kDrivers + "3\\";
const std::string kSpool = "C:\\windows\\system32\\spool\\";
const std::string kCurrentVersion = "HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const std::string kProfileList = "HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

// The family's copies of VTR7K.DLL, the same name in the maker's other
// products and in other software's folders (one to three levels into each
// shared folder, where a search from it would reach them), Windows' own
// UNIDRV.DLL, and where Windows records its folders.
void StageNeighbours(SimMachine& sim) {
  sim.files.AddFile(kSystem + "VTR7K.DLL", "family, system");
  sim.files.AddFile(kDrivers3 + "VTR7K.DLL", "family, driver");
  sim.files.AddFile(kFamily + "\\VTR7K.DLL", "family, own folder");
  sim.files.AddFile(kFamily + "\\bin\\x64\\VTR7K.DLL", "family, two down");
  sim.files.AddFile(kFamily + "\\docs\\readme.txt", "not named");
  sim.files.AddFolder(kFamily + "\\empty");
  sim.files.AddFile(kSibling + "\\VTR7K.DLL", "sibling");
  sim.files.AddFile(kSibling + "\\bin\\VTR7K.DLL", "sibling, one down");
  sim.files.AddFolder(kSibling + "\\empty");
  sim.files.AddFile(kMaker + "Common\\VTR7K.DLL", "maker's common");
  for (const char* path :
       {"C:\\Other\\VTR7K.DLL", "C:\\Program Files\\Vantorix\\7K\\VTR7K.DLL", "C:\\Program Files\\Other\\VTR7K.DLL",
        "C:\\Program Files (x86)\\Other\\VTR7K.DLL", "C:\\Program Files\\Common Files\\Other\\VTR7K.DLL",
        "C:\\ProgramData\\Other\\VTR7K.DLL", "C:\\users\\admin\\VTR7K.DLL",
        "C:\\users\\admin\\AppData\\Local\\Other\\VTR7K.DLL", "C:\\users\\bob\\Tools\\VTR7K.DLL",
        "C:\\windows\\Other\\VTR7K.DLL", "C:\\windows\\system32\\Other\\VTR7K.DLL", "C:\\windows\\syswow64\\VTR7K.DLL",
        "C:\\windows\\system32\\spool\\PRINTERS\\VTR7K.DLL",
        "C:\\windows\\system32\\spool\\drivers\\w32x86\\3\\sub\\VTR7K.DLL",
        "C:\\windows\\system32\\spool\\drivers\\x64\\3\\sub\\deep\\VTR7K.DLL"}) {
    sim.files.AddFile(path, "another program's");
  }
  for (const std::string& folder : {kSystem, kDrivers3, kFamily + "\\docs\\"}) {
    sim.files.AddFile(folder + "UNIDRV.DLL", "Windows");
  }
  sim.registry.SetString(kCurrentVersion, "ProgramFilesDir", "C:\\Program Files");
  sim.registry.SetString(kCurrentVersion, "ProgramFilesDir (x86)", "C:\\Program Files (x86)");
  sim.registry.SetString(kProfileList, "ProfilesDirectory", "%SystemDrive%\\users");
  sim.registry.SetString(kProfileList + "\\S-1-5-21-1001", "ProfileImagePath", "%SystemDrive%\\users\\bob");
  sim.registry.SetString("HKLM\\SYSTEM\\CurrentControlSet\\Control\\Print\\Printers", "DefaultSpoolDirectory",
                         "C:\\windows\\system32\\spool\\PRINTERS");
}

struct RuleCase {
  std::string name;
  std::vector<std::string> oemPaths;
  std::vector<std::string> gone;   // files and folders (with their backslash)
  std::vector<std::string> notes;  // "list|item|reason"
  std::vector<std::string> files = {"VTR7K.DLL"};
  std::vector<std::string> staying = {};  // driverFilesThatStay, all with one reason
  std::function<void(InstrumentedSim&)> arrange = nullptr;  // before the search folders are filled
  std::function<void(InstrumentedSim&)> atStep = nullptr;   // after
  const Family* family = &kNt;
  bool direct = false;  // RemoveNamedFile with the first file, not the whole step
};

std::string Note(const std::string& list, const std::string& item, const char* reason) {
  return list + "|" + item + "|" + reason;
}

std::vector<std::string> Folded(std::vector<std::string> texts) {
  for (std::string& t : texts) t = FoldedKey(t);
  return Sorted(texts);
}

const std::vector<std::string> kFamilyBase = {kSystem + "VTR7K.DLL", kDrivers3 + "VTR7K.DLL"};
const std::vector<std::string> kFamilyFolder = {kFamily + "\\VTR7K.DLL", kFamily + "\\bin\\x64\\VTR7K.DLL",
                                                kFamily + "\\bin\\x64\\", kFamily + "\\bin\\"};
const std::string kEmptyNote = Note("files", kFamily + "\\empty", leave_reason::kEmptyBeforeTheRun);
const std::string kStays = leave_reason::kDriverStillInstalled;

std::vector<RuleCase> RuleCases() {
  const std::vector<std::string> family = Plus(kFamilyBase, kFamilyFolder);
  std::vector<RuleCase> cases = {
      {"the family's folder itself is searched, not the maker's folder above it", {kFamily}, family, {kEmptyNote}},
      {"a backslash at the end names the same folder", {kFamily + "\\"}, family, {kEmptyNote}},
      {"so do other spellings of it", {"c:/program files/VANTORIS/7k/.", kSibling + "\\..\\7K", kFamily + ". "},
       family, {Note("files", "c:\\program files\\VANTORIS\\7k\\empty", leave_reason::kEmptyBeforeTheRun)}},
      {"an OEM folder this run empties goes too", {kFamily + "\\bin"},
       Plus(kFamilyBase, {kFamily + "\\bin\\x64\\VTR7K.DLL", kFamily + "\\bin\\x64\\", kFamily + "\\bin\\"}), {}},
      {"an OEM folder empty before the run stays", {kFamily + "\\empty"}, kFamilyBase, {kEmptyNote}},
      {"a shared folder beside the family's: only the family's is searched", {"C:\\Program Files", kFamily}, family,
       {kEmptyNote, Note("oemPaths", "C:\\Program Files", leave_reason::kSharedFolder)}},
      {"Win32s has no shell folders: the registry names the program files folder", {"C:\\Program Files\\"},
       kFamilyBase, {Note("oemPaths", "C:\\Program Files\\", leave_reason::kSharedFolder)}, {"VTR7K.DLL"}, {},
       nullptr, nullptr, &kWin32s},
      {"a shell folder that cannot be found: the registry names it", {"C:\\Program Files (x86)"}, kFamilyBase,
       {Note("oemPaths", "C:\\Program Files (x86)", leave_reason::kSharedFolder)}, {"VTR7K.DLL"}, {},
       [](InstrumentedSim& sim) {
         sim.shell.SetFolder(42, "");
         sim.shell.SetFolder(44, "");
       }},
      {"the spooler stopped: its folders as it gave them at the start",
       {kSpool + "drivers\\w32x86", kDrivers3, kSpool + "prtprocs"}, kFamilyBase,
       {Note("oemPaths", kSpool + "drivers\\w32x86", leave_reason::kSharedFolder),
        Note("oemPaths", kDrivers3, leave_reason::kSharedFolder),
        Note("oemPaths", kSpool + "prtprocs", leave_reason::kSharedFolder)},
       {"VTR7K.DLL"}, {}, nullptr,
       [](InstrumentedSim& sim) {
         sim.instruments().Fail(Operation::kGetPrinterDriverDirectory, kErrRpcServerUnavailable, 1, 0);
         sim.instruments().Fail(Operation::kGetPrintProcessorDirectory, kErrRpcServerUnavailable, 1, 0);
       }},

      // What a driver still installed uses.
      {"a file a driver still installed uses stays, the other copies go", {kFamily},
       Plus({kSystem + "VTR7K.DLL"}, kFamilyFolder),
       {kEmptyNote, Note("files", kDrivers3 + "VTR7K.DLL", kStays.c_str())}, {"VTR7K.DLL"},
       {"C:\\Windows\\System32\\spool\\DRIVERS\\x64\\3\\vtr7k.dll"}},
      {"the spooler's path is compared resolved", {}, {kSystem + "VTR7K.DLL"},
       {Note("files", kDrivers3 + "VTR7K.DLL", kStays.c_str())}, {"vtr7k.dll=3,PRINTDRIVERDIR"},
       {"c:/windows/system32/spool/drivers/w32x86/../x64/3/VTR7K.DLL. "}},
      {"a file in the family's folder that a driver uses keeps the folders it lies in", {kFamily},
       Plus(kFamilyBase, {kFamily + "\\VTR7K.DLL"}),
       {kEmptyNote, Note("files", kFamily + "\\bin\\x64\\VTR7K.DLL", kStays.c_str())}, {"VTR7K.DLL"},
       {kFamily + "\\bin\\x64\\VTR7K.DLL"}},
      {"a name without a folder keeps every copy, and the entry says why", {kFamily}, {},
       {kEmptyNote, Note("files", kSystem + "VTR7K.DLL", kStays.c_str()),
        Note("files", kDrivers3 + "VTR7K.DLL", kStays.c_str()), Note("files", kFamily + "\\VTR7K.DLL", kStays.c_str()),
        Note("files", kFamily + "\\bin\\x64\\VTR7K.DLL", kStays.c_str()), Note("files", "VTR7K.DLL", kStays.c_str())},
       {"VTR7K.DLL"}, {"VTR7K.DLL"}},
      {"a file of Windows' printing system stays wherever a script names it", {kFamily}, family,
       {kEmptyNote, Note("files", "unidrv.dll=3,PRINTDRIVERDIR", leave_reason::kPartOfWindows)},
       {"VTR7K.DLL", "unidrv.dll=3,PRINTDRIVERDIR"}},
      {"... and wherever the step is asked for it by name", {kFamily}, {},
       {Note("files", kSystem + "UNIDRV.DLL", leave_reason::kPartOfWindows),
        Note("files", kDrivers3 + "UNIDRV.DLL", leave_reason::kPartOfWindows),
        Note("files", kFamily + "\\docs\\UNIDRV.DLL", leave_reason::kPartOfWindows), kEmptyNote},
       {"UNIDRV.DLL"}, {}, nullptr, nullptr, &kNt, true},
  };

  // Folders other software shares, and folders that hold one: a search from
  // any of them would reach a copy staged inside.
  for (const std::string& shared :
       {std::string("C:\\Program Files"), std::string("c:\\program files\\"), std::string("C:\\Program Files (x86)"),
        std::string("C:\\Program Files\\Common Files"), std::string("C:\\ProgramData"), std::string("C:\\users"),
        std::string("C:\\users\\admin"), std::string("C:\\users\\admin\\AppData"), std::string("C:\\users\\bob"),
        std::string("C:\\windows"), std::string("C:\\windows\\system32"), std::string("C:\\windows\\syswow64"),
        kSpool, kSpool + "drivers", kDrivers, kDrivers3, kSpool + "drivers\\w32x86\\3", kSpool + "PRINTERS",
        std::string("C:\\"), std::string("C:\\Other\\.."), std::string("\\\\server\\share")}) {
    cases.push_back({"a shared folder: " + shared, {shared}, kFamilyBase,
                     {Note("oemPaths", shared, leave_reason::kSharedFolder)}});
  }
  // Texts that are no full path would be searched from wherever the program
  // stands: here, another maker's folder.
  for (const std::string& relative : {std::string("7K"), std::string("C:7K"), std::string("\\Program Files\\Vantorix\\7K"),
                                      std::string("\\\\?\\C:\\Program Files\\Vantorix\\7K"),
                                      std::string("%ProgramFiles%\\Vantorix\\7K")}) {
    cases.push_back({"no full path: " + relative, {relative}, kFamilyBase,
                     {Note("oemPaths", relative, leave_reason::kNotAFullPath)}, {"VTR7K.DLL"}, {},
                     [](InstrumentedSim& sim) {
                       ASSERT_EQ(sim.files.SetCurrentDirectory("C:\\Program Files\\Vantorix"), kErrSuccess);
                     }});
  }
  return cases;
}

TEST(FileStepRules, OnlyTheFamilysCopiesAndTheFoldersThisRunEmptiedGo) {
  for (const RuleCase& c : RuleCases()) {
    SCOPED_TRACE(c.name);
    InstrumentedSim sim;
    sim.system.SetVersion(c.family->platformId, c.family->major, c.family->minor);
    StageNeighbours(sim);
    if (c.arrange) c.arrange(sim);
    CPlatformInfo platform(sim.machine().system);
    FileSearchFolders folders;
    FillFileSearchFolders(sim.machine(), platform, folders);
    if (c.atStep) c.atStep(sim);
    CProfileDatabase database(platform.GetPlatformFamily(), c.family->major);
    for (const std::string& f : c.files) database.removalPlan.files.Append(f.c_str());
    for (const std::string& p : c.oemPaths) database.removalPlan.oemPaths.Append(p.c_str());
    for (const std::string& s : c.staying) database.driverFilesThatStay.Leave("files", s, kStays);
    database.keptPrinterCount = 1;

    const std::string before = sim.Dump();
    sim.instruments().ClearLog();
    FileRemovalContext context{sim.machine(), platform, database, folders};
    if (c.direct) {
      RemoveNamedFile(context, c.files[0].c_str());
    } else {
      RemoveFiles(context);
    }

    std::vector<std::string> expected;
    for (const std::string& path : c.gone) {
      const std::vector<std::string> lines = DumpLinesOf(before, path);
      EXPECT_FALSE(lines.empty()) << "the case names what was never staged: " << path;
      expected.insert(expected.end(), lines.begin(), lines.end());
    }
    EXPECT_EQ(Sorted(testing::DiffDumps(before, sim.Dump())), Sorted(expected));

    std::vector<std::string> notes;
    for (const LeftItem& item : database.leftByRule.items()) notes.push_back(Note(item.list, item.item, item.reason.c_str()));
    EXPECT_EQ(Folded(notes), Folded(c.notes));
    // Each note reaches the report's "left" list with its reason.
    std::vector<std::string> reported;
    for (const LeftEntry& left :
         ReportLeftEntries(database.removalPlan, sim.instruments().Log(), sim.machine(), database.leftByRule)) {
      reported.push_back(FoldedKey(Note(left.list, left.entry, left.reason.c_str())));
    }
    for (const std::string& note : Folded(c.notes)) {
      EXPECT_NE(std::find(reported.begin(), reported.end(), note), reported.end()) << note;
    }
    EXPECT_EQ(database.rebootNeeded, 0);
  }
}

TEST(FileStepRules, FullPathsResolveAsThePlatformResolvesThem) {
  struct PathCase {
    const char* text;
    const char* resolved;  // empty: no plain full path
  } cases[] = {
      {"C:\\Program Files\\Vantoris\\7K", "C:\\Program Files\\Vantoris\\7K"},
      {"C:\\Program Files\\Vantoris\\7K\\", "C:\\Program Files\\Vantoris\\7K"},
      {"c:/program files//vantoris/./7k/", "c:\\program files\\vantoris\\7k"},
      {"C:\\Program Files\\Vantoris\\9K\\..\\7K", "C:\\Program Files\\Vantoris\\7K"},
      {"C:\\Program Files.\\Vantoris \\7K. .", "C:\\Program Files\\Vantoris\\7K"},
      {"C:\\..\\..\\Other", "C:\\Other"},
      {"C:\\", "C:\\"},
      {"C:\\Other\\..", "C:\\"},
      {"\\\\server\\share\\Vantoris\\..\\..", "\\\\server\\share"},
      {"\\\\server\\share", "\\\\server\\share"},
      {"C:", ""},
      {"C:Vantoris", ""},
      {"\\Vantoris", ""},
      {"Vantoris\\7K", ""},
      {"\\\\server", ""},
      {"\\\\server\\", ""},
      {"\\\\server\\..\\Vantoris", ""},
      {"\\\\.\\C:\\Vantoris", ""},
      {"\\\\?\\C:\\Vantoris", ""},
      {"", ""},
  };
  for (const PathCase& c : cases) EXPECT_EQ(ResolvedFullPath(c.text), c.resolved) << c.text;
}

}  // namespace
}  // namespace prunex
