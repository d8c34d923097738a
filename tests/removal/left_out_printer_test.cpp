// A whole removal on the family machine with two more printers: one of the
// family whose name is too long for a record, and another maker's printer
// named exactly by that name's cut. The removal does what it does without
// them, both stay whole, and the report says why the long one was left.
#include "removal/removal_report.h"
#include "tests/removal/removal_run.h"

namespace prunex::removal_tests {
namespace {

struct Outcome {
  std::vector<std::string> changes;
  std::vector<LeftEntry> left;
};

// Named to sort before the other maker's printer that stays, which remains
// the last record that stays and so the new default.
const std::string kLongName = "Corvane Fleet " + std::string(260, 'F');
const std::string kCutName = kLongName.substr(0, 259);

Outcome Remove(bool withLongNames) {
  SequenceRun run(kWin7);
  LoadFamilyMachine(run.sim);
  if (withLongNames) {
    PrinterInfo2 family;
    family.printerName = kLongName;
    family.driverName = "VANTORIS Corvane PS";
    family.portName = "USB004";
    run.sim.printers.AddPrinter(family);
    run.sim.printers.SetPrinterData(kLongName, "VantorDriver7K", kRegSz, std::string("VANTORIS Corvane PS\0", 20));
    PrinterInfo2 other;
    other.printerName = kCutName;
    other.driverName = "Osterby Mono 400";
    other.portName = "LPT2:";
    run.sim.printers.AddPrinter(other);
    run.sim.registry.SetString("HKCU\\Software\\VANTORIS\\" + kCutName, "Tray", "1");
  }
  PrepareDatabase(static_cast<sim::SimMachine&>(run.sim).machine(), run.database);
  const std::string before = run.sim.Dump();
  const RemovalRunResult result = RunRemovalToEnd(run.sim.machine(), run.database, {run.page, run.parent});
  EXPECT_TRUE(result.finished);
  Outcome outcome;
  outcome.changes = testing::DiffDumps(before, run.sim.Dump());
  outcome.left = ReportLeftEntries(run.database.removalPlan, run.sim.instruments().Log(), run.sim.machine(),
                                   run.database.leftByRule);
  return outcome;
}

std::vector<std::string> Texts(const std::vector<LeftEntry>& left) {
  std::vector<std::string> out;
  for (const LeftEntry& e : left) out.push_back(e.list + " | " + e.entry + " | " + e.reason);
  return out;
}

TEST(WholeRun, APrinterWithoutARecordStaysAndTheReportSaysWhy) {
  const Outcome plain = Remove(false);
  const Outcome withLongNames = Remove(true);
  ASSERT_FALSE(plain.changes.empty());
  EXPECT_EQ(withLongNames.changes, plain.changes) << "the same removal, and nothing of the two printers touched";
  std::vector<std::string> expectedLeft = Texts(plain.left);
  expectedLeft.push_back("printers | " + kLongName + " | name too long to handle whole");
  EXPECT_EQ(Texts(withLongNames.left), expectedLeft);
}

}  // namespace
}  // namespace prunex::removal_tests
