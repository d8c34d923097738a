// Load/run entries: a word of WIN.INI's load line on Win32s, a value of the
// machine-wide Run key on the other families. Every case compares the whole
// machine before and after.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleanup/load_run_entries.h"
#include "tests/cleanup/cleanup_run.h"

namespace prunex::cleanup_tests {
namespace {

using platform::instrumented::Operation;
using testing::DiffDumps;

// The Run key the other families delete from. The fault loop's allowed change names this same key,
// so a value going from RunOnce or the user's key would show as a change it does not allow.
constexpr char kRunKey[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kWinIni[] = "C:\\windows\\win.ini";

// The Run values of the family's programs and of others, with names that
// differ by a letter; the same name under RunOnce and the user's Run key;
// and a load line.
void StageLoadRun(sim::SimMachine& sim, const std::string& loadLine) {
  sim.registry.SetString(kRunKey, "VelaMon", "C:\\VELA\\velamon.exe");
  sim.registry.SetString(kRunKey, "VelaMon2", "C:\\VELA\\velamon2.exe");
  sim.registry.SetString(kRunKey, "VelaMo", "C:\\VELA\\velamo.exe");
  sim.registry.SetString(kRunKey, "Other", "C:\\other.exe");
  // Each of these two values shares the family's name, so a deletion by name outside kRunKey would
  // show up in the whole-machine diff.
  sim.registry.SetString("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", "VelaMon", "x.exe");
  sim.registry.SetString("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "VelaMon", "x.exe");
  // The run= line also holds velamon.exe. Only the load line may change, so an edit to run= or
  // [Ports] would show as an extra difference.
  sim.files.AddFile(kWinIni, "[windows]\r\nload=" + loadLine + "\r\nrun=velamon.exe\r\n[Ports]\r\nLPT1:=\r\n");
}

// Reads the load line back through the simulated profile reader, with an empty default when the
// key is missing.
std::string LoadLine(sim::SimMachine& sim) {
  char line[512] = {};
  sim.profile.GetProfileString("windows", "load", "", line, sizeof line);
  return line;
}

// The changes writing `line` as the load line makes to a staged machine.
std::vector<std::string> LoadLineWritten(const std::string& staged, const std::string& line) {
  sim::SimMachine was;
  sim::SimMachine now;
  StageLoadRun(was, staged);
  StageLoadRun(now, staged);
  now.profile.WriteProfileString("windows", "load", line.c_str());
  return DiffDumps(was.Dump(), now.Dump());
}

struct LoadLineCase {
  const char* what;
  std::string line;
  // The file word, as the second field of a plan entry gives it.
  const char* word;
  const char* expected;  // the line written; null: nothing written
};

// The 243 letters, one blank and the 11 letters of "velamon.exe" make 255. The word is there
// whole, yet the case expects nothing written, so the length alone makes the step leave the line.
const std::string kLongLine = std::string(243, 'x') + " velamon.exe";  // 255 bytes: the buffer is full

// Example: in "ab.exe b.exe" the first match of "b.exe" sits inside "ab.exe". The null shows that
// the step then writes nothing, even though a whole "b.exe" follows.
const LoadLineCase kLoadLineCases[] = {
    {"the middle word and the blank after it", "a.exe velamon.exe b.exe", "velamon.exe", "a.exe b.exe"},
    {"the first word", "velamon.exe b.exe", "velamon.exe", "b.exe"},
    {"the last word leaves the blank before it", "a.exe velamon.exe", "velamon.exe", "a.exe "},
    {"the only word", "velamon.exe", "velamon.exe", ""},
    {"letter case does not count and the line is written lower-cased", "A.EXE VelaMon.EXE B.EXE", "VELAMON.exe",
     "a.exe b.exe"},
    {"a word that is part of a longer one first", "ab.exe b.exe", "b.exe", nullptr},
    {"a word followed by more letters", "velamon.exe2 velamon.exe", "velamon.exe", nullptr},
    {"a word that is not there", "a.exe b.exe", "velamon.exe", nullptr},
    {"an empty load line", "", "velamon.exe", nullptr},
    {"a line that may have been cut by the read", kLongLine, "velamon.exe", nullptr},
};

TEST(LoadRunEntries, Win32sTakesTheWordOutOfTheLoadLine) {
  for (const LoadLineCase& c : kLoadLineCases) {
    SCOPED_TRACE(c.what);
    CleanupRun run(kWin32s);
    StageLoadRun(run.sim, c.line);
    const std::string before = run.sim.Dump();
    CleanupContext context = run.Context();

    // True exactly when a line is written; false cases must also leave the whole machine
    // unchanged.
    EXPECT_EQ(RemoveLoadRunEntry(context, "VelaMon", c.word), c.expected != nullptr);

    // The Run key holds "VelaMon" too, so an empty diff here shows Win32s never touches the
    // registry.
    const std::vector<std::string> expected = c.expected ? LoadLineWritten(c.line, c.expected) : std::vector<std::string>{};
    EXPECT_EQ(DiffDumps(before, run.sim.Dump()), expected) << "the Run values stay on Win32s";
    if (c.expected) {
      // The reader takes the blanks at the end away again.
      std::string readBack = c.expected;
      while (!readBack.empty() && readBack.back() == ' ') readBack.pop_back();
      // For example, "a.exe " is written but reads back as "a.exe".
      EXPECT_EQ(LoadLine(run.sim), readBack);
    }
    EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
  }
}

TEST(LoadRunEntries, OtherFamiliesDeleteTheRunValueOnly) {
  // The load line is staged with the word in it, so a diff holding only the Run value shows these
  // families leave win.ini alone.
  for (const Family* family : {&kNt, &k9x}) {
    SCOPED_TRACE(family->name);
    struct Case {
      const char* what;
      const char* name;
      bool removed;
    } cases[] = {{"the value of that name", "VelaMon", true},
                 {"names compare without regard to case", "velamon", true},
                 {"a value that is not there", "VelaMonitor", false}};
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      CleanupRun run(*family);
      StageLoadRun(run.sim, "a.exe velamon.exe");
      const std::string before = run.sim.Dump();
      // The lowercase case must still remove the staged "VelaMon" value, so the lines expected to
      // go are always built from that name in the dump taken before.
      const std::string name = "VelaMon";
      const std::vector<std::string> gone = c.removed ? Gone(RegistryLines(before, kRunKey, &name)) : std::vector<std::string>{};
      CleanupContext context = run.Context();

      EXPECT_EQ(RemoveLoadRunEntry(context, c.name, "velamon.exe"), c.removed);
      EXPECT_EQ(DiffDumps(before, run.sim.Dump()), gone) << "the load line, look-alikes and other keys stay";
      EXPECT_TRUE(run.sim.instruments().OpenHandles().empty());
    }
  }
}

TEST(LoadRunEntries, TheRunKeyComesFromTheStringTable) {
  CleanupRun run(kNt);
  StageLoadRun(run.sim, "");
  run.sim.registry.SetString("HKLM\\SOFTWARE\\Vela\\Run", "VelaMon", "velamon.exe");
  // The string table entry points at the [Keys] Run value of prunex.ini, which names
  // SOFTWARE\Vela\Run. The value is expected to go from there instead of from kRunKey.
  run.sim.process.SetString(51, "@prunex.ini@Keys@Run");
  run.sim.files.AddFile("C:\\windows\\prunex.ini", "[Keys]\r\nRun=SOFTWARE\\Vela\\Run\r\n");
  const std::string before = run.sim.Dump();
  const std::string name = "VelaMon";
  CleanupContext context = run.Context();
  EXPECT_TRUE(RemoveLoadRunEntry(context, "VelaMon", "velamon.exe"));
  EXPECT_EQ(DiffDumps(before, run.sim.Dump()), Gone(RegistryLines(before, "HKLM\\SOFTWARE\\Vela\\Run", &name)));

  // An entry that leads nowhere deletes nothing (an empty path would open
  // HKEY_LOCAL_MACHINE itself).
  run.sim.process.SetString(51, "");
  // The same context is reused, so the emptied entry is read again on the second call.
  const std::string unchanged = run.sim.Dump();
  EXPECT_FALSE(RemoveLoadRunEntry(context, "VelaMon", "velamon.exe"));
  EXPECT_EQ(run.sim.Dump(), unchanged);
}

TEST(LoadRunEntries, RemoveLoadRunEntriesReadsBothFieldsAndStripsQuotes) {
  struct Case {
    const char* what;
    const char* entry;
    const char* goneValue;  // null: nothing changes
    const char* loadLine;   // the Win32s line afterwards
  } cases[] = {
      {"plain", "VelaMon,velamon.exe", "VelaMon", "a.exe b.exe"},
      {"quoted", "\"VelaMon\",\"velamon.exe\"", "VelaMon", "a.exe b.exe"},
      {"no comma", "VelaMon", nullptr, "a.exe velamon.exe b.exe"},
      {"empty display name", ",velamon.exe", nullptr, "a.exe velamon.exe b.exe"},
      {"empty file word", "VelaMon,", nullptr, "a.exe velamon.exe b.exe"},
  };
  for (const Family* family : kFamilies) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(family->name) + ": " + c.what);
      CleanupRun run(*family);
      StageLoadRun(run.sim, "a.exe velamon.exe b.exe");
      // A plan entry reads "display name,file word". The quoted case shows quotes are stripped
      // from both fields before use.
      run.database.removalPlan.deleteLoadRun.Append(c.entry);
      const std::string before = run.sim.Dump();
      CleanupContext context = run.Context();
      RemoveLoadRunEntries(context);

      std::vector<std::string> expected;
      // Win32s takes the word out of the load line; every other family deletes the Run value
      // instead.
      if (c.goneValue && family->family != PF_WIN32S) {
        const std::string name = c.goneValue;
        expected = Gone(RegistryLines(before, kRunKey, &name));
      } else if (c.goneValue) {
        expected = LoadLineWritten("a.exe velamon.exe b.exe", c.loadLine);
      }
      EXPECT_EQ(DiffDumps(before, run.sim.Dump()), expected);
    }
  }
}

