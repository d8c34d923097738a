// Shortcuts and program groups. Every case compares the whole machine
// before and after: exactly the named shortcuts and group folders go;
// look-alikes in other folders, the other user's group and groups that
// still hold files stay. On Win32s the Program Manager's groups change
// instead, and only by the commands it accepted.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

#include "cleanup/shortcut_removal.h"
#include "tests/cleanup/cleanup_run.h"

namespace prunex::cleanup_tests {
namespace {

using platform::instrumented::Operation;
using testing::DiffDumps;

const std::string kUserPrograms = "C:\\users\\admin\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs";
const std::string kCommonPrograms = "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs";
const std::string kUserStartup = kUserPrograms + "\\Startup";
const std::string kCommonStartup = kCommonPrograms + "\\Startup";
// The alternate start-up folders have no folder on current systems; these
// tests give them one so that every row of the table is seen.
const std::string kAltStartup = "C:\\users\\admin\\AltStartup";
const std::string kCommonAltStartup = "C:\\ProgramData\\AltStartup";

void GiveAlternateStartupFolders(sim::SimMachine& sim) {
  sim.shell.SetFolder(29, kAltStartup);
  sim.shell.SetFolder(30, kCommonAltStartup);
}

// "- line" for every dump line of these files or folders (a folder's line
// ends in a backslash; a file's lines go on with its size or contents).
std::vector<std::string> GoneFiles(const std::string& dump, const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  size_t start = 0;
  while (start < dump.size()) {
    size_t end = dump.find('\n', start);
    if (end == std::string::npos) end = dump.size();
    const std::string line = dump.substr(start, end - start);
    start = end + 1;
    for (const std::string& path : paths) {
      const std::string head = "file " + path;
      if (line.rfind(head, 0) != 0) continue;
      static const std::regex kRest(R"(\\|( [RHSA]+)? \d+ bytes.*| \| .*)");
      if (std::regex_match(line.substr(head.size()), kRest)) out.push_back("- " + line);
    }
  }
  return Sorted(out);
}

std::vector<std::string> DeleteAttempts(const instrumented::Instruments& instruments) {
  std::vector<std::string> out;
  for (const instrumented::CallRecord& r : instruments.Log()) {
    if (r.operation == Operation::kDeleteFile) out.push_back(r.subject);
  }
  return out;
}

void Plan(CleanupRun& run, const std::vector<std::string>& entries) {
  for (const std::string& e : entries) run.database.removalPlan.shortcuts.Append(e.c_str());
}

void RunStep(CleanupRun& run) {
  CleanupContext context = run.Context();
  RemoveShortcuts(context);
}

TEST(ShortcutRemoval, EachLocationTriesTheOwnExtensionThenLnkThenPif) {
  struct Case {
    const char* entry;
    std::vector<std::string> namesTried;  // per location, in order
  };
  const Case cases[] = {
      {"Vela,Vela Monitor", {"Vela Monitor", "Vela Monitor.LNK", "Vela Monitor.PIF"}},
      {"Vela,Readme.txt", {"Readme.txt", "Readme.LNK", "Readme.PIF"}},
      {"\"Vela\",\"Vela Monitor.lnk\"", {"Vela Monitor.lnk", "Vela Monitor.LNK", "Vela Monitor.PIF"}},
      {"Vela,vela.tool.exe,", {"vela.tool.exe", "vela.tool.LNK", "vela.tool.PIF"}},
      {"Vela,Vela Monitor,Desktop", {"Vela Monitor", "Vela Monitor.LNK", "Vela Monitor.PIF"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    CleanupRun run(kNt);
    GiveAlternateStartupFolders(run.sim);
    // Every form is there to be found: names nothing holds are not asked for.
    std::vector<std::string> expected;
    for (const std::string& folder : {kUserPrograms, kCommonPrograms}) {
      for (const std::string& name : c.namesTried) {
        expected.push_back(folder + "\\Vela\\" + name);
        run.sim.files.AddFile(expected.back(), "L");
      }
    }
    const std::string before = run.sim.Dump();
    Plan(run, {c.entry});
    RunStep(run);
    EXPECT_EQ(DeleteAttempts(run.sim.instruments()), expected);
    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), GoneFiles(before, expected));
  }
}

// The step skips names a folder's listing does not show, but the platform
// finds some files under names no listing shows: full-width letters in
// another case are one of them (code page 936).
TEST(ShortcutRemoval, AFullWidthNameInAnotherCaseIsStillDeleted) {
  CleanupRun run(kNt);
  const std::string upper = "\xA3\xD6\xA3\xC5\xA3\xCC\xA3\xC1";  // VELA, full width
  const std::string lower = "\xA3\xF6\xA3\xE5\xA3\xEC\xA3\xE1";  // vela, full width
  const std::string file = kUserPrograms + "\\Vela\\" + upper + ".LNK";
  run.sim.files.AddFile(file, "L");
  run.sim.files.AddFile(kUserPrograms + "\\Vela\\Other.LNK", "L");
  const std::string before = run.sim.Dump();
  Plan(run, {"Vela," + lower});
  RunStep(run);
  EXPECT_EQ(DiffDumps(before, run.sim.Dump()), GoneFiles(before, {file}));
}

TEST(ShortcutRemoval, TheStartupLocationReachesTheFourStartupFoldersWithoutTheGroup) {
  for (const char* location : {"startup", "\"STARTUP\"", "StartUp"}) {
    SCOPED_TRACE(location);
    CleanupRun run(kNt);
    GiveAlternateStartupFolders(run.sim);
    std::vector<std::string> shortcuts;
    for (const std::string& folder : {kUserPrograms + "\\Vela", kCommonPrograms + "\\Vela", kUserStartup,
                                      kAltStartup, kCommonStartup, kCommonAltStartup}) {
      shortcuts.push_back(folder + "\\Vela Monitor.lnk");
      run.sim.files.AddFile(shortcuts.back(), "link");
    }
    // Look-alikes: the group below a start-up folder, the programs folder
    // itself, another shortcut beside the one named.
    run.sim.files.AddFile(kUserStartup + "\\Vela\\Vela Monitor.lnk", "link");
    run.sim.files.AddFile(kUserPrograms + "\\Vela Monitor.lnk", "link");
    run.sim.files.AddFile(kCommonStartup + "\\Vela Setup.lnk", "link");
    const std::string before = run.sim.Dump();

    Plan(run, {std::string("Vela,Vela Monitor.lnk,") + location});
    RunStep(run);

    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), GoneFiles(before, shortcuts));
  }
}

TEST(ShortcutRemoval, WithoutTheStartupLocationTheStartupFoldersStay) {
  CleanupRun run(kNt);
  GiveAlternateStartupFolders(run.sim);
  run.sim.files.AddFile(kUserPrograms + "\\Vela\\Vela Monitor.lnk", "link");
  run.sim.files.AddFile(kCommonPrograms + "\\Vela\\Vela Monitor.PIF", "pif");
  run.sim.files.AddFile(kUserStartup + "\\Vela Monitor.lnk", "link");
  run.sim.files.AddFile(kCommonStartup + "\\Vela Monitor.lnk", "link");
  const std::string before = run.sim.Dump();

  Plan(run, {"Vela,Vela Monitor,STARTUPS"});
  RunStep(run);

  EXPECT_EQ(DiffDumps(before, run.sim.Dump()),
            GoneFiles(before, {kUserPrograms + "\\Vela\\Vela Monitor.lnk", kCommonPrograms + "\\Vela\\Vela Monitor.PIF"}));
}

TEST(ShortcutRemoval, AGroupOnlyEntryRemovesTheFamilysGroupFolderOnly) {
  struct Case {
    const Family* family;
    const char* entry;
    std::string removed;
  };
  const Case cases[] = {
      {&kNt, "Vela", kCommonPrograms + "\\Vela"},
      {&kNt, "\"Vela\",", kCommonPrograms + "\\Vela"},
      {&kNt, "vela,,STARTUP", kCommonPrograms + "\\Vela"},
      {&k9x, "Vela", kUserPrograms + "\\Vela"},
      {&k9x, "Vela,", kUserPrograms + "\\Vela"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.family->name) + " " + c.entry);
    CleanupRun run(*c.family);
    run.sim.files.AddFolder(kUserPrograms + "\\Vela");
    run.sim.files.AddFolder(kCommonPrograms + "\\Vela");
    run.sim.files.AddFolder(kCommonPrograms + "\\Vela Tools");
    const std::string before = run.sim.Dump();

    Plan(run, {c.entry});
    RunStep(run);

    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), GoneFiles(before, {c.removed}));
    EXPECT_EQ(run.sim.instruments().CallCount(Operation::kGetTickCount), 0) << "an empty folder needs no wait";
  }
}

