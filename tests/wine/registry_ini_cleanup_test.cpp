// The registry, INI and load/run steps on the real machine: key trees, INI
// files and Run values staged in the prefix through the real adapter, the
// steps run through the instruments, and everything read back.
#include "platform/win32/win32_api.h"  // first: Windows headers without the A/W name macros

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cleanup/ini_entries.h"
#include "cleanup/load_run_entries.h"
#include "cleanup/registry_entries.h"
#include "platform/instrumented/instrumented_machine.h"
#include "platform/sim/sim_machine.h"
#include "tests/platform/world.h"
#include "tests/support/registry_probe.h"

namespace prunex::wine_tests {
namespace {

using namespace platform;
using prunex::testing::KeyExists;
using prunex::testing::DeleteValue;
using prunex::testing::RemoveTree;
using prunex::testing::SetString;
using prunex::testing::ValueExists;
using platform::instrumented::Operation;

constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";

std::vector<std::string> DeletedKeys(const instrumented::Instruments& instruments) {
  std::vector<std::string> out;
  for (const instrumented::CallRecord& r : instruments.Log()) {
    if (r.operation == Operation::kRegDeleteKey && r.succeeded) out.push_back(r.subject);
  }
  return out;
}

class RegistryIniCleanupOnWine : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = conformance::MakeWorld();
    tag_ = std::to_string(::GetCurrentProcessId());
    ASSERT_EQ(real().files.GetWindowsDirectory(260, &windows_), kErrSuccess);
  }
  Machine& real() { return world_->machine(); }

  std::unique_ptr<conformance::PlatformWorld> world_;
  std::string tag_;
  std::string windows_;
};