// Whatever call fails, the step ends with its handles closed and takes away
// the family's entry or nothing: never another Run value, never a cut load
// line.
TEST(LoadRunEntries, FaultLoop) {
  for (const Family* family : kFamilies) {
    SCOPED_TRACE(family->name);
    testing::FaultLoop loop;
    // The string table is loaded because the Run key path is read from it, as the previous test
    // shows.
    loop.arrange = [family](sim::SimMachine& sim) {
      sim.system.SetVersion(family->platformId, family->major, family->minor);
      testing::LoadStringTable(sim.process);
      StageLoadRun(sim, "a.exe velamon.exe b.exe");
    };
    loop.work = [family](Machine& machine) {
      // The platform is built from a separate probe machine set to the same version, not from the
      // machine under test.
      sim::SimMachine probe;
      probe.system.SetVersion(family->platformId, family->major, family->minor);
      CPlatformInfo platform(probe.machine().system);
      CStringLoader loader(machine);
      CProfileDatabase database;
      // Quoted on purpose, so the stripping runs under every injected fault as well.
      database.removalPlan.deleteLoadRun.Append("\"VelaMon\",\"velamon.exe\"");
      CleanupContext context{machine, platform, loader, database};
      RemoveLoadRunEntries(context);
      return 0;
    };
    const std::string winIni = kWinIni;
    if (family->family == PF_WIN32S) {
      // On Win32s only win.ini may be rewritten. Elsewhere only the one Run value may go, matched
      // up to the " = " so that "VelaMon2" does not pass.
      loop.allowedChanges = {"- file " + winIni + " ", "+ file " + winIni + " "};
    } else {
      loop.allowedChanges = {std::string("- registry ") + kRunKey + " : VelaMon = "};
    }
    // The before and after bytes come from the profile writer on a staged machine, the same path
    // the step itself takes.
    sim::SimMachine staged;
    StageLoadRun(staged, "a.exe velamon.exe b.exe");
    const std::string winBefore = staged.files.Contents(kWinIni);
    staged.profile.WriteProfileString("windows", "load", "a.exe b.exe");
    const std::string winAfter = staged.files.Contents(kWinIni);
    loop.check = [family, winBefore, winAfter](const testing::FaultRun& run) {
      const std::string win = run.sim->files.Contents(kWinIni);
      const bool valueThere = run.sim->registry.ValueExists(kRunKey, "VelaMon");
      if (family->family == PF_WIN32S) {
        EXPECT_TRUE(win == winBefore || win == winAfter) << win;
        // Whatever fails on Win32s, the Run value stays.
        EXPECT_TRUE(valueThere);
        if (!run.Injected()) {
          EXPECT_EQ(win, winAfter);
        }
      } else {
        // Other families leave win.ini byte for byte as staged.
        EXPECT_EQ(win, winBefore);
        if (!run.Injected()) {
          EXPECT_FALSE(valueThere);
        }
        // A failed open or delete must not be followed by the value disappearing through some
        // other call.
        if (run.Failed(Operation::kRegDeleteValue) || run.Failed(Operation::kRegOpenKey)) {
          EXPECT_TRUE(valueThere) << "a failed call and the value gone all the same";
        }
      }
    };
    testing::RunOnSimulatedMachine(loop);
  }
}

}  // namespace
}  // namespace prunex::cleanup_tests