TEST(ShortcutRemoval, AGroupFolderStillHoldingAFileStaysAfterTheWait) {
  CleanupRun run(kNt);
  run.sim.clock.SetReadingCost(7);
  run.sim.files.AddFile(kCommonPrograms + "\\Vela\\Readme.txt", "left by the user");
  const std::string before = run.sim.Dump();
  const uint32_t start = static_cast<sim::SimMachine&>(run.sim).machine().system.GetTickCount();

  Plan(run, {"Vela"});
  RunStep(run);

  EXPECT_EQ(DiffDumps(before, run.sim.Dump()), std::vector<std::string>{});
  const uint32_t waited = static_cast<sim::SimMachine&>(run.sim).machine().system.GetTickCount() - start;
  EXPECT_GT(waited, kGroupFolderWaitMs);
  EXPECT_LT(waited, kGroupFolderWaitMs + 30) << "the wait ends as soon as the time is up";
  EXPECT_EQ(run.sim.instruments().CallCount(Operation::kRemoveDirectory), 0);
  // The report tells why the group is still there.
  const LeftItem* note = run.database.leftByRule.Find("shortcuts", "Vela");
  EXPECT_EQ(note ? note->reason : "no note", leave_reason::kHoldsOtherItems);
}

TEST(ShortcutRemoval, ATickCountThatWrapsEndsTheWait) {
  CleanupRun run(kNt);
  sim::SimMachine& sim = run.sim;
  run.sim.files.AddFile(kCommonPrograms + "\\Vela\\Readme.txt", "left by the user");
  // 20 ms before the count wraps to 0.
  const uint64_t now = sim.machine().system.GetTickCount();
  run.sim.clock.Advance(0x100000000ull - now - 20);
  run.sim.clock.SetReadingCost(7);
  const std::string before = run.sim.Dump();

  Plan(run, {"Vela"});
  RunStep(run);

  EXPECT_EQ(DiffDumps(before, run.sim.Dump()), std::vector<std::string>{});
  // Noted at -13, read again at -6, then at +1: below the noted count.
  EXPECT_EQ(run.sim.instruments().CallCount(Operation::kGetTickCount), 3);
}

TEST(ShortcutRemoval, EntriesAreHandledInDescendingOrderWithoutAdjacentDuplicates) {
  CleanupRun run(kNt);
  // Adjacent duplicates go before the sort; those that only the sort brings
  // together stay.
  for (const char* path : {"\\c\\three", "\\b\\two", "\\a\\one"}) run.sim.files.AddFile(kUserPrograms + path, "L");
  Plan(run, {"a,One", "A,ONE", "c,Three", "B,Two", "b,two", "C,three"});
  RunStep(run);
  // The second entry of a pair is still tried after the first deleted the
  // file: the step goes by the names it was given.
  EXPECT_EQ(DeleteAttempts(run.sim.instruments()),
            (std::vector<std::string>{kUserPrograms + "\\C\\three", kUserPrograms + "\\c\\Three",
                                      kUserPrograms + "\\B\\Two", kUserPrograms + "\\a\\One"}));
}

TEST(ShortcutRemoval, AnEntryWithAnEmptyGroupIsSkipped) {
  for (const char* entry : {",Vela Monitor.lnk", ",Vela Monitor.lnk,STARTUP", ",", ""}) {
    SCOPED_TRACE(entry);
    CleanupRun run(kNt);
    run.sim.files.AddFile(kUserPrograms + "\\Vela Monitor.lnk", "link");
    run.sim.files.AddFile(kUserStartup + "\\Vela Monitor.lnk", "link");
    const std::string before = run.sim.Dump();
    Plan(run, {entry});
    RunStep(run);
    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), std::vector<std::string>{});
    EXPECT_TRUE(run.sim.instruments().Log().empty());
  }
}

TEST(ShortcutRemoval, AHeldShortcutIsScheduledWithoutAskingForARestart) {
  CleanupRun run(kNt);
  const std::string held = kUserPrograms + "\\Vela\\Vela Monitor.lnk";
  const std::string free = kCommonPrograms + "\\Vela\\Vela Monitor.lnk";
  run.sim.files.AddFile(held, "link");
  run.sim.files.AddFile(free, "link");
  run.sim.files.HoldOpen(held, 0);
  const std::string before = run.sim.Dump();

  Plan(run, {"Vela,Vela Monitor"});
  RunStep(run);

  std::vector<std::string> expected = GoneFiles(before, {free});
  expected.push_back("+ pending rename " + kUserPrograms + "\\Vela\\Vela Monitor.LNK -> (delete)");
  EXPECT_EQ(Sorted(DiffDumps(before, run.sim.Dump())), Sorted(expected));
  EXPECT_EQ(run.database.rebootNeeded, 0);
}

// Names that would reach outside the programs and start-up folders: the
// step leaves them alone, while the same entry's safe part still works.
TEST(ShortcutRemoval, NamesThatClimbOutOfTheLocationFoldersAreLeftAlone) {
  struct Case {
    const char* entry;
    std::vector<std::string> removed;
  };
  const std::string windows = "C:\\ProgramData\\Microsoft\\Windows";
  const Case cases[] = {
      // Group folders: the programs folder itself, or one above it.
      {"\"\"", {}},
      {"\"\",", {}},
      {".", {}},
      {"..", {}},
      {"...", {}},
      {"..\\..", {}},
      {"Vela\\..", {}},
      {"Vela\\..\\..", {}},
      {"\\Vela", {}},
      {"Vela\\", {}},
      {"C:\\Vela", {}},
      {"Vela*", {}},
      {"Vela/../..", {}},
      // Shortcuts: the group's folder itself, its parent, or a path.
      {"Vela,.", {}},
      {"Vela,..", {}},
      {"Vela,\"..\"", {}},
      {"Vela,\"\"", {}},
      {"Vela,..\\Vela Monitor.lnk", {}},
      {"Vela,..\\..\\..\\Vela Monitor.lnk", {}},
      {"Vela,C:Vela Monitor.lnk", {}},
      {"Vela,Sub/Vela Monitor.lnk", {}},
      // A group that climbs keeps its rows, the start-up rows still go.
      {"..\\..,Vela Monitor.lnk,STARTUP", {kUserStartup + "\\Vela Monitor.lnk", kCommonStartup + "\\Vela Monitor.lnk"}},
      // An empty group is the programs folder itself, which is a location.
      {"\"\",Vela Monitor.lnk", {kUserPrograms + "\\Vela Monitor.lnk", kCommonPrograms + "\\Vela Monitor.lnk"}},
      // A group in a group is below the programs folder.
      {"Vela\\Tools", {kCommonPrograms + "\\Vela\\Tools"}},
      {"Vela\\Kit,Vela Monitor.lnk", {kCommonPrograms + "\\Vela\\Kit\\Vela Monitor.lnk"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    CleanupRun run(kNt);
    // A wait that should not happen must still end.
    run.sim.clock.SetReadingCost(50);
    // Empty folders where a climbing name would land, and shortcuts there.
    run.sim.files.AddFolder(kCommonPrograms + "\\Vela");
    run.sim.files.AddFolder(kCommonPrograms + "\\Vela\\Tools");
    run.sim.files.AddFolder(kUserPrograms);
    run.sim.files.AddFolder(windows + "\\Empty");
    for (const std::string& folder : {kUserPrograms, kCommonPrograms, kCommonPrograms + "\\Vela\\Kit", windows,
                                      windows + "\\Start Menu", kUserStartup, kCommonStartup}) {
      run.sim.files.AddFile(folder + "\\Vela Monitor.lnk", "link");
    }
    const std::string before = run.sim.Dump();

    Plan(run, {c.entry});
    RunStep(run);

    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), GoneFiles(before, c.removed));
    if (c.removed.empty()) {
      EXPECT_EQ(run.sim.instruments().CallCount(Operation::kDeleteFile), 0);
      EXPECT_EQ(run.sim.instruments().CallCount(Operation::kFindFiles), 0) << "not even looked at";
      EXPECT_EQ(run.sim.instruments().CallCount(Operation::kRemoveDirectory), 0);
    }
  }
}

