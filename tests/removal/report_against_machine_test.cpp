// The run's report against the machine, over the table of whole runs: the
// family with a printer kept and with none, on Windows 98 and Win32s, with a
// driver file held open, and beside another maker's look-alikes. What the
// report says of each plan entry is derived from the machine before and
// after, not typed in.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "removal/removal_report.h"
#include "tests/removal/removal_run.h"
#include "tests/removal/report_checks.h"
#include "tests/support/fault_loop.h"
#include "tests/support/resource_templates.h"
#include "tools/machine_description/sim_description.h"

namespace prunex::removal_tests {
namespace {

using namespace platform;

struct MachineCase {
  const char* name;
  const char* machine;
  const Kind* kind;
  std::vector<const char*> keep;
  const char* held;  // a file held open without delete sharing, or null
};

const MachineCase kCases[] = {
    {"FamilyOnWindows7", kFamilyMachine, &kWin7, {"Corvane PS Front Desk"}, nullptr},
    {"NoPrinterKept", kFamilyMachine, &kWin7, {}, nullptr},
    {"Windows98", kFamilyMachine, &kWin98, {"Corvane PS Front Desk"}, nullptr},
    {"Win32s", kFamilyMachine, &kWin32s, {"Corvane PS Front Desk"}, nullptr},
    {"HeldFile", kFamilyMachine, &kWin7, {"Corvane PS Front Desk"}, "C:\\windows\\system32\\VTR7KPCL.DLL"},
    {"AnotherMakerBeside", "machines/lookalikes.json", &kWin7, {"Corvane PS Front Desk"}, nullptr},
};

class ReportAgainstMachine : public ::testing::TestWithParam<MachineCase> {};

TEST_P(ReportAgainstMachine, WhatTheReportSaysIsWhatTheMachineShows) {
  const MachineCase& c = GetParam();
  SequenceRun run(*c.kind);
  if (auto error = machine::LoadDescriptionText(ReadTestFile(c.machine), run.sim)) FAIL() << error->Text();
  testing::LoadStringTable(run.sim.process);
  // The description brings its own version: the case's kind comes after it.
  SetKind(run.sim, *c.kind);
  PrepareDatabase(static_cast<sim::SimMachine&>(run.sim).machine(), run.database);
  for (InstalledPrinterInfo& p : run.database.printers) {
    p.keepInstalled = 0;
    for (const char* name : c.keep) p.keepInstalled |= p.printerName.view() == name ? 1 : 0;
  }
  if (c.held) run.sim.files.HoldOpen(c.held, kFileShareRead);
  const std::string before = run.sim.Dump();
  run.sim.instruments().ClearLog();

  const RemovalRunResult result = RunRemovalToEnd(run.sim.machine(), run.database, {run.page, run.parent});
  ASSERT_TRUE(result.finished);
  const std::string after = run.sim.Dump();
  const std::vector<std::string> changes = testing::DiffDumps(before, after);
  ASSERT_FALSE(changes.empty());
  std::istringstream lines(after);
  std::vector<std::string> afterLines;
  for (std::string line; std::getline(lines, line);) afterLines.push_back(line);
  const std::vector<LeftEntry> left =
      ReportLeftEntries(run.database.removalPlan, run.sim.instruments().Log(), run.sim.machine(), run.database.leftByRule);
  ExpectReportAgreesWithMachine(run.database, run.sim.instruments().Log(), left, changes, afterLines);
}

INSTANTIATE_TEST_SUITE_P(Machines, ReportAgainstMachine, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<MachineCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prunex::removal_tests
