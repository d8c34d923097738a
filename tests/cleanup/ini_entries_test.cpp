// INI entries cut out of files in the Windows folder. Every case compares the
// whole machine before and after: the file loses exactly the key's line and
// keeps every other byte; nothing else on the machine changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleanup/ini_entries.h"
#include "removal/removal_report.h"
#include "tests/cleanup/cleanup_run.h"

namespace prunex::cleanup_tests {
namespace {

using platform::instrumented::Operation;
using testing::DiffDumps;

constexpr char kVelaIni[] = "C:\\windows\\vela.ini";
constexpr char kWinIni[] = "C:\\windows\\win.ini";

// The changes that turn a file's bytes from `before` into `after`, as the
// dump shows them: its size line and the lines that differ.
std::vector<std::string> FileChanges(const std::string& path, const std::string& before, const std::string& after) {
  sim::SimMachine was;
  sim::SimMachine now;
  was.files.AddFile(path, before);
  now.files.AddFile(path, after);
  return DiffDumps(was.Dump(), now.Dump());
}

struct CutCase {
  const char* what;
  std::string content;
  const char* section;
  const char* key;
  std::string expected;  // the file afterwards; equal to `content` when nothing is cut
};

const CutCase kCutCases[] = {
    {"the key's line goes, the lines around it stay",
     "[Ports]\r\nCOM1:=9600,n,8,1\r\nVela7K:=\r\nLPT1:=\r\n[Other]\r\nVela7K:=\r\n", "Ports", "Vela7K:",
     "[Ports]\r\nCOM1:=9600,n,8,1\r\nLPT1:=\r\n[Other]\r\nVela7K:=\r\n"},
    {"a commented-out line before the live one stays", "[S]\r\n;Key=old\r\nKey=new\r\nAfter=1\r\n", "S", "Key",
     "[S]\r\n;Key=old\r\nAfter=1\r\n"},
    // Names that begin with the key are other programs' entries.
    {"a longer name before the key's own line stays", "[S]\r\na=1\r\nPorts=LPT1:\r\nPort=VELA:\r\nb=2\r\n", "S",
     "Port", "[S]\r\na=1\r\nPorts=LPT1:\r\nb=2\r\n"},
    {"only a longer name: nothing is cut", "[S]\r\na=1\r\nPorts=LPT1:\r\nb=2\r\n", "S", "Port",
     "[S]\r\na=1\r\nPorts=LPT1:\r\nb=2\r\n"},
    {"a file type that extends the key's", "[Extensions]\r\ndocx=writer.exe ^.docx\r\ndoc=vela.exe ^.doc\r\n",
     "Extensions", "doc", "[Extensions]\r\ndocx=writer.exe ^.docx\r\n"},
    {"a longer name with blanks before its \"=\"", "[S]\r\nPort Name = x\r\nPort = y\r\n", "S", "Port",
     "[S]\r\nPort Name = x\r\n"},
    {"blanks and a tab between the key and \"=\"", "[S]\r\nKey \t =v\r\nb=2\r\n", "S", "Key", "[S]\r\nb=2\r\n"},
    {"blanks around the entry's key are no part of it", "[S]\r\nKeys=1\r\nKey=v\r\n", "S", " Key ",
     "[S]\r\nKeys=1\r\n"},
    {"a line of the key without \"=\" is no entry", "[S]\r\nKey\r\nKey2\r\n", "S", "Key", "[S]\r\nKey\r\nKey2\r\n"},
    {"a key holding \"=\" names no line", "[S]\r\nKey=v=w\r\n", "S", "Key=v", "[S]\r\nKey=v=w\r\n"},
    {"the header in other letter case", "[WINDOWS]\r\nload=\r\nVelaPort=LPT1:\r\n", "windows", "velaport",
     "[WINDOWS]\r\nload=\r\n"},
    {"the last line without a line feed", "[S]\r\na=1\r\nKey=v", "S", "Key", "[S]\r\na=1\r\n"},
    {"line feeds without carriage returns", "[S]\na=1\nKey=v\nb=2\n", "S", "Key", "[S]\na=1\nb=2\n"},
    {"indentation before the key stays", "[S]\r\n  Key=v\r\nb=2\r\n", "S", "Key", "[S]\r\n  b=2\r\n"},
    {"the key inside another line's value", "[S]\r\nOther=Key=x\r\nKey=v\r\nLast=1\r\n", "S", "Key",
     "[S]\r\nOther=Key=x\r\nLast=1\r\n"},
    {"a value naming the key, its line only in a later section",
     "[windows]\r\nload=Vela.exe\r\n[Vela]\r\nVela=1\r\n", "windows", "Vela",
     "[windows]\r\nload=Vela.exe\r\n[Vela]\r\nVela=1\r\n"},
    {"a header inside a value is no header", "[T]\r\nx=[S]\r\nKey=1\r\n[S]\r\nKey=2\r\n", "S", "Key",
     "[T]\r\nx=[S]\r\nKey=1\r\n[S]\r\n"},
    {"the key only in a later section", "[S]\r\na=1\r\n[T]\r\nKey=v\r\n", "S", "Key",
     "[S]\r\na=1\r\n[T]\r\nKey=v\r\n"},
    {"only a commented-out line", "[S]\r\n;Key=v\r\n", "S", "Key", "[S]\r\n;Key=v\r\n"},
    {"missing section", "[T]\r\nKey=v\r\n", "S", "Key", "[T]\r\nKey=v\r\n"},
    {"a longer section name is another section", "[Section2]\r\nKey=v\r\n", "Section", "Key",
     "[Section2]\r\nKey=v\r\n"},
    {"an empty file", "", "S", "Key", ""},
    {"a file that begins with NUL", std::string("\0[S]\r\nKey=v\r\n", 13), "S", "Key",
     std::string("\0[S]\r\nKey=v\r\n", 13)},
};

// FindIniEntry reports exactly the line CutIniEntry cuts, and the cut says
// it removed the entry only when the entry's own line went.
TEST(IniEntries, CutTakesOnlyTheKeysOwnLineOfTheSection) {
  for (const CutCase& c : kCutCases) {
    SCOPED_TRACE(c.what);
    CleanupRun run(kNt);
    run.sim.files.AddFile(kVelaIni, c.content);
    run.sim.files.AddFile(kWinIni, "[windows]\r\nKey=1\r\n");
    const std::string before = run.sim.Dump();
    const bool cuts = c.expected != c.content;

    const size_t found = FindIniEntry(run.sim.machine(), kVelaIni, c.section, c.key);
    EXPECT_EQ(found != 0, cuts);
    if (cuts) {
      // The position is the first byte of the line that goes.
      const size_t common = static_cast<size_t>(
          std::mismatch(c.expected.begin(), c.expected.end(), c.content.begin()).second - c.content.begin());
      EXPECT_EQ(found, common);
    }
    const bool cut = CutIniEntry(run.sim.machine(), kVelaIni, c.section, c.key);

    EXPECT_EQ(cut, cuts);
    EXPECT_EQ(run.sim.files.Contents(kVelaIni), c.expected);
    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), FileChanges(kVelaIni, c.content, c.expected));
    EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
  }
}