// Without the programs folder of a row (always on Win32s, a failed lookup
// elsewhere) the group is never appended to nothing: that would name a
// folder of the group's name at the drive's root, where another program
// keeps its own shortcuts and folders. The entry is noted as left for want
// of a folder when nothing of it was found anywhere else.
TEST(ShortcutRemoval, WithoutTheProgramsFolderNothingAtTheDriveRootIsTouched) {
  constexpr int kCsidlPrograms = 2;
  constexpr int kCsidlCommonPrograms = 23;
  struct Case {
    const char* what;
    const Family* family;
    std::vector<int> missing;  // the shell folders whose lookup fails
    const char* entry;
    std::vector<std::string> removed;
    bool noted;  // left with "its folder cannot be found here"
  };
  const std::string userCopy = kUserPrograms + "\\Vela\\Vela Monitor.lnk";
  const std::string commonCopy = kCommonPrograms + "\\Vela\\Vela Monitor.lnk";
  const Case cases[] = {
      {"Win32s: a group-only entry", &kWin32s, {}, "Vela Tools", {}, true},
      {"9x without the user's programs folder: a group-only entry", &k9x, {kCsidlPrograms}, "Vela Tools", {}, true},
      {"NT without the all-users programs folder: a group-only entry", &kNt, {kCsidlCommonPrograms}, "Vela Tools", {},
       true},
      {"NT without the user's programs folder: the all-users group still goes", &kNt, {kCsidlPrograms}, "Vela Tools",
       {kCommonPrograms + "\\Vela Tools"}, false},
      {"NT without either programs folder: a shortcut", &kNt, {kCsidlPrograms, kCsidlCommonPrograms},
       "Vela,Vela Monitor", {}, true},
      {"NT without the user's programs folder: the all-users shortcut goes", &kNt, {kCsidlPrograms},
       "Vela,Vela Monitor", {commonCopy}, false},
      {"NT without the all-users programs folder: the user's shortcut goes", &kNt, {kCsidlCommonPrograms},
       "Vela,Vela Monitor", {userCopy}, false},
      {"NT without a programs folder and the shortcut found nowhere else", &kNt, {kCsidlCommonPrograms},
       "Vela,Vela Setup", {}, true},
      {"NT without either programs folder: the start-up copies still go", &kNt,
       {kCsidlPrograms, kCsidlCommonPrograms}, "Vela,Vela Monitor,STARTUP",
       {kUserStartup + "\\Vela Monitor.lnk", kCommonStartup + "\\Vela Monitor.lnk"}, false},
      {"a programs folder that is there: no note", &kNt, {}, "Vela,Vela Setup", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanupRun run(*c.family);
    // The start-up folders stay where they are when a programs folder goes.
    run.sim.shell.SetFolder(7, kUserStartup);
    run.sim.shell.SetFolder(24, kCommonStartup);
    for (int csidl : c.missing) run.sim.shell.SetFolder(csidl, "");
    run.sim.clock.SetReadingCost(50);  // a wait that should not happen must still end
    // The family's copies where the step looks.
    for (const std::string& path : {userCopy, commonCopy, kUserStartup + "\\Vela Monitor.lnk",
                                    kCommonStartup + "\\Vela Monitor.lnk"}) {
      run.sim.files.AddFile(path, "link");
    }
    run.sim.files.AddFolder(kUserPrograms + "\\Vela Tools");
    run.sim.files.AddFolder(kCommonPrograms + "\\Vela Tools");
    // Another program's folders of the same names at the root of the drive
    // (the current folder's): a shortcut, and an empty folder.
    run.sim.files.AddFile("C:\\Vela\\Vela Monitor.lnk", "another program's");
    run.sim.files.AddFile("C:\\Vela\\Vela Setup.lnk", "another program's");
    run.sim.files.AddFolder("C:\\Vela Tools");
    const std::string before = run.sim.Dump();

    Plan(run, {c.entry});
    RunStep(run);

    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), GoneFiles(before, c.removed));
    const LeftItem* note = run.database.leftByRule.Find("shortcuts", c.entry);
    EXPECT_EQ(note != nullptr, c.noted);
    if (note) {
      EXPECT_EQ(note->reason, leave_reason::kNoSuchFolder);
    }
    for (const instrumented::CallRecord& r : run.sim.instruments().Log()) {
      EXPECT_EQ(r.subject.find(":\\Vela"), std::string::npos) << "looked at the drive's root: " << r.subject;
      EXPECT_NE(r.subject.rfind("\\Vela", 0), 0u) << "a rooted path without a drive: " << r.subject;
    }
  }
}