TEST_F(RegistryIniCleanupOnWine, KeyTreesGoDeepestFirstAndLookAlikesStay) {
  Machine& m = real();
  const std::string base = "Software\\PrunexCleanup" + tag_;
  const std::string tree = base + "\\Tree";
  SetString(m, kHkeyCurrentUser, tree, "Version", "7.1");
  SetString(m, kHkeyCurrentUser, tree + "\\Drivers\\Vela 7K\\Files\\Extra", "Name", "vela.dll");
  SetString(m, kHkeyCurrentUser, tree + "\\OEMPaths", "Path1", "C:\\VELA");
  SetString(m, kHkeyCurrentUser, base + "\\Tree2\\Drivers", "Model", "look-alike, longer name");
  SetString(m, kHkeyCurrentUser, base + "\\Tre", "Model", "look-alike, shorter name");
  SetString(m, kHkeyCurrentUser, base + "\\Values", "Tray", "1");
  SetString(m, kHkeyCurrentUser, base + "\\Values", "Tray2", "1");
  SetString(m, kHkeyCurrentUser, base + "\\Keyed\\Sub", "x", "1");
  SetString(m, kHkeyCurrentUser, base + "\\Busy\\Child", "x", "1");
  // The program-groups key the step always tries first, staged only where
  // the prefix has no maker key of its own.
  const bool makerKeyExisted = KeyExists(m, kHkeyLocalMachine, "SOFTWARE\\VANTORIS");
  if (!makerKeyExisted) SetString(m, kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\OEM7K\\ProgramGroups", "", "");

  {
    instrumented::InstrumentedMachine wrapped(m);
    sim::SimMachine probe;  // the page's probe: an NT machine as this one is
    CPlatformInfo platform(probe.machine().system);
    CStringLoader strings(wrapped.machine());
    CProfileDatabase database;
    for (const std::string& e : {
             "HKCU,\"" + tree + "\",\"\",1",
             "HKCU,\"" + base + "\\Values\",\"Tray\"",
             "HKCU,\"" + base + "\\Keyed\",\"\",0",
             "HKCU,\"" + base + "\\Keyed\\Sub\",\"\",0",
             "HKCU,\"" + base + "\\Busy\",\"\",0",
             std::string("HKCU,\"\",\"\",1"),
             "HKCU,\"" + base + "\\Tre\"",
         }) {
      database.removalPlan.registryKeys.Append(e.c_str());
    }
    CleanupContext context{wrapped.machine(), platform, strings, database};
    RemoveRegistryEntries(context);

    EXPECT_TRUE(wrapped.instruments().OpenHandles().empty());
    const std::string hkcuTree = "HKCU\\" + tree;
    const std::vector<std::string> expected = {
        // Entries in descending order: Values, Tree, Tre, Keyed\Sub, Keyed, Busy.
        "HKLM\\SOFTWARE\\VANTORIS\\OEM7K\\ProgramGroups",
        hkcuTree + "\\Drivers\\Vela 7K\\Files\\Extra",
        hkcuTree + "\\Drivers\\Vela 7K\\Files",
        hkcuTree + "\\Drivers\\Vela 7K",
        hkcuTree + "\\Drivers",
        hkcuTree + "\\OEMPaths",
        hkcuTree,
        "HKCU\\" + base + "\\Keyed\\Sub",
        "HKCU\\" + base + "\\Keyed",
    };
    std::vector<std::string> deleted = DeletedKeys(wrapped.instruments());
    if (makerKeyExisted) {
      // The prefix's own maker key was not staged: what became of it is not asked.
      deleted.erase(std::remove(deleted.begin(), deleted.end(), expected[0]), deleted.end());
      EXPECT_EQ(deleted, std::vector<std::string>(expected.begin() + 1, expected.end()));
    } else {
      EXPECT_EQ(deleted, expected) << "the registry's own enumeration order, deepest first";
    }
  }

  EXPECT_FALSE(KeyExists(m, kHkeyCurrentUser, tree));
  EXPECT_FALSE(KeyExists(m, kHkeyCurrentUser, base + "\\Keyed"));
  EXPECT_FALSE(ValueExists(m, kHkeyCurrentUser, base + "\\Values", "Tray"));
  EXPECT_TRUE(ValueExists(m, kHkeyCurrentUser, base + "\\Values", "Tray2"));
  EXPECT_TRUE(KeyExists(m, kHkeyCurrentUser, base + "\\Tree2\\Drivers"));
  EXPECT_TRUE(KeyExists(m, kHkeyCurrentUser, base + "\\Tre")) << "an entry with a single comma is passed over";
  EXPECT_TRUE(KeyExists(m, kHkeyCurrentUser, base + "\\Busy\\Child"));
  EXPECT_TRUE(KeyExists(m, kHkeyCurrentUser, "Software")) << "an empty sub-key must not empty the hive";
  if (!makerKeyExisted) {
    EXPECT_FALSE(KeyExists(m, kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\OEM7K\\ProgramGroups"));
    RemoveTree(m, kHkeyLocalMachine, "SOFTWARE\\VANTORIS");
  }
  RemoveTree(m, kHkeyCurrentUser, base);
}

TEST_F(RegistryIniCleanupOnWine, IniLinesAreCutAndEveryOtherByteStays) {
  Machine& m = real();
  const std::string winIni = windows_ + "\\win.ini";
  std::string savedWinIni;
  const bool winIniExisted = m.files.ReadWholeFile(winIni, kFileShareRead, &savedWinIni) == kErrSuccess;
  const std::string section = "PrunexCleanup" + tag_;
  const std::string winAdded = "\r\n[" + section + "]\r\nBefore=1\r\n  VelaPort=LPT1:\r\nVelaPort2=x\r\nAfter=2\r\n";
  const std::string winExpected = "\r\n[" + section + "]\r\nBefore=1\r\n  VelaPort2=x\r\nAfter=2\r\n";
  ASSERT_EQ(m.files.WriteWholeFile(winIni, savedWinIni + winAdded), kErrSuccess);

  const std::string privateName = "prunex" + tag_ + ".ini";
  const std::string privateIni = windows_ + "\\" + privateName;
  const std::string privateContent =
      "; Vela settings\r\n[Vela]\r\nOther=Ports=x\r\n;Ports=old\r\nPorts=LPT1:\r\nTray=1\r\n[Keep]\r\nPorts=COM1:";
  const std::string privateExpected =
      "; Vela settings\r\n[Vela]\r\nOther=Ports=x\r\n;Ports=old\r\nTray=1\r\n[Keep]\r\nPorts=COM1:";
  ASSERT_EQ(m.files.WriteWholeFile(privateIni, privateContent), kErrSuccess);

  {
    instrumented::InstrumentedMachine wrapped(m);
    sim::SimMachine probe;
    CPlatformInfo platform(probe.machine().system);
    CStringLoader strings(wrapped.machine());
    CProfileDatabase database;
    database.removalPlan.deleteIni.Append(("WIN.INI," + section + ",VelaPort").c_str());
    database.removalPlan.deleteIni.Append((privateName + ",Vela,Ports").c_str());
    // A key that only begins another line's name cuts nothing: "Tray" stays.
    database.removalPlan.deleteIni.Append((privateName + ",Vela,Tra").c_str());
    // An entry of another folder names another file: the Windows folder's
    // file of that name keeps its "Ports" of [Keep].
    database.removalPlan.deleteIni.Append(("C:\\nowhere\\" + privateName + ",Keep,Ports").c_str());
    CleanupContext context{wrapped.machine(), platform, strings, database};
    RemoveIniEntries(context);
    EXPECT_TRUE(wrapped.instruments().Logged(Operation::kRewriteFile, windows_ + "\\WIN.INI")) << "the name as the entry spells it";
    EXPECT_TRUE(wrapped.instruments().Logged(Operation::kRewriteFile, privateIni));
  }

  std::string bytes;
  ASSERT_EQ(m.files.ReadWholeFile(winIni, kFileShareRead, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, savedWinIni + winExpected) << "win.ini byte for byte";
  ASSERT_EQ(m.files.ReadWholeFile(privateIni, kFileShareRead, &bytes), kErrSuccess);
  EXPECT_EQ(bytes, privateExpected);
  // The platform's own reader agrees.
  char value[64] = {};
  m.profile.GetPrivateProfileString("Vela", "Ports", "gone", value, sizeof value, privateName.c_str());
  EXPECT_STREQ(value, "gone");
  m.profile.GetPrivateProfileString("Keep", "Ports", "", value, sizeof value, privateName.c_str());
  EXPECT_STREQ(value, "COM1:");

  if (winIniExisted) {
    EXPECT_EQ(m.files.WriteWholeFile(winIni, savedWinIni), kErrSuccess);
  } else {
    m.files.DeleteFile(winIni);
  }
  m.files.DeleteFile(privateIni);
}

TEST_F(RegistryIniCleanupOnWine, RunValuesGoAndLookAlikesStay) {
  Machine& m = real();
  const std::string name = "PrunexVela" + tag_;
  SetString(m, kHkeyLocalMachine, kRunKey, name, "C:\\VELA\\velamon.exe");
  SetString(m, kHkeyLocalMachine, kRunKey, name + "2", "C:\\VELA\\velamon2.exe");
  SetString(m, kHkeyCurrentUser, kRunKey, name, "C:\\VELA\\velamon.exe");
  {
    instrumented::InstrumentedMachine wrapped(m);
    sim::SimMachine probe;
    CPlatformInfo platform(probe.machine().system);
    ASSERT_EQ(platform.GetPlatformFamily(), PF_WINNT);
    CStringLoader strings(wrapped.machine());  // the program's string table is linked in
    CProfileDatabase database;
    database.removalPlan.deleteLoadRun.Append(("\"" + name + "\",\"velamon.exe\"").c_str());
    CleanupContext context{wrapped.machine(), platform, strings, database};
    ASSERT_STREQ(strings.GetString(51), kRunKey) << "the Run key's path from the string table";
    RemoveLoadRunEntries(context);
    EXPECT_TRUE(wrapped.instruments().OpenHandles().empty());
  }
  EXPECT_FALSE(ValueExists(m, kHkeyLocalMachine, kRunKey, name));
  EXPECT_TRUE(ValueExists(m, kHkeyLocalMachine, kRunKey, name + "2"));
  EXPECT_TRUE(ValueExists(m, kHkeyCurrentUser, kRunKey, name)) << "the user's Run key is not the machine's";
  DeleteValue(m, kHkeyLocalMachine, kRunKey, name);
  DeleteValue(m, kHkeyLocalMachine, kRunKey, name + "2");
  DeleteValue(m, kHkeyCurrentUser, kRunKey, name);
}

// The Win32s branch through the real profile functions: the load line of
// WIN.INI's "windows" section, which this platform keeps for the program.
TEST_F(RegistryIniCleanupOnWine, TheLoadLineLosesItsWordThroughTheProfileFunctions) {
  Machine& m = real();
  char saved[512] = {};
  const uint32_t savedCount = m.profile.GetProfileString("windows", "load", "\x01", saved, sizeof saved);
  const bool hadLoad = !(savedCount == 1 && saved[0] == '\x01');
  const std::string word = "prunexvela" + tag_ + ".exe";
  ASSERT_EQ(m.profile.WriteProfileString("windows", "load", ("a.exe " + word + " b.exe").c_str()), kErrSuccess);
  {
    instrumented::InstrumentedMachine wrapped(m);
    sim::SimMachine probe;
    probe.system.SetVersion(kVerPlatformWin32s, 3, 11);
    CPlatformInfo platform(probe.machine().system);
    CStringLoader strings(wrapped.machine());
    CProfileDatabase database;
    CleanupContext context{wrapped.machine(), platform, strings, database};
    EXPECT_TRUE(RemoveLoadRunEntry(context, "PrunexVela", word.c_str()));
    EXPECT_FALSE(RemoveLoadRunEntry(context, "PrunexVela", "b")) << "part of a longer word";
  }
  char line[512] = {};
  m.profile.GetProfileString("windows", "load", "", line, sizeof line);
  EXPECT_STREQ(line, "a.exe b.exe");
  m.profile.WriteProfileString("windows", "load", hadLoad ? saved : nullptr);
}

}  // namespace
}  // namespace prunex::wine_tests
