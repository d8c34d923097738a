// Single changes through the backup on a small machine, then something else
// changes the item, then the restore: what is there now is never
// overwritten, a cut INI line finds its section in a file that changed, and
// a change whose backup cannot be written is not made.
#include <gtest/gtest.h>

#include <functional>

#include "tests/backup/backup_run.h"

namespace prunex::backup_tests {
namespace {

// The paths the small machine holds; each case below changes one of them through the backup.
constexpr char kIni[] = "C:\\windows\\vtr.ini";
constexpr char kDll[] = "C:\\windows\\system32\\VTR7KPCL.DLL";
constexpr char kKey[] = "HKLM\\Software\\VANTORIS\\Corvane";

// Two INI sections that both hold a Port key, a read-only archived DLL, and a key with a string
// value and a dword value.
void Furnish(sim::SimMachine& sim) {
  sim.files.AddFile(kIni, "[Corvane]\r\nPort=LPT1\r\nPorts=shared\r\n[Osterby]\r\nPort=LPT2\r\n");
  sim.files.AddFile(kDll, "MZ family", kFileAttributeReadOnly | kFileAttributeArchive);
  sim.registry.SetString(kKey, "Path", "C:\\Corvane");
  sim.registry.SetDword(kKey, "Duplex", 1);
}

// The INI step's cut: the file without one span.
void Cut(Machine& machine, const std::string& span) {
  // Reads and rewrites through the Machine passed in, so when that is the backup's machine the
  // backup sees the rewrite as a change to the INI file.
  std::string bytes;
  ASSERT_EQ(machine.files.ReadFileForUpdate(kIni, kFileShareRead, &bytes), kErrSuccess);
  bytes.erase(bytes.find(span), span.size());
  ASSERT_EQ(machine.files.RewriteFile(kIni, kFileShareRead, bytes), kErrSuccess);
}

// Deletes the Path value first and then the key, so the backup sees one value deletion and one key
// deletion; the refusal test below counts these as two of its three failures. The lower-case
// "corvane" still opens the key because registry names are matched without case. The child key is
// closed before it is deleted, and the parent is closed on every path once it has opened.
WinError DeleteKey(Machine& machine) {
  KeyHandle parent;
  if (WinError e = machine.registry.OpenKey(kHkeyLocalMachine, "Software\\VANTORIS", kKeyAllAccess, &parent)) return e;
  WinError e = kErrSuccess;
  KeyHandle key;
  if ((e = machine.registry.OpenKey(parent, "corvane", kKeyAllAccess, &key)) == kErrSuccess) {
    machine.registry.DeleteValue(key, "Path");
    machine.registry.CloseKey(key);
    e = machine.registry.DeleteKey(parent, "corvane");
  }
  machine.registry.CloseKey(parent);
  return e;
}

// removal runs through the backup's machine, since runs directly on the simulation and may be
// null, outcome is compared with the first item the restore reports, and expect checks the machine
// afterwards.
struct OutcomeCase {
  const char* name;
  std::function<void(Machine&)> removal;     // through the backup
  std::function<void(sim::SimMachine&)> since;  // someone else, afterwards
  backup::RestoreOutcome outcome;              // of the last record restored first
  std::function<void(sim::SimMachine&)> expect;
};

const OutcomeCase kOutcomes[] = {
    {"FileBackWithAttributes", [](Machine& m) { m.files.SetFileAttributes(kDll, kFileAttributeNormal); m.files.DeleteFile(kDll); },
     nullptr, backup::RestoreOutcome::kRestored,
     [](sim::SimMachine& sim) {
       // The removal clears the read-only attribute before deleting, yet the restore must bring
       // back the original attributes along with the bytes.
       EXPECT_EQ(sim.files.Contents(kDll), "MZ family");
       uint32_t attributes = 0;
       sim.files.GetFileAttributes(kDll, &attributes);
       EXPECT_EQ(attributes, kFileAttributeReadOnly | kFileAttributeArchive);
     }},
    {"FileThereAgainIsLeft", [](Machine& m) { m.files.SetFileAttributes(kDll, kFileAttributeNormal); m.files.DeleteFile(kDll); },
     [](sim::SimMachine& sim) { sim.files.AddFile(kDll, "MZ newer"); }, backup::RestoreOutcome::kAlreadyThere,
     [](sim::SimMachine& sim) { EXPECT_EQ(sim.files.Contents(kDll), "MZ newer"); }},
    {"IniLineAtItsPlace", [](Machine& m) { Cut(m, "Port=LPT1\r\n"); }, nullptr, backup::RestoreOutcome::kRestored,
     [](sim::SimMachine& sim) {
       // With no change since, the cut line returns to its old place, between the section header
       // and Ports.
       EXPECT_EQ(sim.files.Contents(kIni), "[Corvane]\r\nPort=LPT1\r\nPorts=shared\r\n[Osterby]\r\nPort=LPT2\r\n");
     }},
    {"IniLineIntoItsSectionOfAChangedFile", [](Machine& m) { Cut(m, "Port=LPT1\r\n"); },
     [](sim::SimMachine& sim) { sim.files.AddFile(kIni, sim.files.Contents(kIni) + "[Later]\r\nA=1\r\n"); },
     backup::RestoreOutcome::kRestored,
     [](sim::SimMachine& sim) {
       // Another program appended a section; the line still goes back into [Corvane], and [Later]
       // stays at the end.
       EXPECT_EQ(sim.files.Contents(kIni), "[Corvane]\r\nPort=LPT1\r\nPorts=shared\r\n[Osterby]\r\nPort=LPT2\r\n[Later]\r\nA=1\r\n");
     }},
    {"IniKeyWithAValueAgainIsLeft", [](Machine& m) { Cut(m, "Port=LPT1\r\n"); },
     [](sim::SimMachine& sim) { sim.files.AddFile(kIni, "[corvane]\r\nport=COM1\r\n"); }, backup::RestoreOutcome::kAlreadyThere,
     [](sim::SimMachine& sim) { EXPECT_EQ(sim.files.Contents(kIni), "[corvane]\r\nport=COM1\r\n"); }},
    {"IniSectionGone", [](Machine& m) { Cut(m, "Port=LPT1\r\n"); },
     [](sim::SimMachine& sim) { sim.files.AddFile(kIni, "[Osterby]\r\nPort=LPT2\r\n"); }, backup::RestoreOutcome::kCouldNot,
     [](sim::SimMachine& sim) { EXPECT_EQ(sim.files.Contents(kIni), "[Osterby]\r\nPort=LPT2\r\n"); }},
    {"KeyWithItsValues", [](Machine& m) { ASSERT_EQ(DeleteKey(m), kErrSuccess); }, nullptr,
     backup::RestoreOutcome::kRestored,
     [](sim::SimMachine& sim) {
       // Duplex went with the key and was never deleted on its own, yet it comes back with Path.
       EXPECT_EQ(sim.registry.GetString(kKey, "Path"), "C:\\Corvane");
       EXPECT_TRUE(sim.registry.ValueExists(kKey, "Duplex"));
     }},
    {"KeyMadeAgainKeepsItsValues", [](Machine& m) { ASSERT_EQ(DeleteKey(m), kErrSuccess); },
     [](sim::SimMachine& sim) {
       // Someone makes the key again with a new Path and an extra value. The outcome is still
       // kRestored because Duplex was missing.
       sim.registry.SetString(kKey, "Path", "E:\\mine");
       sim.registry.SetString(kKey, "Other", "x");
     },
     backup::RestoreOutcome::kRestored,
     [](sim::SimMachine& sim) {
       // The missing Duplex comes back; the new Path and Other stay as they are.
       EXPECT_TRUE(sim.registry.ValueExists(kKey, "Duplex"));
       // Values present at restore time are left alone even when their data differs from the saved
       // data.
       EXPECT_EQ(sim.registry.GetString(kKey, "Path"), "E:\\mine");
       EXPECT_EQ(sim.registry.GetString(kKey, "Other"), "x");
     }},
    {"ValueSetThenChangedIsLeft",
     [](Machine& m) {
       KeyHandle key;
       // Opens the key by its full path and overwrites Path with a NUL-ended string the test
       // builds itself.
       ASSERT_EQ(m.registry.OpenKey(kHkeyLocalMachine, "Software\\VANTORIS\\Corvane", kKeyAllAccess, &key), kErrSuccess);
       m.registry.SetValue(key, "Path", RegistryValue{kRegSz, std::string("D:\\moved\0", 9)});
       m.registry.CloseKey(key);
     },
     [](sim::SimMachine& sim) { sim.registry.SetString(kKey, "Path", "E:\\mine"); }, backup::RestoreOutcome::kAlreadyThere,
     [](sim::SimMachine& sim) { EXPECT_EQ(sim.registry.GetString(kKey, "Path"), "E:\\mine"); }},
    {"ValueSetComesBack",
     [](Machine& m) {
       KeyHandle key;
       ASSERT_EQ(m.registry.OpenKey(kHkeyLocalMachine, "Software\\VANTORIS\\Corvane", kKeyAllAccess, &key), kErrSuccess);
       m.registry.SetValue(key, "Path", RegistryValue{kRegSz, std::string("D:\\moved\0", 9)});
       // New did not exist before, so the restore must delete it again (checked below).
       m.registry.SetValue(key, "New", RegistryValue{kRegDword, std::string(4, '\0')});
       m.registry.CloseKey(key);
     },
     nullptr, backup::RestoreOutcome::kRestored,
     [](sim::SimMachine& sim) {
       // Path gets its saved data back, because nothing changed it after the removal.
       EXPECT_EQ(sim.registry.GetString(kKey, "Path"), "C:\\Corvane");
       EXPECT_FALSE(sim.registry.ValueExists(kKey, "New"));
     }},
    {"IniEntryWrittenByTheProfile",
     [](Machine& m) { ASSERT_EQ(m.profile.WritePrivateProfileString("Osterby", "Port", nullptr, kIni), kErrSuccess); },
     [](sim::SimMachine& sim) { sim.files.AddFile(kIni, sim.files.Contents(kIni) + "[Later]\r\n"); },
     backup::RestoreOutcome::kRestored,
     [](sim::SimMachine& sim) {
       // Writing a null value through the profile deleted Osterby's Port; it must be readable
       // again even though the file grew afterwards.
       char value[32];
       sim.profile.GetPrivateProfileString("Osterby", "Port", "", value, sizeof value, kIni);
       EXPECT_STREQ(value, "LPT2");
     }},
};

// Runs one test body over each entry of kOutcomes.
class RestoreOutcomes : public ::testing::TestWithParam<OutcomeCase> {};

// The backup is made in a scope of its own that ends before anyone else changes the machine; then
// come one restore, the checks, and a second restore.
TEST_P(RestoreOutcomes, LeavesWhatIsThereNow) {
  const OutcomeCase& c = GetParam();
  sim::SimMachine sim;
  Furnish(sim);
  {
    backup::BackupMachine saving(sim.machine(), kSetFolder);
    c.removal(saving.machine());
    // failures()[0] is read only when the assertion fails, that is when the list is not empty.
    ASSERT_TRUE(saving.failures().empty()) << saving.failures()[0].reason;
  }
  // Cases without a later change pass null here.
  if (c.since) c.since(sim);
  const backup::RestoreResult result = backup::RestoreBackupSet(sim.machine(), kSetFolder);
  ASSERT_FALSE(result.refused) << result.refusal;
  ASSERT_FALSE(result.items.empty());
  // Outcomes are compared through OutcomeText, so a mismatch prints readable names, followed by
  // the item and the restore's reason.
  EXPECT_EQ(backup::OutcomeText(result.items.front().outcome), std::string(backup::OutcomeText(c.outcome)))
      << result.items.front().item << ": " << result.items.front().why;
  c.expect(sim);
  // And again: nothing more changes.
  const std::string once = sim.Dump();
  const backup::RestoreResult again = backup::RestoreBackupSet(sim.machine(), kSetFolder);
  EXPECT_EQ(sim.Dump(), once);
  for (const auto& item : again.items) EXPECT_NE(item.outcome, backup::RestoreOutcome::kRestored) << item.item;
}

// Names each instance after its case, so a failure shows which change went wrong.
INSTANTIATE_TEST_SUITE_P(Changes, RestoreOutcomes, ::testing::ValuesIn(kOutcomes),
                         [](const ::testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.name); });

// A save that cannot be made stops the change: a file another program
// holds without letting it be read, a set folder that already holds a set.
TEST(BackupRefusal, TheChangeIsNotMade) {
  {
    // With share mode 0 the backup cannot read the DLL to save it, so queuing its deletion for the
    // restart is refused and no pending rename appears.
    sim::SimMachine sim;
    Furnish(sim);
    sim.files.HoldOpen(kDll, 0);
    backup::BackupMachine saving(sim.machine(), kSetFolder);
    EXPECT_EQ(saving.machine().files.MoveFileEx(kDll, nullptr, kMoveFileDelayUntilReboot), backup::kErrBackupFailed);
    EXPECT_TRUE(sim.files.PendingRenames().empty());
    ASSERT_EQ(saving.failures().size(), 1u);
    EXPECT_EQ(saving.failures()[0].error, kErrSharingViolation);
    EXPECT_EQ(saving.failures()[0].item, kDll);
    // The journal's last record stays, marked as a failed backup, as evidence of the attempt.
    EXPECT_EQ(saving.journal().back().state, backup::state::kBackupFailed);
  }
  {
    // A journal.txt already in the set folder makes Start fail. After that every change through
    // the backup is refused, and the machine dump stays the same.
    sim::SimMachine sim;
    Furnish(sim);
    sim.files.AddFile(std::string(kSetFolder) + "\\journal.txt", "someone else's set\n");
    backup::BackupMachine saving(sim.machine(), kSetFolder);
    EXPECT_EQ(saving.Start(), kErrAlreadyExists);
    const std::string before = sim.Dump();
    EXPECT_EQ(DeleteKey(saving.machine()), backup::kErrBackupFailed);
    EXPECT_EQ(saving.machine().files.DeleteFile(kDll), backup::kErrBackupFailed);
    EXPECT_EQ(sim.Dump(), before);
    // DeleteKey tries the Path value and then the key, and DeleteFile tries the DLL: three
    // refusals in all.
    EXPECT_EQ(saving.failures().size(), 3u);  // the value, the key, the file
  }
}

}  // namespace
}  // namespace prunex::backup_tests