// --- Win32s: the Program Manager ---

struct ProgmanCase {
  const char* name;
  sim::SimProgramManager state;
  const char* group;
  const char* item;
  bool accepted;
  std::vector<std::string> changes;  // besides the executed commands
  std::vector<std::string> executed;
};

void StageProgman(sim::SimMachine& sim, sim::SimProgramManager state) {
  sim.dde.SetProgramManager(state);
  sim.dde.AddItem("Vela", "Vela Monitor");
  sim.dde.AddItem("Vela", "Readme");
  sim.dde.AddItem("Accessories", "Vela Monitor");
}

TEST(ProgmanItem, TheProgramManagerIsAskedToShowTheGroupThenToDeleteTheItem) {
  using P = sim::SimProgramManager;
  const ProgmanCase cases[] = {
      {"accepted",
       P::kPresent,
       "Vela",
       "Vela Monitor",
       true,
       {"+ dde progman group \"Vela\" shown", "- dde progman group \"Vela\"",
        "- dde progman group \"Vela\" item \"Vela Monitor\""},
       {"[ShowGroup(Vela,1)] accepted", "[DeleteItem(Vela Monitor)] accepted"}},
      {"another case",
       P::kPresent,
       "VELA",
       "vela monitor",
       true,
       {"+ dde progman group \"Vela\" shown", "- dde progman group \"Vela\"",
        "- dde progman group \"Vela\" item \"Vela Monitor\""},
       {"[ShowGroup(VELA,1)] accepted", "[DeleteItem(vela monitor)] accepted"}},
      {"unknown group: no DeleteItem", P::kPresent, "Velo", "Vela Monitor", false, {}, {"[ShowGroup(Velo,1)] refused"}},
      {"unknown item",
       P::kPresent,
       "Vela",
       "Vela Setup",
       false,
       {"+ dde progman group \"Vela\" shown", "- dde progman group \"Vela\""},
       {"[ShowGroup(Vela,1)] accepted", "[DeleteItem(Vela Setup)] refused"}},
      {"a comma makes the command malformed", P::kPresent, "Vela,Tools", "Readme", false, {},
       {"[ShowGroup(Vela,Tools,1)] refused"}},
      {"a bracket would start another command", P::kPresent, "Vela,1)][DeleteItem(Readme", "Vela Monitor", false, {}, {}},
      {"no Program Manager", P::kAbsent, "Vela", "Vela Monitor", false, {}, {}},
      {"unresponsive", P::kUnresponsive, "Vela", "Vela Monitor", false, {}, {"[ShowGroup(Vela,1)] timed out"}},
  };
  for (const ProgmanCase& c : cases) {
    SCOPED_TRACE(c.name);
    CleanupRun run(kWin32s);
    StageProgman(run.sim, c.state);
    const std::string before = run.sim.Dump();
    const uint64_t clockBefore = run.sim.clock.Now();

    EXPECT_EQ(RemoveProgmanItem(run.sim.machine(), c.group, c.item), c.accepted);

    std::vector<std::string> expected = c.changes;
    for (const std::string& command : c.executed) expected.push_back("+ dde progman executed " + command);
    EXPECT_EQ(Sorted(DiffDumps(before, run.sim.Dump())), Sorted(expected));
    EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
    EXPECT_EQ(run.sim.dde.OpenInstances(), 0);
    EXPECT_EQ(run.sim.clock.Now() - clockBefore, c.state == P::kUnresponsive ? kProgmanTimeoutMs : 0u)
        << "one time-out, and no second command";
  }
}

