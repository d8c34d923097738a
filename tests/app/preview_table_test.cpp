// The uninstall preview's model: which profile it shows under which
// caption, how entries become cells, and the directory variables.
#include "app/preview_table.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "resources/dialog_templates.h"
#include "resources/resource_ids.h"
#include "tests/support/folder_layout.h"

namespace prunex {
namespace {

using Rows = std::vector<std::vector<std::string>>;

constexpr char kPcl[] = "VANTORIS Corvane PCL6";

// Three printers of the family and one of another maker at the end: the
// PCL driver has its own profile, the PS driver only its maker's, the third
// driver neither. The other maker's printer is never removed, but its flag
// is clear as the inventory leaves it.
class PreviewTableTest : public ::testing::Test {
 protected:
  PreviewTableTest() {
    CUninstallProfile pcl;
    pcl.name = kPcl;
    pcl.files.Append("VTR7KPCL.DLL");
    pcl.deleteIni.Append("win.ini,Corvane,Settings,dropped");
    pcl.deleteLoadRun.Append("Corvane Tray,tray.exe,dropped");
    pcl.hooks.Append("hook.dll,Uninstall,kept");
    pcl.registryKeys.Append("HKCU,\"Software\\VANTORIS\\Corvane\",\"Layout\",0");
    pcl.registryKeys.Append("HKLM,Short");
    pcl.shortcuts.Append("\"Corvane\",\"Corvane Manual\"");
    pcl.unSelfRegister.Append("reg.dll,DllUnregisterServer");
    CUninstallProfile maker;
    maker.name = "VANTORIS";
    maker.isManufacturer = 1;
    maker.files.Append("mfg.dll");
    CUninstallProfile other;
    other.name = "Acme Other";
    other.files.Append("acme.dll");
    database.profiles = {pcl, maker, other};
    database.PrepareCompletePlan(false);

    database.printers = {Printer("Office", kPcl), Printer("Lab", "VANTORIS Corvane PS"),
                         Printer("Misc", "Nameless Writer"), Printer("Acme", "Acme Other")};
    database.printers.back().isForeign = 1;
  }

  static InstalledPrinterInfo Printer(const char* name, const char* driver) {
    InstalledPrinterInfo p;
    p.printerName = name;
    p.driverName = driver;
    return p;
  }

  // Every printer of the family kept except the one at `removed`.
  void RemoveOnly(int removed) {
    int i = 0;
    for (InstalledPrinterInfo& p : database.printers) {
      if (!p.isForeign) p.keepInstalled = i == removed ? 0 : 1;
      ++i;
    }
  }

