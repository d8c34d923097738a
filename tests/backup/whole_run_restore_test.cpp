// The way back, on whole removals: each machine of the table is removed
// from with the backup on, then restored from its set, and the machine
// afterwards is the machine before, compared whole and byte for byte,
// apart from what backup_run.h lists (the set itself, the program's window
// traces, and each item the journal lists as not saved or as a deletion
// waiting for the restart). A second restore changes nothing.
#include <gtest/gtest.h>

#include "tests/backup/backup_run.h"

namespace prunex::backup_tests {
namespace {

using removal_tests::SequenceRun;

struct MachineCase {
  const char* name;
  const char* machine;
  const Kind* kind;
  std::vector<const char*> keep;
  // A file another program holds open without sharing deletion: it goes at
  // the restart.
  const char* held = nullptr;
  // What the removal must have changed and the restore put back, as parts
  // of "- " lines of the removal's own diff.
  std::vector<const char*> restored;
};

const MachineCase kCases[] = {
    {"FamilyOnWindows7", removal_tests::kFamilyMachine, &removal_tests::kWin7, {"Corvane PS Front Desk"}, nullptr,
     {"registry HKLM\\SOFTWARE\\VANTORIS\\Corvane PCL6\\Options", "Run : CorvaneTray =",
      "file C:\\windows\\system32\\VTR7KPCL.DLL A", "win.ini | Settings=1"}},
    {"NoPrinterKept", removal_tests::kFamilyMachine, &removal_tests::kWin7, {}, nullptr,
     {"registry HKLM\\SOFTWARE\\VANTORIS\\Corvane PCL6", "file C:\\windows\\system32\\VTR7KPCL.DLL A"}},
    {"Windows98", removal_tests::kFamilyMachine, &removal_tests::kWin98, {"Corvane PS Front Desk"}, nullptr,
     {"registry HKLM\\SOFTWARE\\VANTORIS\\Corvane PCL6"}},
    {"Win32s", removal_tests::kFamilyMachine, &removal_tests::kWin32s, {"Corvane PS Front Desk"}, nullptr, {}},
    {"HeldFile", removal_tests::kFamilyMachine, &removal_tests::kWin7, {"Corvane PS Front Desk"},
     "C:\\windows\\system32\\VTR7KPCL.DLL", {"registry HKLM\\SOFTWARE\\VANTORIS\\Corvane PCL6\\Options"}},
    {"HeldFileOnWindows98", removal_tests::kFamilyMachine, &removal_tests::kWin98, {"Corvane PS Front Desk"},
     "C:\\windows\\system32\\VTR7KPCL.DLL", {}},
    {"AnotherMakerBeside", "machines/lookalikes.json", &removal_tests::kWin7, {"Corvane PS Front Desk"}, nullptr,
     {"registry HKLM\\SOFTWARE\\VANTORIS\\Corvane\\PCL6", "file C:\\Program Files\\VANTORIS\\Corvane\\VTR7KPCL.DLL"}},
};

class WholeRunRestore : public ::testing::TestWithParam<MachineCase> {};

TEST_P(WholeRunRestore, GivesTheMachineBefore) {
  const MachineCase& c = GetParam();
  SequenceRun run(*c.kind);
  if (auto error = machine::LoadDescriptionText(removal_tests::ReadTestFile(c.machine), run.sim)) FAIL() << error->Text();
  testing::LoadStringTable(run.sim.process);
  // The description brings its own version: the case's kind comes after it.
  removal_tests::SetKind(run.sim, *c.kind);
  removal_tests::PrepareDatabase(static_cast<sim::SimMachine&>(run.sim).machine(), run.database);
  for (InstalledPrinterInfo& p : run.database.printers) {
    p.keepInstalled = 0;
    for (const char* name : c.keep) p.keepInstalled |= p.printerName.view() == name ? 1 : 0;
  }
  if (c.held) run.sim.files.HoldOpen(c.held, kFileShareRead);
  const std::string before = run.sim.Dump();

  backup::BackupMachine saving(run.sim.machine(), kSetFolder);
  const RemovalRunResult result = RunRemovalToEnd(saving.machine(), run.database, {run.page, run.parent});
  ASSERT_TRUE(result.finished);
  EXPECT_TRUE(saving.failures().empty()) << saving.failures()[0].item << ": " << saving.failures()[0].reason;
  const std::string removed = run.sim.Dump();
  const std::vector<std::string> removal = testing::DiffDumps(before, removed);
  for (const char* part : c.restored) {
    EXPECT_TRUE(std::any_of(removal.begin(), removal.end(),
                            [&](const std::string& d) { return StartsWith(d, "- ") && HasFolded(d, part); }))
        << "the removal did not take " << part;
  }

  sim::SimMachine& bare = run.sim;
  const backup::RestoreResult restored = backup::RestoreBackupSet(bare.machine(), kSetFolder);
  ASSERT_FALSE(restored.refused) << restored.refusal;
  const std::string after = run.sim.Dump();
  for (const std::string& d : Unexplained(before, after, saving.journal(), restored, MessageLines(run.sim))) {
    ADD_FAILURE() << "differs from the machine before: " << d;
  }
  // Every saved record came back or was there; only what could not be
  // saved, or waits for the restart, could not.
  for (const backup::RestoreItem& item : restored.items) {
    if (item.outcome != backup::RestoreOutcome::kCouldNot) continue;
    const bool notSaved = item.why == "this kind of item cannot be saved yet";
    const bool pending = item.kind == backup::kind::kFilePendingDelete;
    EXPECT_TRUE(notSaved || pending) << item.kind << " " << item.item << ": " << item.why;
  }
  if (c.held) {
    EXPECT_TRUE(std::any_of(saving.journal().begin(), saving.journal().end(), [&](const backup::JournalRecord& r) {
      return HasFolded(r.Get("item"), c.held) && r.state == backup::state::kSaved;
    })) << "the held file's deletion at the restart was not saved";
  }

  // A second restore changes nothing and finds everything there.
  const backup::RestoreResult again = backup::RestoreBackupSet(bare.machine(), kSetFolder);
  ASSERT_FALSE(again.refused) << again.refusal;
  EXPECT_EQ(run.sim.Dump(), after);
  for (const backup::RestoreItem& item : again.items) {
    EXPECT_NE(item.outcome, backup::RestoreOutcome::kRestored) << item.kind << " " << item.item;
  }
}

INSTANTIATE_TEST_SUITE_P(Machines, WholeRunRestore, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MachineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prunex::backup_tests
