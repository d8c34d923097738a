// The backup and the restore as prunex.exe runs them: /BACKUP: around an
// unattended removal, /RESTORE: with or without /QUIET, and what either
// refuses before it changes anything.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/program.h"
#include "app/quiet_run.h"
#include "app/restore_run.h"
#include "backup/journal.h"
#include "backup/restore.h"
#include "foundation/string_loader.h"
#include "platform/sim/sim_machine.h"
#include "resources/string_ids.h"
#include "tests/backup/backup_run.h"
#include "tests/support/fault_loop.h"
#include "tests/support/resource_templates.h"
#include "tests/support/test_data.h"
#include "tools/machine_description/sim_description.h"

namespace prunex {
namespace {

using namespace platform;
using platform::sim::SimMachine;

constexpr ModuleHandle kInstance{0x400000};
constexpr char kFamily[] = "machines/family_removal.json";
constexpr char kLogFile[] = "C:\\windows\\temp\\prunex.log";
const std::string kSet = backup_tests::kSetFolder;

void Load(SimMachine& sim) {
  if (auto error = machine::LoadDescriptionText(testing::ReadTestFile(kFamily), sim)) FAIL() << error->Text();
  testing::LoadStringTable(sim.process);
  testing::AddResourceTemplates(sim.ui);
  sim.files.CreateDirectory("C:\\windows\\temp");
}

// One run of the program, as a process that starts and ends: its command
// line and the instance name it holds are gone again afterwards.
int RunProgramWith(SimMachine& sim, const std::string& arguments) {
  const std::string commandLine = sim.process.GetCommandLine();
  sim.process.SetCommandLine("prunex.exe " + arguments);
  const int exitCode = WinMain(sim.machine(), kInstance, arguments.c_str());
  sim.process.ReleaseInstanceName(kRemovalInstanceName);
  sim.process.SetCommandLine(commandLine);
  return exitCode;
}

std::vector<backup::JournalRecord> Journal(SimMachine& sim) {
  std::vector<backup::JournalRecord> records;
  EXPECT_EQ(backup::ParseJournal(sim.files.Contents(kSet + "\\" + backup::kJournalName), &records), std::nullopt);
  return records;
}

// The family removed unattended with a backup set, then put back by the
// program's own restore: the machine before, but for what the set lists as
// not saved (printers, drivers, ... of the family) and the set itself.
TEST(BackupRestoreRun, AnUnattendedRemovalIsUndoneByAnUnattendedRestore) {
  SimMachine sim;
  Load(sim);
  const std::string before = sim.Dump();
  const int removal = RunProgramWith(sim, "/QUIET /BACKUP:" + kSet);
  ASSERT_TRUE(removal == kQuietDone || removal == kQuietRestartNeeded) << removal;
  const std::string removed = sim.Dump();
  const std::vector<backup::JournalRecord> journal = Journal(sim);
  ASSERT_FALSE(journal.empty());
  EXPECT_FALSE(testing::DiffDumps(before, removed).empty());

  // Items the set could not save cannot come back: the restore says so, and
  // ends as partly done.
  bool anyNotSaved = false;
  for (const backup::JournalRecord& r : journal) anyNotSaved = anyNotSaved || r.state == backup::state::kNotSaved;
  const int restore = RunProgramWith(sim, "/QUIET /RESTORE:" + kSet + " /LOG:" + kLogFile);
  EXPECT_EQ(restore, anyNotSaved ? kRestorePartlyDone : 0);
  const std::string log = sim.files.Contents(kLogFile);
  EXPECT_NE(log.find("\trestore\t"), std::string::npos) << log;

  backup::RestoreResult none;
  std::vector<std::string> unexplained =
      backup_tests::Unexplained(before, sim.Dump(), journal, none, backup_tests::MessageLines(sim));
  // The restore's own log, and the process's state (its current folder, the
  // window message it registered), are the run's, not the machine's items.
  std::erase_if(unexplained, [](const std::string& line) {
    return line.find(kLogFile) != std::string::npos || line.rfind("- folder current ", 0) == 0 ||
           line.rfind("+ folder current ", 0) == 0 || line.rfind("+ registered message ", 0) == 0;
  });
  EXPECT_EQ(unexplained, std::vector<std::string>{});

  // A second restore finds everything there already.
  const std::string restored = sim.Dump();
  RunProgramWith(sim, "/QUIET /RESTORE:" + kSet);
  EXPECT_EQ(testing::DiffDumps(restored, sim.Dump()), std::vector<std::string>{});
}

// A file whose bytes cannot be read cannot be saved: it stays, and the log
// and the report say why, not as the machine's own refusal.
TEST(BackupRestoreRun, AnItemThatCannotBeSavedIsNotRemovedAndTheReportSaysWhy) {
  SimMachine sim;
  Load(sim);
  const std::string held = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\VTR7KPS.DLL";
  const std::string bytes = sim.files.Contents(held);
  sim.files.HoldOpen(held, 0);
  const std::string report = "C:\\windows\\temp\\prunex.json";
  RunProgramWith(sim, "/QUIET /BACKUP:" + kSet + " /LOG:" + kLogFile + " /REPORT:" + report);
  EXPECT_EQ(sim.files.Contents(held), bytes);
  EXPECT_TRUE(sim.files.PendingRenames().empty());
  const std::string log = sim.files.Contents(kLogFile);
  EXPECT_NE(log.find("\tbackup\t"), std::string::npos) << log;
  const std::string json = sim.files.Contents(report);
  const size_t entry = json.find("\"entry\": \"VTR7KPS.DLL\"");
  ASSERT_NE(entry, std::string::npos) << json;
  const std::string object = json.substr(entry, json.find('}', entry) - entry);
  EXPECT_NE(object.find("not changed: its backup could not be written"), std::string::npos) << object;
}

// What is refused before anything changes: the machine is as it was, and
// the exit code says why.
TEST(BackupRestoreRun, RefusedRunsChangeNothing) {
  struct Case {
    const char* what;
    std::string arguments;
    int exitCode;
  } cases[] = {
      {"a removal's option with a restore", "/QUIET /RESTORE:" + kSet + " /PRN:\"VANTORIS Corvane PCL6\"",
       kQuietBadOption},
      {"the restore named twice", "/QUIET /RESTORE:C:\\a /RESTORE:C:\\b", kQuietBadOption},
      {"a stray word with a restore", "/QUIET /RESTORE:" + kSet + " now", kQuietBadOption},
      {"a folder without a set", "/QUIET /RESTORE:C:\\windows\\temp", kQuietCouldNotRun},
      {"a backup folder that holds a set already", "/QUIET /BACKUP:" + kSet, kOutputUnusable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimMachine sim;
    Load(sim);
    // A set already there: the one a restore would read, or the one a
    // removal must not write into.
    sim.files.CreateDirectory("C:\\ProgramData");
    sim.files.CreateDirectory("C:\\ProgramData\\Prunex");
    sim.files.CreateDirectory("C:\\ProgramData\\Prunex\\Backups");
    sim.files.CreateDirectory(kSet);
    sim.files.AddFile(kSet + "\\" + backup::kJournalName, "not a journal\r\n");
    const std::string before = sim.Dump();
    EXPECT_EQ(RunProgramWith(sim, c.arguments), c.exitCode);
    EXPECT_EQ(testing::DiffDumps(before, sim.Dump()), std::vector<std::string>{});
  }
}

// Without /QUIET the restore tells its result in a message box: the counts
// of a set whose every item is there already, or why a set was refused.
TEST(BackupRestoreRun, WithoutQuietTheResultIsShown) {
  SimMachine sim;
  Load(sim);
  const int removal = RunProgramWith(sim, "/QUIET /BACKUP:" + kSet);
  ASSERT_TRUE(removal == kQuietDone || removal == kQuietRestartNeeded) << removal;
  RunProgramWith(sim, "/QUIET /RESTORE:" + kSet);
  const size_t shown = sim.ui.MessageBoxes().size();
  RunProgramWith(sim, "/RESTORE:" + kSet);
  ASSERT_EQ(sim.ui.MessageBoxes().size(), shown + 1);
  // The text's first count is of the items restored: none, a second time.
  CStringLoader strings(sim.machine());
  strings.SetModule(kInstance);
  const std::string done = strings.GetString(IDS_RESTORE_DONE);
  const std::string restoredCount = done.substr(0, done.find("%s")) + "0";
  const std::string& text = sim.ui.MessageBoxes().back().text;
  EXPECT_EQ(text.rfind(restoredCount, 0), 0u) << text;

  RunProgramWith(sim, "/RESTORE:C:\\windows\\temp");
  ASSERT_EQ(sim.ui.MessageBoxes().size(), shown + 2);
  EXPECT_NE(sim.ui.MessageBoxes().back().text.find("journal"), std::string::npos)
      << sim.ui.MessageBoxes().back().text;
}

}  // namespace
}  // namespace prunex