TEST(IniEntries, FilesThatCannotBeOpenedForWritingAreLeftAlone) {
  const std::string content = "[S]\r\nKey=v\r\n";
  struct Case {
    const char* what;
    uint32_t attributes;
    bool held;  // another program holds it open, sharing reads only
  } cases[] = {{"read-only", kFileAttributeReadOnly | kFileAttributeArchive, false},
               {"held open by another program", kFileAttributeArchive, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanupRun run(kNt);
    run.sim.files.AddFile(kVelaIni, content, c.attributes);
    if (c.held) run.sim.files.HoldOpen(kVelaIni, kFileShareRead);
    const std::string before = run.sim.Dump();
    EXPECT_EQ(FindIniEntry(run.sim.machine(), kVelaIni, "S", "Key"), 0u);
    EXPECT_FALSE(CutIniEntry(run.sim.machine(), kVelaIni, "S", "Key"));
    EXPECT_EQ(run.sim.Dump(), before);
  }
  CleanupRun run(kNt);
  EXPECT_EQ(FindIniEntry(run.sim.machine(), kVelaIni, "S", "Key"), 0u) << "missing file";
  EXPECT_FALSE(CutIniEntry(run.sim.machine(), kVelaIni, "S", "Key"));
}

TEST(IniEntries, EmptySectionOrKeyFindsAndCutsNothing) {
  const std::string content = "[S]\r\nKey=v\r\n";
  for (auto [section, key] : {std::pair<const char*, const char*>{"S", ""}, {"", "Key"}, {"S", nullptr}}) {
    CleanupRun run(kNt);
    run.sim.files.AddFile(kVelaIni, content);
    EXPECT_EQ(FindIniEntry(run.sim.machine(), kVelaIni, section, key), 0u);
    EXPECT_FALSE(CutIniEntry(run.sim.machine(), kVelaIni, section, key));
    EXPECT_EQ(run.sim.files.Contents(kVelaIni), content);
  }
}

// The staged folder: vela.ini and win.ini in the Windows folder, and files of
// the same names elsewhere that the entries' folder parts point at.
// Another maker's keys share the family's prefixes ("Tray" and "TrayIcon",
// "Vela7K:" and "Vela7K:2") and come first in their sections.
const std::string kVelaContent =
    "; Vela settings\r\n[Vela]\r\nTrayIcon=1\r\nTray=1\r\nPort=LPT1:\r\n[Keep]\r\nTray=1\r\n";
const std::string kWinContent = "[windows]\r\nload=\r\nrun=\r\n[Ports]\r\nLPT1:=\r\nVela7K:2=\r\nVela7K:=\r\n";
const std::string kElsewhere = "[Vela]\r\nTray=1\r\n";

void StageIniFiles(sim::SimMachine& sim) {
  sim.files.AddFile(kVelaIni, kVelaContent);
  sim.files.AddFile(kWinIni, kWinContent);
  sim.files.AddFile("C:\\Program Files\\Vela\\vela.ini", kElsewhere);
  sim.files.AddFile("C:\\vela.ini", kElsewhere);  // the current folder
}

TEST(IniEntries, RemoveIniEntriesLooksInTheWindowsFolderOnly) {
  struct Case {
    const char* what;
    std::vector<const char*> entries;
    std::string vela, win;  // the two files afterwards
  } cases[] = {
      {"one entry in each file", {"vela.ini,Vela,Tray", "WIN.INI,Ports,Vela7K:"},
       "; Vela settings\r\n[Vela]\r\nTrayIcon=1\r\nPort=LPT1:\r\n[Keep]\r\nTray=1\r\n",
       "[windows]\r\nload=\r\nrun=\r\n[Ports]\r\nLPT1:=\r\nVela7K:2=\r\n"},
      {"an entry of another folder names another file: nothing is cut",
       {"C:\\Program Files\\Vela\\vela.ini,Vela,Port", "Vela\\vela.ini,Vela,Port", "C:vela.ini,Vela,Port"},
       kVelaContent, kWinContent},
      {"the Windows folder named in full, in other case and slashes, is the same file",
       {"C:\\WINDOWS\\vela.ini,Vela,Port", "c:/windows/win.ini,Ports,Vela7K:"},
       "; Vela settings\r\n[Vela]\r\nTrayIcon=1\r\nTray=1\r\n[Keep]\r\nTray=1\r\n",
       "[windows]\r\nload=\r\nrun=\r\n[Ports]\r\nLPT1:=\r\nVela7K:2=\r\n"},
      {"a fourth field is cut off", {"vela.ini,Vela,Port,whatever"},
       "; Vela settings\r\n[Vela]\r\nTrayIcon=1\r\nTray=1\r\n[Keep]\r\nTray=1\r\n", kWinContent},
      {"keys that only begin the staged names cut nothing", {"vela.ini,Vela,Tra", "win.ini,Ports,Vela7K"},
       kVelaContent, kWinContent},
      {"missing or empty fields are passed over",
       {"vela.ini,Vela", "vela.ini", ",Vela,Tray", "vela.ini,,Tray", "vela.ini,Vela,", ""}, kVelaContent,
       kWinContent},
      {"an entry that is not there changes nothing", {"vela.ini,Vela,Missing", "nofile.ini,Vela,Tray"},
       kVelaContent, kWinContent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CleanupRun run(kNt);
    StageIniFiles(run.sim);
    for (const char* e : c.entries) run.database.removalPlan.deleteIni.Append(e);
    const std::string before = run.sim.Dump();
    CleanupContext context = run.Context();
    RemoveIniEntries(context);

    std::vector<std::string> expected = FileChanges(kVelaIni, kVelaContent, c.vela);
    const std::vector<std::string> win = FileChanges(kWinIni, kWinContent, c.win);
    expected.insert(expected.end(), win.begin(), win.end());
    EXPECT_EQ(Sorted(DiffDumps(before, run.sim.Dump())), Sorted(expected));
    EXPECT_EQ(run.sim.files.Contents(kVelaIni), c.vela);
    EXPECT_EQ(run.sim.files.Contents(kWinIni), c.win);
  }
}

// The report lists an INI entry as carried out only when its own line went:
// not when only a look-alike is there (and stays), nor when it never was.
TEST(IniEntries, TheReportCountsAnEntryRemovedOnlyWhenItsOwnLineWent) {
  CleanupRun run(kNt);
  StageIniFiles(run.sim);
  run.sim.files.AddFile("C:\\windows\\system.ini", "[boot]\r\nshell=explorer.exe\r\n");
  const std::vector<const char*> cut = {"vela.ini,Vela,Tray", "win.ini,Ports,Vela7K:"};
  const std::vector<const char*> left = {"vela.ini,Vela,Tra", "vela.ini,Vela,TrayIco", "nofile.ini,Vela,Tray",
                                         "system.ini,boot,VelaDrv", "C:\\Program Files\\Vela\\vela.ini,Vela,Port"};
  for (const char* e : cut) run.database.removalPlan.deleteIni.Append(e);
  for (const char* e : left) run.database.removalPlan.deleteIni.Append(e);
  CleanupContext context = run.Context();
  RemoveIniEntries(context);

  std::vector<std::string> reported;
  for (const LeftEntry& l : ReportLeftEntries(run.database.removalPlan, run.sim.instruments().Log(),
                                              run.sim.machine(), run.database.leftByRule)) {
    reported.push_back(l.list + " " + l.entry + ": " + l.reason);
  }
  // Names that only begin another entry's are not the family's; a file that
  // is not there, or a key its section lacks, holds nothing; an entry of
  // another folder is never looked for in the Windows folder's file.
  const std::vector<std::string> expected = {"deleteIni C:\\Program Files\\Vela\\vela.ini,Vela,Port: passed over by rule",
                                             "deleteIni nofile.ini,Vela,Tray: not found",
                                             "deleteIni system.ini,boot,VelaDrv: not found",
                                             "deleteIni vela.ini,Vela,Tra: not the family's",
                                             "deleteIni vela.ini,Vela,TrayIco: not the family's"};
  EXPECT_EQ(Sorted(reported), Sorted(expected));
}

TEST(IniEntries, WithoutTheWindowsFolderNothingIsCut) {
  CleanupRun run(kNt);
  StageIniFiles(run.sim);
  run.database.removalPlan.deleteIni.Append("vela.ini,Vela,Tray");
  run.sim.instruments().Fail(Operation::kGetWindowsDirectory, kErrAccessDenied, 1, 0);
  const std::string before = run.sim.Dump();
  CleanupContext context = run.Context();
  RemoveIniEntries(context);
  EXPECT_EQ(run.sim.Dump(), before) << "the file of the current folder must stay";
}

// Whatever call fails, each file is either as it was or cut exactly: never
// half written, never another line gone.
TEST(IniEntries, FaultLoop) {
  const std::string velaAfter = "; Vela settings\r\n[Vela]\r\nTrayIcon=1\r\nPort=LPT1:\r\n[Keep]\r\nTray=1\r\n";
  const std::string winAfter = "[windows]\r\nload=\r\nrun=\r\n[Ports]\r\nLPT1:=\r\nVela7K:2=\r\n";
  testing::FaultLoop loop;
  loop.arrange = StageIniFiles;
  loop.work = [](Machine& machine) {
    sim::SimMachine probe;
    CPlatformInfo platform(probe.machine().system);
    CStringLoader loader(machine);
    CProfileDatabase database;
    database.removalPlan.deleteIni.Append("vela.ini,Vela,Tray");
    database.removalPlan.deleteIni.Append("win.ini,Ports,Vela7K:");
    CleanupContext context{machine, platform, loader, database};
    RemoveIniEntries(context);
    return 0;
  };
  const std::string vela = kVelaIni, win = kWinIni;
  loop.allowedChanges = {"- file " + vela + " ", "+ file " + vela + " ", "- file " + win + " ",
                         "+ file " + win + " "};
  loop.check = [&](const testing::FaultRun& run) {
    const std::string v = run.sim->files.Contents(kVelaIni);
    const std::string w = run.sim->files.Contents(kWinIni);
    EXPECT_TRUE(v == kVelaContent || v == velaAfter) << v;
    EXPECT_TRUE(w == kWinContent || w == winAfter) << w;
    if (!run.Injected()) {
      EXPECT_EQ(v, velaAfter);
      EXPECT_EQ(w, winAfter);
    }
    if (run.Failed(Operation::kRewriteFile) || run.Failed(Operation::kReadFileForUpdate)) {
      EXPECT_TRUE(v == kVelaContent || w == kWinContent) << "a failed open or write left a file cut";
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex::cleanup_tests
