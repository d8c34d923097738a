// The four folders the loading sequence searches for uninstall scripts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script_discovery.h"
#include "script_test_util.h"
#include "tests/support/folder_layout.h"

namespace prunex {
namespace {

using testing::InstrumentedSim;
using testing::Texts;
namespace layout = testing::layout;
using Strings = std::vector<std::string>;
using platform::instrumented::Operation;

constexpr const char* kProgramFolder = "C:\\Program Files\\Prunex\\";

std::string In(const char* folder, const char* name = kScriptFileName) { return std::string(folder) + name; }

TEST(ScriptDiscovery, FourFoldersSortedEachPathOnce) {
  InstrumentedSim sim;
  const std::string driversThree = std::string(layout::kPrinterDrivers) + "3\\";
  sim.files.AddFile(In(layout::kPrinterDrivers), "x");
  sim.files.AddFile(In(driversThree.c_str(), "QUNZ__7K.UNV"), "x");
  sim.files.AddFile(In(kProgramFolder), "x");
  sim.files.AddFile(In(layout::kSystem), "x");
  // Neither a script of another name, nor one deeper down, nor a folder
  // named like the script, nor the 95 driver folder.
  sim.files.AddFile(In(layout::kPrinterDrivers, "Qunz__7K.bak"), "x");
  sim.files.AddFile(In((driversThree + "sub\\").c_str()), "x");
  sim.files.AddFolder(In(layout::kWindows));
  sim.files.AddFile(In(layout::kPrinterDriversW40), "x");
  sim.files.SetCurrentDirectory("C:\\windows");

  EntryList scripts;
  FindUninstallScripts(sim.machine(), scripts);
  EXPECT_EQ(Texts(scripts), (Strings{In(kProgramFolder), In(layout::kSystem),
                                     In(driversThree.c_str(), "QUNZ__7K.UNV"), In(layout::kPrinterDrivers)}));
  std::string current;
  sim.files.GetCurrentDirectory(260, &current);
  EXPECT_EQ(current + "\\", kProgramFolder);
}

TEST(ScriptDiscovery, TheSameFolderReachedTwiceGivesOnePath) {
  InstrumentedSim sim;
  // The program runs from the system folder, so two of the four searches
  // find the same file.
  sim.process.SetModulePath(In(layout::kSystem, "prunex.exe"));
  sim.files.AddFile(In(layout::kSystem), "x");
  EntryList scripts;
  FindUninstallScripts(sim.machine(), scripts);
  EXPECT_EQ(Texts(scripts), Strings{In(layout::kSystem)});
}

TEST(ScriptDiscovery, AFailedDriverFolderLookupSearchesNoStrayFolder) {
  InstrumentedSim sim;
  sim.files.AddFile(In(layout::kSystem), "x");
  // With no driver folder, "3" must not be looked for below the current
  // folder's root.
  sim.files.AddFile("C:\\3\\Qunz__7K.unv", "x");
  sim.files.SetCurrentDirectory("C:\\windows");
  sim.instruments().Fail(Operation::kGetPrinterDriverDirectory, platform::kErrAccessDenied, 1, 0);
  EntryList scripts;
  FindUninstallScripts(sim.machine(), scripts);
  EXPECT_EQ(Texts(scripts), Strings{In(layout::kSystem)});
}

TEST(ScriptDiscovery, DefaultScriptSitsBesideTheProgramAndIsNeverCut) {
  const std::string deep = "C:\\" + std::string(250, 'd') + "\\";
  struct {
    std::string module;
    std::string script;
  } const cases[] = {
      {"C:\\Program Files\\Prunex\\prunex.exe", "C:\\Program Files\\Prunex\\Qunz__7K.unv"},
      {"D:\\prunex.exe", "D:\\Qunz__7K.unv"},
      // The folder fits, the folder with the script's name does not.
      {deep + "p.exe", ""},
      // A module path the program cannot read.
      {"C:\\" + std::string(300, 'x') + "\\prunex.exe", ""},
  };
  for (const auto& c : cases) {
    InstrumentedSim sim;
    sim.process.SetModulePath(c.module);
    EXPECT_EQ(DefaultScriptPath(sim.machine()).str(), c.script) << c.module;
  }
}

}  // namespace
}  // namespace prunex
