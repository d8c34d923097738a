// Finding and loading scripts while platform calls fail: a failed read may
// cost a script or a setting, never widen what the removal takes.
#include <gtest/gtest.h>

#include <algorithm>

#include "script_test_util.h"
#include "tests/support/fault_loop.h"

namespace prunex {
namespace {

using platform::instrumented::Operation;
using testing::FaultLoop;
using testing::FaultRun;

constexpr char kScript[] = "C:\\Drivers\\Qunz__7K.unv";
constexpr char kProgramFolder[] = "C:\\Program Files\\Prunex";

// The worked example sets both settings that go through the profile reader:
// the OEM INF match text and the scanner's product key.
TEST(LoadUninstallScript, FaultLoop) {
  CProfileDatabase db;
  FaultLoop loop;
  loop.arrange = [](platform::sim::SimMachine& sim) { sim.files.AddFile(kScript, testing::ReadFixture("worked_example.unv")); };
  loop.work = [&db](platform::Machine& machine) {
    db = CProfileDatabase();
    return LoadUninstallScript(db, kScript, machine.files, machine.profile) ? 1 : 0;
  };
  loop.check = [&db](const FaultRun& run) {
    const bool read = !run.Failed(Operation::kReadWholeFile);
    EXPECT_EQ(run.result, read ? 1 : 0);
    EXPECT_EQ(db.profiles.size(), read ? 5u : 0u);
    // An empty match text would match every OEM INF file: a failed read of
    // it must leave the removal of OEM INF files off.
    const bool oem = read && !run.FailedOn(Operation::kGetPrivateProfileString, "OEMInfMatchLineString");
    EXPECT_EQ(db.removeOemInf, oem ? 1 : 0);
    EXPECT_EQ(db.oemInfMatchLineString.str(), oem ? "Corvane" : "");
    EXPECT_EQ(db.oemInfMatchLineNumber, oem ? 2 : 0);
    const bool scanner = read && !run.FailedOn(Operation::kGetPrivateProfileString, "ProductGUID_");
    EXPECT_EQ(db.uninstallScanner, scanner ? 1 : 0);
    EXPECT_EQ(db.scannerProductKey.str(), scanner ? "CorvaneScan" : "");
  };
  testing::RunOnSimulatedMachine(loop);
}

// The search moves the current folder and must bring it back to the
// program's folder whatever failed on the way, unless bringing it back is
// what failed.
TEST(FindScriptFiles, FaultLoop) {
  FaultLoop loop;
  loop.arrange = [](platform::sim::SimMachine& sim) {
    sim.files.AddFile(kScript, "[UnPrinterDrivers]\r\n");
    sim.files.AddFolder(kProgramFolder);
    sim.files.SetCurrentDirectory(kProgramFolder);
  };
  loop.work = [](platform::Machine& machine) {
    EntryList paths;
    FindScriptFiles(paths, "C:\\Drivers\\", kScriptFileName, machine.files, kProgramFolder);
    return static_cast<int>(paths.size());
  };
  loop.allowedChanges = {"- folder current ", "+ folder current "};
  loop.check = [](const FaultRun& run) {
    const bool entered = !run.FailedOn(Operation::kSetCurrentDirectory, "Drivers");
    EXPECT_EQ(run.result, entered && !run.Failed(Operation::kFindFiles) ? 1 : 0);
    const bool leftThere = entered && run.FailedOn(Operation::kSetCurrentDirectory, kProgramFolder);
    const bool moved = std::any_of(run.changes.begin(), run.changes.end(), [](const std::string& c) {
      return c.rfind("+ folder current C:\\Drivers", 0) == 0;
    });
    EXPECT_EQ(moved, leftThere);
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex
