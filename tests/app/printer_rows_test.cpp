// The selection page's model: the rows it shows, the selection written back
// into the printer records, the view commands and the context menu.
#include "app/printer_rows.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using namespace platform;
using testing::AnsiString;

InstalledPrinterInfo Printer(const char* name, const char* driver = "VANTORIS Corvane PCL6") {
  InstalledPrinterInfo p;
  p.printerName = name;
  p.driverName = driver;
  return p;
}

class PrinterRowsTest : public ::testing::Test {
 protected:
  PrinterRowsTest() {
    testing::LoadStringTable(sim.process);
    strings.SetModule(sim.process.GetModuleHandle());
  }

  testing::InstrumentedSim sim;
  CStringLoader strings{sim.machine()};
  CProfileDatabase database;
};

TEST_F(PrinterRowsTest, RowsShowOfferedRecordsAtTheirListPositionWithImageBitsAndCellTexts) {
  InstalledPrinterInfo local = Printer("Office");
  local.isDefault = 1;
  local.isVelaprint = 1;
  local.aliasName = "Office (alias)";
  InstalledPrinterInfo connection = Printer("Shared", "VANTORIS Corvane PS");
  connection.serverName = "\\\\PRINTSRV";
  InstalledPrinterInfo foreign = Printer("Other maker", "Generic");
  foreign.isForeign = 1;
  InstalledPrinterInfo removed = Printer("Gone");
  removed.isRemoved = 1;
  InstalledPrinterInfo unlisted = Printer("Filtered out");
  unlisted.isListed = 0;
  InstalledPrinterInfo everything = Printer("All bits");
  everything.isDefault = 1;
  everything.serverName = "\\\\S";
  everything.aliasName = "A";
  database.printers = {local, connection, foreign, removed, unlisted, everything};

  const std::vector<PrinterRow> rows = BuildPrinterRows(database, strings);

  ASSERT_EQ(rows.size(), 3u);
  const std::string yes = AnsiString(IDS_YES), no = AnsiString(IDS_NO);
  EXPECT_EQ(rows[0].recordIndex, 0);
  EXPECT_EQ(rows[0].image, kImageDefault | kImageAliased);
  EXPECT_EQ(rows[0].cells, (std::array<std::string, 6>{"Office", "VANTORIS Corvane PCL6", AnsiString(IDS_LOCAL), yes,
                                                        yes, "Office (alias)"}));
  EXPECT_EQ(rows[1].recordIndex, 1);
  EXPECT_EQ(rows[1].image, kImageConnection);
  EXPECT_EQ(rows[1].cells, (std::array<std::string, 6>{"Shared", "VANTORIS Corvane PS", "\\\\PRINTSRV", no, no,
                                                        AnsiString(IDS_NOT_APPLICABLE)}));
  EXPECT_EQ(rows[2].recordIndex, 5) << "hidden records still count for the position";
  EXPECT_EQ(rows[2].image, 7);
}

TEST_F(PrinterRowsTest, NoListedPrinterGivesNoRows) {
  InstalledPrinterInfo unlisted = Printer("Filtered out");
  unlisted.isListed = 0;
  InstalledPrinterInfo foreign = Printer("Other maker");
  foreign.isForeign = 1;
  database.printers = {unlisted, foreign};
  EXPECT_TRUE(BuildPrinterRows(database, strings).empty());
}

// --- the selection ---

struct Record {
  std::string name;
  int32_t keep;  // as the inventory left it
  bool offered = true;
};

struct SelectionCase {
  const char* name;
  std::vector<Record> records;
  std::vector<ListRowSelection> rows;
  std::vector<int32_t> expectedKeep;
  int32_t expectedCount;
};

const std::string kLong254(254, 'a');
const std::string kLong259 = std::string(255, 'b') + "tail";
// Shares its first 255 characters with kLong259: both read back alike.
const std::string kLong259Other = std::string(255, 'b') + "else";
// Its 255th byte begins a double-byte character, so the list reads back
// only the 254 before it: the text of kLong254's own row.
const std::string kLong254Wide = kLong254 + "\xB0\xA1";

class ApplySelectionTest : public ::testing::TestWithParam<SelectionCase> {};