TEST(ProgmanItem, OnWin32sTheShortcutStepGoesThroughTheProgramManager) {
  CleanupRun run(kWin32s);
  StageProgman(run.sim, sim::SimProgramManager::kPresent);
  run.sim.files.AddFile("C:\\WINDOWS\\Vela Monitor.lnk", "not a place the step looks");
  const std::string before = run.sim.Dump();

  Plan(run, {"\"Vela\",\"Vela Monitor\",STARTUP", ",Readme"});
  RunStep(run);

  EXPECT_EQ(Sorted(DiffDumps(before, run.sim.Dump())),
            Sorted({"+ dde progman group \"Vela\" shown", "- dde progman group \"Vela\"",
                    "- dde progman group \"Vela\" item \"Vela Monitor\"",
                    "+ dde progman executed [ShowGroup(Vela,1)] accepted",
                    "+ dde progman executed [DeleteItem(Vela Monitor)] accepted"}));
  EXPECT_EQ(run.sim.instruments().CallCount(Operation::kDeleteFile), 0);
}

// --- the fault loop ---

TEST(ShortcutRemovalFaultLoop, EveryRunEndsClosesItsHandlesAndChangesOnlyTheNamedFiles) {
  const std::string held = kUserStartup + "\\Vela Monitor.lnk";
  const std::vector<std::string> shortcuts = {kUserPrograms + "\\Vela\\Vela Monitor.lnk",
                                              kCommonPrograms + "\\Vela\\Vela Monitor.PIF", held};
  const std::string emptied = kCommonPrograms + "\\Vela Tools";
  sim::SimMachine* current = nullptr;
  testing::FaultLoop loop;
  loop.arrange = [&](sim::SimMachine& sim) {
    current = &sim;
    sim.clock.SetReadingCost(50);
    for (const std::string& s : shortcuts) sim.files.AddFile(s, "link");
    sim.files.HoldOpen(held, 0);
    sim.files.AddFolder(emptied);
    sim.files.AddFolder(kUserPrograms + "\\Vela Tools");
    sim.files.AddFile(kCommonPrograms + "\\Vela Docs\\Readme.txt", "stays");
    sim.files.AddFile(kUserPrograms + "\\Other\\Vela Monitor.lnk", "another group's");
    // Another program's folders of the group names at the drive's root,
    // where a failed folder lookup must not lead.
    sim.files.AddFile("C:\\Vela\\Vela Monitor.lnk", "another program's");
    sim.files.AddFolder("C:\\Vela Tools");
  };
  loop.work = [&](Machine& machine) {
    CPlatformInfo platform(current->machine().system);
    CStringLoader strings(current->machine());
    CProfileDatabase database;
    for (const char* e : {"Vela,Vela Monitor.lnk,STARTUP", "Vela,Vela Monitor", "Vela Tools", "Vela Docs"}) {
      database.removalPlan.shortcuts.Append(e);
    }
    CleanupContext context{machine, platform, strings, database};
    RemoveShortcuts(context);
    return database.rebootNeeded;
  };
  for (const std::string& s : shortcuts) {
    // The shortcut's forms, deleted or (a deletion that failed) scheduled.
    const std::string stem = s.substr(0, s.rfind('.'));
    loop.allowedChanges.push_back("- file " + s + " ");
    loop.allowedChanges.push_back("+ pending rename " + stem);
  }
  // The common start-up folder holds no such shortcut, yet a deletion that
  // fails for another reason than its absence schedules it all the same.
  loop.allowedChanges.push_back("+ pending rename " + kCommonStartup + "\\Vela Monitor.");
  loop.allowedChanges.push_back("- file " + emptied + "\\");
  loop.check = [&](const testing::FaultRun& run) {
    EXPECT_EQ(run.result, 0) << "the step never asks for a restart";
    if (!run.Injected()) {
      EXPECT_TRUE(run.Changed("- file " + emptied + "\\"));
      EXPECT_TRUE(run.Changed("+ pending rename " + held + " -> (delete)"));
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

TEST(ShortcutRemovalFaultLoop, TheProgramManagerConversationsAreReleasedOnEveryPath) {
  sim::SimMachine* current = nullptr;
  testing::FaultLoop loop;
  loop.arrange = [&](sim::SimMachine& sim) {
    current = &sim;
    sim.system.SetVersion(kWin32s.platformId, kWin32s.major, kWin32s.minor);
    StageProgman(sim, sim::SimProgramManager::kPresent);
  };
  loop.work = [&](Machine& machine) {
    CPlatformInfo platform(current->machine().system);
    CStringLoader strings(current->machine());
    CProfileDatabase database;
    database.removalPlan.shortcuts.Append("Vela,Vela Monitor");
    CleanupContext context{machine, platform, strings, database};
    RemoveShortcuts(context);
    return current->dde.OpenInstances() + current->dde.OpenStrings() + current->dde.OpenConversations();
  };
  loop.allowedChanges = {"+ dde progman group \"Vela\" shown", "- dde progman group \"Vela\"",
                         "- dde progman group \"Vela\" item \"Vela Monitor\"", "+ dde progman executed ",
                         // what the library keeps when its release fails
                         "+ dde client instance "};
  loop.check = [&](const testing::FaultRun& run) {
    // Only a failed release of the instance leaves the library holding it.
    if (!run.Failed(Operation::kDdeUninitialize)) {
      EXPECT_EQ(run.result, 0) << "the library holds nothing either";
      for (const std::string& change : run.changes) EXPECT_EQ(change.rfind("+ dde client", 0), std::string::npos) << change;
    }
    const bool deleted = run.Changed("- dde progman group \"Vela\" item \"Vela Monitor\"");
    if (run.FailedOn(Operation::kDdeExecute, "ShowGroup")) {
      EXPECT_FALSE(run.Changed("+ dde progman executed [DeleteItem(Vela Monitor)] accepted")) << "no DeleteItem";
    }
    EXPECT_EQ(deleted, run.Changed("+ dde progman executed [DeleteItem(Vela Monitor)] accepted"));
    if (!run.Injected()) {
      EXPECT_TRUE(deleted);
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex::cleanup_tests
