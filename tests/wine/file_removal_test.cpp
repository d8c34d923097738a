// The file step on the real machine, through the real adapter: copies of a
// file in staged exact, search and OEM folders are deleted where the step
// reaches them; one held open by another holder is scheduled with the
// platform's delayed move, which the platform records in the registry value
// PendingFileRenameOperations and carries out at its next start; unrelated
// and too-deep copies stay.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cleanup/file_removal.h"
#include "tests/platform/world.h"

namespace prunex::wine_tests {
namespace {

using namespace platform;

constexpr char kName[] = "VTR7KWINE.DLL";
constexpr char kSessionManager[] = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

// The texts of the pending-operations value, lower case, as the platform
// stores them ("\??\C:\..." then the target, empty for a deletion).
std::vector<std::string> PendingOperations(Machine& machine) {
  std::vector<std::string> out;
  KeyHandle key;
  if (machine.registry.OpenKey(kHkeyLocalMachine, kSessionManager, kKeyRead, &key) != kErrSuccess) return out;
  RegistryValue value;
  if (machine.registry.QueryValue(key, "PendingFileRenameOperations", &value) == kErrSuccess) {
    size_t start = 0;
    while (start < value.data.size()) {
      size_t end = value.data.find('\0', start);
      if (end == std::string::npos) end = value.data.size();
      std::string text = value.data.substr(start, end - start);
      for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
      out.push_back(text);
      start = end + 1;
    }
  }
  machine.registry.CloseKey(key);
  return out;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return text;
}

bool Exists(Machine& machine, const std::string& path) {
  uint32_t attributes = 0;
  return machine.files.GetFileAttributes(path, &attributes) == kErrSuccess;
}

class RealFileRemoval : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = platform::conformance::MakeWorld();
    root_ = world_->ScratchFolder() + "-files\\";
    for (const char* folder : {"", "sys\\", "sys\\sub\\", "drivers\\", "drivers\\3\\", "drivers\\3\\a\\",
                               "drivers\\3\\a\\b\\", "oem\\", "oem\\x\\", "oem\\x\\y\\", "oem\\x\\y\\z\\", "other\\"}) {
      machine().files.CreateDirectory(root_ + folder);
    }
    for (const char* file : {"sys\\", "sys\\sub\\", "drivers\\3\\", "drivers\\3\\a\\", "drivers\\3\\a\\b\\", "oem\\x\\y\\z\\",
                             "other\\"}) {
      ASSERT_EQ(machine().files.WriteWholeFile(root_ + file + kName, "MZ"), kErrSuccess) << file;
    }
    ASSERT_EQ(machine().files.WriteWholeFile(root_ + "drivers\\3\\neighbour.dll", "MZ"), kErrSuccess);
  }

  void TearDown() override {
    world_->Release(Held());
    RemoveTree(root_);
    world_.reset();
  }

  void RemoveTree(const std::string& folder) {
    std::vector<FindData> entries;
    if (machine().files.FindFiles(folder + "*", &entries) == kErrSuccess) {
      for (const FindData& e : entries) {
        if (e.name == "." || e.name == "..") continue;
        if (e.attributes & kFileAttributeDirectory) {
          RemoveTree(folder + e.name + "\\");
        } else {
          machine().files.DeleteFile(folder + e.name);
        }
      }
    }
    machine().files.RemoveDirectory(folder);
  }

  Machine& machine() { return world_->machine(); }
  std::string Held() const { return root_ + "drivers\\3\\a\\" + kName; }

  std::unique_ptr<platform::conformance::PlatformWorld> world_;
  std::string root_;
};

TEST_F(RealFileRemoval, ReachableCopiesGoAHeldOneIsScheduledTheRestStay) {
  world_->HoldOpen(Held(), 0);
  CPlatformInfo platform(machine().system);
  ASSERT_EQ(platform.GetPlatformFamily(), PF_WINNT);
  FileSearchFolders folders;
  folders.exactFolders.Append((root_ + "sys\\").c_str());
  folders.searchFolders.Append((root_ + "drivers\\").c_str());
  CProfileDatabase database;
  database.removalPlan.files.Append(kName);
  database.removalPlan.oemPaths.Append((root_ + "oem\\").c_str());
  database.keptPrinterCount = 1;
  FileRemovalContext context{machine(), platform, database, folders};

  const DWORD start = ::GetTickCount();
  RemoveFiles(context);
  EXPECT_LT(::GetTickCount() - start, 30000u);

  struct Expect {
    std::string path;
    bool exists;
  } expectations[] = {
      {root_ + "sys\\" + kName, false},
      {root_ + "sys\\sub\\" + kName, true},          // below an exact folder
      {root_ + "drivers\\3\\" + kName, false},
      {Held(), true},                                // in use: at the restart
      {root_ + "drivers\\3\\a\\b\\" + kName, true},  // three levels down
      {root_ + "drivers\\3\\neighbour.dll", true},
      {root_ + "oem\\x\\y\\z\\" + kName, false},     // three below an OEM path
      {root_ + "oem\\x\\", false},                   // emptied, so removed
      {root_ + "oem\\", false},                      // the OEM folder too
      {root_ + "other\\" + kName, true},
  };
  for (const Expect& e : expectations) EXPECT_EQ(Exists(machine(), e.path), e.exists) << e.path;
  EXPECT_EQ(database.rebootNeeded, 1);

  // The delayed move is the platform's own record: the file's NT name,
  // then an empty target.
  const std::vector<std::string> pending = PendingOperations(machine());
  const std::string ntName = "\\??\\" + Lower(Held());
  bool found = false;
  for (size_t i = 0; i + 1 < pending.size(); ++i) {
    if (pending[i] == ntName) {
      found = true;
      EXPECT_EQ(pending[i + 1], "") << "a deletion has no target";
    }
  }
  EXPECT_TRUE(found) << "not in PendingFileRenameOperations: " << ntName;

  // The next start: the holder is gone, and Wine's start-up program in its
  // restart role carries the recorded operations out.
  world_->Release(Held());
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  std::string commandLine = "wineboot.exe -r";
  ASSERT_TRUE(::CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                               &process));
  const DWORD waited = ::WaitForSingleObject(process.hProcess, 60000);
  if (waited != WAIT_OBJECT_0) ::TerminateProcess(process.hProcess, 1);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0) << "the restart took longer than a minute";
  EXPECT_FALSE(Exists(machine(), Held())) << "gone after the restart";
  EXPECT_TRUE(Exists(machine(), root_ + "other\\" + kName)) << "an unrelated copy stays";
  for (const std::string& text : PendingOperations(machine())) EXPECT_NE(text, ntName) << "carried out and forgotten";
}

}  // namespace
}  // namespace prunex::wine_tests