TEST_P(ApplySelectionTest, WritesKeepInstalledAndCountsSelectedRows) {
  const SelectionCase& c = GetParam();
  CProfileDatabase database;
  for (const Record& r : c.records) {
    InstalledPrinterInfo p = Printer(r.name.c_str());
    p.keepInstalled = r.keep;
    p.isListed = r.offered ? 1 : 0;
    database.printers.push_back(p);
  }
  EXPECT_EQ(ApplySelection(database, c.rows), c.expectedCount);
  std::vector<int32_t> keep;
  for (const InstalledPrinterInfo& p : database.printers) keep.push_back(p.keepInstalled);
  EXPECT_EQ(keep, c.expectedKeep);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ApplySelectionTest,
    ::testing::Values(
        SelectionCase{"SelectedGoesUnselectedStays",
                      {{"A", 0}, {"B", 0}},
                      {{"A", true}, {"B", false}},
                      {0, 1},
                      1},
        SelectionCase{"NamesMatchWithoutRegardToCase", {{"Office PCL", 1}}, {{"OFFICE pcl", true}}, {0}, 1},
        // Records of one name never disagree: each follows its row, and rows
        // that disagree keep the printer, in either order.
        SelectionCase{"EveryRecordOfANameIsKept", {{"Twin", 0}, {"twin", 0}}, {{"twin", false}}, {1, 1}, 0},
        SelectionCase{"EveryRecordOfANameIsRemoved", {{"Twin", 1}, {"twin", 1}}, {{"TWIN", true}}, {0, 0}, 1},
        SelectionCase{"TwinRowsThatDisagreeKeep",
                      {{"Twin", 0}, {"twin", 0}},
                      {{"Twin", true}, {"twin", false}},
                      {1, 1},
                      1},
        SelectionCase{"TwinRowsThatDisagreeKeepInEitherOrder",
                      {{"Twin", 0}, {"twin", 0}},
                      {{"twin", false}, {"Twin", true}},
                      {1, 1},
                      1},
        SelectionCase{"RecordWithoutRowKeepsItsFlag",
                      {{"Shown", 0}, {"Hidden kept", 1}, {"Hidden removed", 0}},
                      {{"Shown", true}},
                      {0, 1, 0},
                      1},
        SelectionCase{"DeselectedAgainKeepsEveryPrinter", {{"A", 0}, {"B", 0}}, {{"A", false}, {"B", false}}, {1, 1}, 0},
        SelectionCase{"RowNamingNoPrinterStillCountsAsSelected", {{"A", 0}}, {{"Z", true}}, {0}, 1},
        SelectionCase{"NameLongerThanTheReadBackMatchesByItsStart",
                      {{kLong259, 0}},
                      {{kLong259, false}},
                      {1},
                      0},
        SelectionCase{"ReadBackCutBeforeADoubleByteCharacterStillMatches",
                      {{kLong254Wide, 0}},
                      {{kLong254, false}},
                      {1},
                      0},
        SelectionCase{"ExactNamePreferredOverALongerNameWithTheSameStart",
                      {{kLong254 + "zzz", 0}, {kLong254, 0}},
                      {{kLong254, false}},
                      {0, 1},
                      0},
        // A cut text that fits two different printers chooses neither.
        SelectionCase{"CutTextFittingTwoNamesKeepsBoth",
                      {{kLong259, 0}, {kLong259Other, 0}},
                      {{kLong259, true}, {kLong259Other, false}},
                      {1, 1},
                      1},
        SelectionCase{"CutTextFittingTwoNamesKeepsBothWhenBothAreSelected",
                      {{kLong259, 0}, {kLong259Other, 0}},
                      {{kLong259, true}, {kLong259Other, true}},
                      {1, 1},
                      2},
        // The unselected 254-character printer and the selected wider one
        // read back alike: neither is taken for the other.
        SelectionCase{"ReadBackCutBeforeADoubleByteCharacterNeverPicksTheShorterName",
                      {{kLong254, 0}, {kLong254Wide, 0}},
                      {{kLong254, false}, {kLong254, true}},
                      {1, 1},
                      1},
        SelectionCase{"CutTextNeverRemovesAPrinterThePageDoesNotOffer",
                      {{kLong259, 0, false}},
                      {{kLong259, true}},
                      {1},
                      1},
        SelectionCase{"ShortTextNeverMatchesByItsStart", {{"Office PCL", 0}}, {{"Office", false}}, {0}, 0}),
    [](const ::testing::TestParamInfo<SelectionCase>& info) { return std::string(info.param.name); });

// --- the view ---

TEST(ListViewStyle, CommandsAndStyleBitsMapBothWays) {
  struct {
    uint32_t command;
    uint32_t view;
  } const cases[] = {
      {ID_VIEW_LARGEICONS, 0},
      {ID_VIEW_SMALLICONS, 2},
      {ID_VIEW_LIST, 3},
      {ID_VIEW_DETAILS, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ViewStyleForCommand(c.command), c.view) << c.command;
    EXPECT_EQ(ViewCommandForStyle(0x50010000u | c.view), c.command) << c.view;
  }
  EXPECT_EQ(ViewStyleForCommand(ID_SELECT_ALL), std::nullopt);
  EXPECT_EQ(WithViewStyle(0x50010049u, kListViewList), 0x5001004Bu) << "only the two view bits change";
  EXPECT_EQ(WithViewStyle(0x50010003u, kListViewIcon), 0x50010000u);
}

// --- the context menu ---

