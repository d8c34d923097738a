// The shortcut step on the real machine: shell links made by the test in
// the real start-menu folders (the user's and the all-users programs and
// start-up folders), removed by the step through the real adapter, and the
// Program Manager asked over DDE to delete an item.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros

#include <gtest/gtest.h>
#include <objbase.h>
#include <shobjidl.h>

#include <string>
#include <vector>

#include "cleanup/shortcut_removal.h"
#include "platform/instrumented/instrumented_machine.h"
#include "tests/platform/world.h"

namespace prunex::wine_tests {
namespace {

using namespace platform;
using platform::instrumented::Operation;

// Made when missing: a prefix need not have every start-menu folder yet.
std::string ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, csidl | CSIDL_FLAG_CREATE, nullptr, 0, path))) return {};
  return path;
}

bool Exists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// A real shell link to the system's notepad, folders made as needed.
bool MakeShellLink(const std::string& path) {
  const std::string folder = path.substr(0, path.rfind('\\'));
  ::SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
  IShellLinkA* link = nullptr;
  if (FAILED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                                reinterpret_cast<void**>(&link)))) {
    return false;
  }
  char notepad[MAX_PATH] = {};
  ::GetSystemDirectoryA(notepad, MAX_PATH);
  link->SetPath((std::string(notepad) + "\\notepad.exe").c_str());
  IPersistFile* file = nullptr;
  bool saved = false;
  if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
    wchar_t wide[MAX_PATH] = {};
    ::MultiByteToWideChar(CP_ACP, 0, path.c_str(), -1, wide, MAX_PATH);
    saved = SUCCEEDED(file->Save(wide, TRUE));
    file->Release();
  }
  link->Release();
  return saved && Exists(path);
}

class ShortcutRemovalOnWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(SUCCEEDED(::CoInitialize(nullptr)));
    world_ = conformance::MakeWorld();
    tag_ = std::to_string(::GetCurrentProcessId());
    userPrograms_ = ShellFolder(CSIDL_PROGRAMS);
    commonPrograms_ = ShellFolder(CSIDL_COMMON_PROGRAMS);
    userStartup_ = ShellFolder(CSIDL_STARTUP);
    commonStartup_ = ShellFolder(CSIDL_COMMON_STARTUP);
    ASSERT_FALSE(userPrograms_.empty() || commonPrograms_.empty() || userStartup_.empty() || commonStartup_.empty());
  }
  void TearDown() override {
    // The test's own clean-up, whatever the step left.
    for (auto it = made_.rbegin(); it != made_.rend(); ++it) {
      ::DeleteFileA(it->c_str());
      ::RemoveDirectoryA(it->c_str());
    }
    world_.reset();
    ::CoUninitialize();
  }

  // The folder is the test's to remove only when the test made it: the
  // start-menu folders themselves stay.
  void Remember(const std::string& path) {
    const std::string folder = path.substr(0, path.rfind('\\'));
    if (!Exists(folder)) made_.push_back(folder);
    made_.push_back(path);
  }
  std::string Link(const std::string& path) {
    Remember(path);
    EXPECT_TRUE(MakeShellLink(path)) << path;
    return path;
  }
  std::string File(const std::string& path) {
    Remember(path);
    ::SHCreateDirectoryExA(nullptr, path.substr(0, path.rfind('\\')).c_str(), nullptr);
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    EXPECT_NE(h, INVALID_HANDLE_VALUE) << path;
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
    return path;
  }

  std::unique_ptr<conformance::PlatformWorld> world_;
  std::string tag_;
  std::string userPrograms_, commonPrograms_, userStartup_, commonStartup_;
  std::vector<std::string> made_;
};

TEST_F(ShortcutRemovalOnWine, TheNamedShortcutsAndTheEmptiedGroupGoTheRestStays) {
  const std::string group = "Prunex Vela " + tag_;
  const std::string docs = "Prunex Vela Docs " + tag_;
  const std::string shortcut = "Vela Monitor " + tag_;
  const std::vector<std::string> named = {
      Link(userPrograms_ + "\\" + group + "\\" + shortcut + ".lnk"),
      Link(commonPrograms_ + "\\" + group + "\\" + shortcut + ".lnk"),
      Link(userStartup_ + "\\" + shortcut + ".lnk"),
      Link(commonStartup_ + "\\" + shortcut + ".lnk"),
  };
  const std::vector<std::string> staying = {
      Link(userPrograms_ + "\\" + group + "\\Vela Readme.lnk"),  // unrelated, keeps the user's group
      Link(userPrograms_ + "\\" + shortcut + ".lnk"),           // the programs folder itself is no location
      File(commonPrograms_ + "\\" + docs + "\\Readme.txt"),      // a group that does not become empty
  };
  const std::string emptiedGroup = commonPrograms_ + "\\" + group;

  instrumented::InstrumentedMachine wrapped(world_->machine());
  CPlatformInfo platform(world_->machine().system);
  ASSERT_EQ(platform.GetPlatformFamily(), PF_WINNT);
  CStringLoader strings(wrapped.machine());
  CProfileDatabase database;
  // The group-only entry sorts before the entry with the shortcut, so it
  // comes after it: the group is empty by then.
  for (const std::string& e : {group + ",\"" + shortcut + "\",startup", group, docs}) {
    database.removalPlan.shortcuts.Append(e.c_str());
  }
  CleanupContext context{wrapped.machine(), platform, strings, database};
  const DWORD start = ::GetTickCount();
  RemoveShortcuts(context);
  const DWORD elapsed = ::GetTickCount() - start;

  for (const std::string& path : named) EXPECT_FALSE(Exists(path)) << path;
  EXPECT_FALSE(Exists(emptiedGroup));
  for (const std::string& path : staying) EXPECT_TRUE(Exists(path)) << path;
  EXPECT_TRUE(Exists(userPrograms_ + "\\" + group)) << "the user's group is not the one an NT system removes";
  EXPECT_TRUE(Exists(commonPrograms_ + "\\" + docs));
  EXPECT_GE(elapsed, kGroupFolderWaitMs) << "the group that stays full is waited for";
  EXPECT_LT(elapsed, kGroupFolderWaitMs + 10000);
  EXPECT_EQ(database.rebootNeeded, 0);
  EXPECT_TRUE(wrapped.instruments().OpenHandles().empty());
}

TEST_F(ShortcutRemovalOnWine, TheProgramManagerDeletesAnItemOfAGroupItKnows) {
  const std::string group = "Prunex Progman " + tag_;
  world_->AddProgramItem(group, "Vela Monitor");
  world_->AddProgramItem(group, "Vela Readme");

  instrumented::InstrumentedMachine wrapped(world_->machine());
  const bool accepted = RemoveProgmanItem(wrapped.machine(), group.c_str(), "Vela Monitor");
  EXPECT_TRUE(wrapped.instruments().OpenHandles().empty());
  if (wrapped.instruments().CallCount(Operation::kDdeExecute) == 0) {
    GTEST_SKIP() << "no conversation with PROGMAN: under Wine the Program Manager answers only when DISPLAY was "
                    "set as the session started";
  }
  EXPECT_TRUE(accepted);
  EXPECT_FALSE(world_->HasProgramItem(group, "Vela Monitor"));
  EXPECT_TRUE(world_->HasProgramItem(group, "Vela Readme"));

  // A group it does not know. Windows' Program Manager refuses to show it,
  // and no DeleteItem follows; Wine's shows it all the same (a window on a
  // folder that is not there) and refuses the DeleteItem that follows.
  instrumented::InstrumentedMachine again(world_->machine());
  EXPECT_FALSE(RemoveProgmanItem(again.machine(), ("Prunex No Such Group " + tag_).c_str(), "Vela Readme"));
  const std::vector<instrumented::CallRecord>& executed = again.instruments().Log();
  ASSERT_FALSE(executed.empty());
  EXPECT_EQ(executed[0].operation, Operation::kDdeExecute);
  if (executed[0].succeeded) {
    ASSERT_EQ(executed.size(), 2u) << "Wine";
    EXPECT_FALSE(executed[1].succeeded);
  } else {
    EXPECT_EQ(executed.size(), 1u);
  }
  EXPECT_TRUE(world_->HasProgramItem(group, "Vela Readme"));
  EXPECT_TRUE(again.instruments().OpenHandles().empty());
}

}  // namespace
}  // namespace prunex::wine_tests