  platform::sim::SimMachine sim;
  CProfileDatabase database;
};

struct ProfileCase {
  const char* name;
  int removed;  // the printer whose flag is clear
  int32_t selectedCount;
  bool thisProfileOnly;
  const char* caption;
  Rows files;
};

class PreviewProfileTest : public PreviewTableTest, public ::testing::WithParamInterface<ProfileCase> {};

TEST_P(PreviewProfileTest, CaptionAndTheProfileShown) {
  const ProfileCase& c = GetParam();
  RemoveOnly(c.removed);
  const PreviewTable table = BuildPreviewTable(sim.machine(), database, c.selectedCount, c.thisProfileOnly, 4);
  EXPECT_EQ(table.caption, c.caption);
  EXPECT_EQ(table.columns, (std::vector<std::string>{"file"}));
  EXPECT_EQ(table.rows, c.files);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewProfileTest,
    ::testing::Values(
        // The whole removal plan: with the PCL printer kept, its own file
        // and the maker's file (kept for the PS printer) stay off it.
        ProfileCase{"WholePlanWhenTheBoxIsClear", 2, 1, false, "Extra Info - Multiple Printers", {{"acme.dll"}}},
        ProfileCase{"WholePlanWithMoreThanOnePrinterSelected", 2, 2, true, "Extra Info - Multiple Printers",
                    {{"acme.dll"}}},
        // The other maker's printer comes last with its flag clear; it is
        // never removed, so the profile shown is the PCL printer's.
        ProfileCase{"DriverProfileByName", 0, 1, true, "Extra Info - Printer: VANTORIS Corvane PCL6",
                    {{"VTR7KPCL.DLL"}}},
        ProfileCase{"ManufacturerProfile", 1, 1, true, "Extra Info - Mfg: VANTORIS", {{"mfg.dll"}}},
        ProfileCase{"NeitherShowsThePlanAsUnknown", 2, 1, true, "Extra Info - EMPTY AND UNKNOWN SETTINGS!!!",
                    {{"acme.dll"}}}),
    [](const ::testing::TestParamInfo<ProfileCase>& info) { return std::string(info.param.name); });

TEST_F(PreviewTableTest, ThePlanIsRecomputedFromTheCurrentFlags) {
  RemoveOnly(2);
  EXPECT_EQ(BuildPreviewTable(sim.machine(), database, 1, false, 4).rows, (Rows{{"acme.dll"}}));
  RemoveOnly(0);
  EXPECT_EQ(BuildPreviewTable(sim.machine(), database, 1, false, 4).rows, (Rows{{"acme.dll"}, {"VTR7KPCL.DLL"}}));
}

TEST_F(PreviewTableTest, ALongProfileNameIsShownWholeInTheCaption) {
  const std::string name(259, 'P');
  database.profiles.front().name = name.c_str();
  database.printers.front().driverName = name.c_str();
  database.PrepareCompletePlan(false);
  RemoveOnly(0);
  EXPECT_EQ(BuildPreviewTable(sim.machine(), database, 1, true, 4).caption, "Extra Info - Printer: " + name);
}

struct CategoryCase {
  int32_t category;
  std::vector<std::string> columns;
  Rows rows;
};

TEST_F(PreviewTableTest, EachCategorySplitsItsEntriesIntoItsColumns) {
  RemoveOnly(0);
  const CategoryCase cases[] = {
      {1, {"file", "section", "entry"}, {{"win.ini", "Corvane", "Settings"}}},
      {2, {"Display", "File Name"}, {{"Corvane Tray", "tray.exe"}}},
      {3, {"driver"}, {{"(empty)"}}},
      {5, {"file", "export"}, {{"hook.dll", "Uninstall,kept"}}},
      {6, {"Monitor Name"}, {{"(empty)"}}},
      {7,
       {"Base Key", "Sub Key", "Value Name", "Deltree"},
       {{"HKCU", "\"Software\\VANTORIS\\Corvane\"", "\"Layout\"", "0"}, {"HKLM", "Short", "", ""}}},
      {8, {"Print Processor Name"}, {{"(empty)"}}},
      {9, {"NT Service Name"}, {{"(empty)"}}},
      {10, {"Program Group", "Shortcut Description", "Special Location"}, {{"\"Corvane\"", "\"Corvane Manual\"", ""}}},
      {11, {"FileName", "Function Export"}, {{"reg.dll", "DllUnregisterServer"}}},
      {0, {}, {}},
      {13, {}, {}},
  };
  for (const CategoryCase& c : cases) {
    const PreviewTable table = BuildPreviewTable(sim.machine(), database, 1, true, c.category);
    EXPECT_EQ(table.columns, c.columns) << "category " << c.category;
    EXPECT_EQ(table.rows, c.rows) << "category " << c.category;
  }
}

TEST_F(PreviewTableTest, EmptyListShowsOneEmptyRowUnderEveryColumn) {
  RemoveOnly(1);  // the maker's profile has no registry entries
  EXPECT_EQ(BuildPreviewTable(sim.machine(), database, 1, true, 7).rows, (Rows{{"(empty)", "", "", ""}}));
}

TEST_F(PreviewTableTest, DirectoriesListTheSevenVariablesWithTheirFolders) {
  const PreviewTable table = BuildPreviewTable(sim.machine(), database, 0, false, kPreviewDirectories);
  EXPECT_EQ(table.columns, (std::vector<std::string>{"Dir Variable", "Dir Location"}));
  Rows expected;
  for (const char* name : {"WINDIR", "SYSDIR", "COLORDIR", "PRINTPROCDIR", "PRINTPROCDIR_W40", "PRINTDRIVERDIR",
                           "PRINTDRIVERDIR_W40"}) {
    expected.push_back({name, testing::layout::DirectoryVariableFolders().at(name)});
  }
  EXPECT_EQ(table.rows, expected);
}

TEST(PreviewSplit, CutsAtTheFirstCommasAndFillsMissingCells) {
  struct {
    const char* entry;
    int commas;
    size_t columns;
    std::vector<std::string> cells;
  } const cases[] = {
      {"a,b,c,d,e", 3, 3, {"a", "b", "c"}},
      {"a,b,c,d,e", 3, 4, {"a", "b", "c", "d,e"}},
      {"a", 3, 4, {"a", "", "", ""}},
      {",,", 2, 3, {"", "", ""}},
      {"a,b", 0, 1, {"a,b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitPreviewEntry(c.entry, c.commas, c.columns), c.cells) << c.entry;
}

TEST(PreviewCategories, RadioButtonsOfThePreviewTemplateChooseTheirCategories) {
  const resources::DialogTemplate* preview = nullptr;
  for (size_t i = 0; i < resources::kDialogTemplateCount; ++i) {
    if (resources::kDialogTemplates[i].number == IDD_PREVIEW) preview = &resources::kDialogTemplates[i];
  }
  ASSERT_NE(preview, nullptr);
  for (const PreviewCategory& category : kPreviewCategories) {
    bool found = false;
    for (size_t i = 0; i < preview->controlCount; ++i) {
      const resources::ControlTemplate& control = preview->controls[i];
      if (control.id != category.radioId) continue;
      found = true;
      EXPECT_STREQ(control.text, category.buttonText) << category.number;
    }
    EXPECT_TRUE(found) << "category " << category.number;
    EXPECT_EQ(PreviewCategoryByRadio(category.radioId), &category);
  }
  EXPECT_EQ(PreviewCategoryByRadio(IDC_PREVIEW_THIS_PROFILE), nullptr);
  EXPECT_EQ(PreviewCategoryByNumber(kPreviewDirectories)->radioId, IDC_PREVIEW_DIRECTORIES);
}

TEST(PreviewCheckBox, AllowedForExactlyOneSelectedPrinter) {
  EXPECT_FALSE(PreviewThisProfileAllowed(0));
  EXPECT_TRUE(PreviewThisProfileAllowed(1));
  EXPECT_FALSE(PreviewThisProfileAllowed(2));
}

}  // namespace
}  // namespace prunex