struct MenuCase {
  const char* name;
  bool offered;
  uint32_t style;
  int32_t selected;
  std::vector<uint32_t> items;
  std::vector<int> deleted;
  uint32_t checked;
  bool removeEnabled, previewEnabled;
};

class ContextMenuTest : public ::testing::TestWithParam<MenuCase> {};

TEST_P(ContextMenuTest, ItemsChecksAndEnabledStates) {
  const MenuCase& c = GetParam();
  const ContextMenuModel menu = BuildContextMenu(c.offered, c.style, c.selected);
  EXPECT_EQ(menu.items, c.items);
  EXPECT_EQ(menu.deletedPositions, c.deleted);
  EXPECT_EQ(menu.checkedView, c.checked);
  EXPECT_EQ(menu.removeEnabled, c.removeEnabled);
  EXPECT_EQ(menu.previewEnabled, c.previewEnabled);
  EXPECT_EQ(menu.defaultItem, static_cast<uint32_t>(ID_REMOVE_PRINTERS));
}

const std::vector<uint32_t> kAllItems(kContextMenuItems.begin(), kContextMenuItems.end());
const std::vector<uint32_t> kWithoutPreview = {ID_REMOVE_PRINTERS, 0, ID_VIEW_LARGEICONS, ID_VIEW_SMALLICONS,
                                               ID_VIEW_LIST,       ID_VIEW_DETAILS, 0,   ID_SELECT_ALL};

INSTANTIATE_TEST_SUITE_P(
    Cases, ContextMenuTest,
    ::testing::Values(
        MenuCase{"OfferedWithSelection", true, kListViewList, 2, kAllItems, {}, ID_VIEW_LIST, true, true},
        MenuCase{"OfferedWithoutSelectionGreysRemoveAndPreview", true, kListViewIcon, 0, kAllItems, {},
                 ID_VIEW_LARGEICONS, false, false},
        MenuCase{"NotOfferedEndsWithSelectAll", false, kListViewDetails, 1, kWithoutPreview, {9, 8},
                 ID_VIEW_DETAILS, true, false},
        MenuCase{"SmallIconViewIsChecked", false, 0x50000002u, 0, kWithoutPreview, {9, 8}, ID_VIEW_SMALLICONS,
                 false, false}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST(ContextMenuTemplate, TheModelsItemsAreTheResourceMenusItems) {
  const resources::MenuTemplate* menu = nullptr;
  for (size_t i = 0; i < resources::kMenuTemplateCount; ++i) {
    if (resources::kMenuTemplates[i].number == IDM_PRINTER_CONTEXT) menu = &resources::kMenuTemplates[i];
  }
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->itemCount, kContextMenuItems.size());
  for (size_t i = 0; i < menu->itemCount; ++i) {
    EXPECT_EQ(menu->items[i].separator ? 0u : menu->items[i].id, kContextMenuItems[i]) << "position " << i;
  }
}

struct SettingCase {
  const char* name;
  std::function<void(sim::SimRegistry&)> setUp;
  bool offered;
};

class PreviewSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(PreviewSettingTest, OfferedOnlyForANonEmptyText) {
  testing::InstrumentedSim sim;
  GetParam().setUp(sim.registry);
  EXPECT_EQ(PreviewOffered(sim.machine()), GetParam().offered);
  EXPECT_TRUE(sim.instruments().OpenHandles().empty()) << "the key is closed again";
}

constexpr char kSettingKey[] = "HKCU\\SOFTWARE\\VANTORIS\\PRUNEX7K";

INSTANTIATE_TEST_SUITE_P(
    Cases, PreviewSettingTest,
    ::testing::Values(
        SettingCase{"NoKey", [](sim::SimRegistry&) {}, false},
        SettingCase{"KeyWithoutDefaultValue", [](sim::SimRegistry& r) { r.AddKey(kSettingKey); }, false},
        SettingCase{"EmptyText", [](sim::SimRegistry& r) { r.SetString(kSettingKey, "", ""); }, false},
        SettingCase{"Text", [](sim::SimRegistry& r) { r.SetString(kSettingKey, "", "1"); }, true},
        SettingCase{"TextLongerThanTheReadBuffer",
                    [](sim::SimRegistry& r) { r.SetString(kSettingKey, "", std::string(100, 'x')); }, true},
        SettingCase{"NumberIsNoText", [](sim::SimRegistry& r) { r.SetDword(kSettingKey, "", 1); }, false},
        SettingCase{"NamedValueIsNotTheDefault", [](sim::SimRegistry& r) { r.SetString(kSettingKey, "On", "1"); },
                    false},
        SettingCase{"MachineWideKeyDoesNotCount",
                    [](sim::SimRegistry& r) { r.SetString("HKLM\\SOFTWARE\\VANTORIS\\PRUNEX7K", "", "1"); }, false}),
    [](const ::testing::TestParamInfo<SettingCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace prunex
