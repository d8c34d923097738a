// The plan with printers that have no record (a text too long for one): a
// printer of the family among them stays, so the full cleanup is not for the
// run and what its driver's profile names stays; another maker's counts for
// nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script_test_util.h"

namespace prunex {
namespace {

using testing::ScriptTest;
using testing::Texts;
using Strings = std::vector<std::string>;

class LeftOutPlanTest : public ScriptTest {};

TEST_F(LeftOutPlanTest, AFamilyPrinterWithoutARecordStaysAndProtects) {
  const std::string longName(300, 'L');
  struct Case {
    const char* name;
    PrinterLeftOut leftOut;
    int32_t kept;
    Strings files;
    Strings drivers;
    bool fullCleanup;
  } cases[] = {
      {"the family's, on a driver with a profile", {longName, "VANTORIS Corvane PCL6", "", "name", true}, 1,
       {"mfg.dll", "ps.dll", "za.dll", "zb.dll"}, {"VANTORIS Corvane PS"}, false},
      // The whole driver name, not a cut one, finds the profile: here the
      // maker's, through its first word.
      {"the family's, on a driver name too long for a record",
       {"Tall Driver", "VANTORIS " + std::string(300, 'D'), "", "driver name", true}, 1,
       {"common.dll", "pcl.dll", "ps.dll", "za.dll", "zb.dll"}, {"VANTORIS Corvane PCL6", "VANTORIS Corvane PS"},
       false},
      {"the family's, on a driver without a profile", {longName, "Other Vendor", "", "name", true}, 1,
       {"common.dll", "mfg.dll", "pcl.dll", "ps.dll", "za.dll", "zb.dll"},
       {"VANTORIS Corvane PCL6", "VANTORIS Corvane PS"}, false},
      {"another maker's", {longName, "VANTORIS Corvane PCL6", "", "name", false}, 0,
       {"common.dll", "DISGAR32.EXE", "DISGARA.EXE", "mfg.dll", "pcl.dll", "ps.dll", "Qunz__7K.unv", "za.dll", "zb.dll"},
       {"Disgara", "VANTORIS Corvane PCL6", "VANTORIS Corvane PS"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    db = CProfileDatabase();
    ASSERT_TRUE(StageAndLoad("plan_family.unv"));
    db.PrepareCompletePlan(false);
    InstalledPrinterInfo removed;
    removed.printerName = "P";
    removed.driverName = "VANTORIS Corvane PS";
    db.printers = {removed};
    db.printersLeftOut = {c.leftOut};
    ASSERT_TRUE(db.BuildRemovalPlan());
    EXPECT_EQ(db.keptPrinterCount, c.kept);
    EXPECT_EQ(db.removedPrinterCount, 1);
    EXPECT_EQ(Texts(db.removalPlan.files), c.files);
    EXPECT_EQ(Texts(db.removalPlan.drivers), c.drivers);
    EXPECT_EQ(db.removalPlan.registryKeys.empty(), !c.fullCleanup);
  }
}

}  // namespace
}  // namespace prunex
