// The backup and the restore with every fallible call failing in turn, once
// and from then on. The backup: every run ends, nothing is taken from the
// machine without a saved record of it, and an item whose save failed is
// still there. The restore: each failure is reported, nothing is taken
// away that the removal did not make, and a second restore completes the
// machine to what a restore without faults gives.
#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "tests/backup/backup_run.h"

namespace prunex::backup_tests {
namespace {

// The family machine as the removal finds it, with the program's windows.
struct Arranged {
  CProfileDatabase database;
  WindowHandle page, parent;

  void Arrange(sim::SimMachine& sim) {
    removal_tests::LoadFamilyMachine(sim);
    // Another program holds a family file: its deletion goes to the restart.
    sim.files.HoldOpen("C:\\windows\\system32\\VTR7KPCL.DLL", kFileShareRead);
    database = CProfileDatabase();
    removal_tests::PrepareDatabase(sim.machine(), database);
    parent = sim.ui.CreateTopLevel("VTRUninstallWindowClass__", "Prunex", ModuleHandle{0x400000});
    page = sim.ui.CreateTopLevel("#32770", "", ModuleHandle{0x400000});
  }
  bool Remove(Machine& machine) {
    const RemovalRunResult result = RunRemovalToEnd(machine, database, {page, parent, 1000});
    return result.finished;
  }
};

// The dump lines a change takes away name a file or registry item by its
// path: "file PATH ..." and "registry KEY[ : VALUE = ...]".
std::string ItemOf(const std::string& change) {
  const std::string line = change.substr(2);
  if (StartsWith(line, "file ")) {
    const size_t bar = line.find(" | ");
    std::string path = line.substr(5, bar == std::string::npos ? std::string::npos : bar - 5);
    // "PATH A 12 bytes": the attributes and size follow the path.
    const size_t size = path.rfind(" bytes");
    if (size != std::string::npos) path = path.substr(0, path.rfind(' ', path.rfind(' ', size - 1) - 1));
    return path;
  }
  if (StartsWith(line, "registry ")) {
    const size_t eq = line.find(" = ");
    return line.substr(9, eq == std::string::npos ? std::string::npos : eq - 9);
  }
  return {};
}

bool Covers(const backup::JournalRecord& r, const std::string& item) {
  if (r.state != backup::state::kSaved) return false;
  for (const char* field : {"path", "key"}) {
    const std::string saved = r.Get(field);
    if (saved.empty()) continue;
    if (EqualsNoCase(saved, item)) return true;
    // A value of a saved key or a deleted value of it.
    if (r.Has("name") ? EqualsNoCase(saved + " : " + r.Get("name"), item)
                      : StartsWith(FoldedKey(item), FoldedKey(saved + " : "))) {
      return true;
    }
  }
  return false;
}

TEST(BackupFaultLoop, NothingGoesWithoutItsBackup) {
  Arranged arranged;
  std::unique_ptr<backup::BackupMachine> saving;
  int runs = 0, refused = 0;
  testing::FaultLoop loop;
  loop.arrange = [&](sim::SimMachine& sim) { arranged.Arrange(sim); };
  loop.work = [&](Machine& machine) {
    ++runs;
    saving = std::make_unique<backup::BackupMachine>(machine, kSetFolder);
    return arranged.Remove(saving->machine()) ? 1 : 0;
  };
  loop.check = [&](const testing::FaultRun& run) {
    EXPECT_EQ(run.result, 1) << run.Describe() << ": the run did not end";
    refused += saving->failures().empty() ? 0 : 1;
    const auto printerData = PrinterData(run.sim->Dump());
    for (const std::string& change : run.changes) {
      if (!StartsWith(change, "- ")) continue;
      const std::string item = ItemOf(change);
      if (item.empty()) continue;
      // A file the removal changed or took, or a key or value: saved first.
      const bool saved = std::any_of(saving->journal().begin(), saving->journal().end(),
                                     [&](const backup::JournalRecord& r) { return Covers(r, item); });
      const bool notSaved = std::any_of(saving->journal().begin(), saving->journal().end(), [&](const backup::JournalRecord& r) {
        return r.state == backup::state::kNotSaved && IsLineOf(r, change.substr(2), printerData);
      });
      EXPECT_TRUE(saved || notSaved) << run.Describe() << ": changed without a backup: " << change;
    }
    // What could not be saved is still there, as it was, unless another
    // change of it was saved (a file the profile and the INI step both
    // write, a file one step could not delete and the next did).
    for (const backup::BackupFailure& f : saving->failures()) {
      std::string item = f.item;
      if (f.kind == backup::kind::kIniWrite) item = item.substr(0, item.find(" ["));
      if (std::any_of(saving->journal().begin(), saving->journal().end(),
                      [&](const backup::JournalRecord& r) { return Covers(r, item); })) {
        continue;
      }
      for (const std::string& change : run.changes) {
        EXPECT_FALSE(StartsWith(change, "- ") && EqualsNoCase(ItemOf(change), item))
            << run.Describe() << ": its backup failed (" << f.reason << "), yet: " << change;
      }
    }
  };
  loop.allowedChanges = {"- ", "+ "};
  testing::RunOnSimulatedMachine(loop);
  std::cout << "backup fault loop: " << runs << " runs, " << refused << " with a change refused\n";
  EXPECT_GT(refused, 10) << "no run failed a save: the loop does not reach the backup";
}

TEST(RestoreFaultLoop, EachFailureIsReportedAndASecondRestoreCompletes) {
  // What a restore without faults gives.
  std::string reference;
  {
    Arranged arranged;
    sim::SimMachine sim;
    arranged.Arrange(sim);
    backup::BackupMachine saving(sim.machine(), kSetFolder);
    ASSERT_TRUE(arranged.Remove(saving.machine()));
    ASSERT_FALSE(backup::RestoreBackupSet(sim.machine(), kSetFolder).refused);
    reference = sim.Dump();
  }
  Arranged arranged;
  sim::SimMachine* current = nullptr;
  std::vector<backup::JournalRecord> journal;
  backup::RestoreResult result;
  int runs = 0, partial = 0, refusedRuns = 0;
  testing::FaultLoop loop;
  loop.arrange = [&](sim::SimMachine& sim) {
    current = &sim;
    arranged.Arrange(sim);
    backup::BackupMachine saving(sim.machine(), kSetFolder);
    ASSERT_TRUE(arranged.Remove(saving.machine()));
    journal = saving.journal();
  };
  loop.work = [&](Machine& machine) {
    ++runs;
    result = backup::RestoreBackupSet(machine, kSetFolder);
    return 1;
  };
  loop.check = [&](const testing::FaultRun& run) {
    const bool anyCouldNotFromFault = std::any_of(result.items.begin(), result.items.end(), [](const backup::RestoreItem& i) {
      return i.outcome == backup::RestoreOutcome::kCouldNot && i.error != 0;
    });
    if (result.refused) {
      ++refusedRuns;
      EXPECT_TRUE(run.Injected()) << "refused without a fault: " << result.refusal;
      EXPECT_TRUE(run.changes.empty()) << run.Describe() << ": refused, yet changed " << run.changes[0];
    } else if (run.Injected()) {
      // A failed call that changes the machine shows as an item that could not.
      bool failedChange = false;
      for (const auto& call : run.instruments->Injected()) {
        failedChange = failedChange || (platform::instrumented::OperationTraits(call.operation) & platform::instrumented::kChangesState) != 0;
      }
      if (failedChange) {
        EXPECT_TRUE(anyCouldNotFromFault) << run.Describe() << ": a change failed, and no item says so";
      }
      partial += anyCouldNotFromFault ? 1 : 0;
    }
    // Nothing there after the removal is taken away, but for what the
    // removal made itself: a file's lines go only when the file stays.
    for (const std::string& change : run.changes) {
      if (!StartsWith(change, "- ")) continue;
      const std::string item = ItemOf(change);
      ASSERT_FALSE(item.empty()) << run.Describe() << ": " << change;
      const bool stays = StartsWith(change, "- file ") ? current->files.Exists(item)
                                                        : current->registry.KeyExists(item.substr(0, item.find(" : ")));
      const bool made = std::any_of(journal.begin(), journal.end(), [&](const backup::JournalRecord& r) {
        return (r.kind == backup::kind::kFolderCreate || r.kind == backup::kind::kFileCreate ||
                (r.kind == backup::kind::kFileWrite && r.Get("existed") == "0")) &&
               EqualsNoCase(r.Get("path"), item);
      });
      EXPECT_TRUE(stays || made) << run.Describe() << ": the restore took away " << change;
    }
    // A second restore completes it.
    const backup::RestoreResult again = backup::RestoreBackupSet(current->machine(), kSetFolder);
    ASSERT_FALSE(again.refused) << run.Describe() << ": " << again.refusal;
    EXPECT_EQ(current->Dump(), reference) << run.Describe() << ": a second restore did not complete it";
  };
  loop.allowedChanges = {"- ", "+ "};
  testing::RunOnSimulatedMachine(loop);
  std::cout << "restore fault loop: " << runs << " runs, " << partial << " partly restored, " << refusedRuns
            << " refused\n";
  EXPECT_GT(partial, 5);
  EXPECT_GT(refusedRuns, 5);
}

}  // namespace
}  // namespace prunex::backup_tests
