// The printer selection page on the simulated machine: its set-up, the
// fill from the database, the selection and what it tells the main window,
// the context menu and its commands, and the page's life with every
// fallible call failing in turn.
#include "app/select_page.h"

#include <gtest/gtest.h>

#include "app/printer_rows.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/menus.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "resources/window_messages.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::Operation;
using platform::sim::SimListRow;
using platform::sim::SimMachine;
using platform::sim::SimPopup;
using platform::sim::SimUi;
using testing::AnsiString;

// Read with an empty value name; the preview test and the fault loop set it to offer "Other
// Details".
constexpr char kSettingKey[] = "HKCU\\SOFTWARE\\VANTORIS\\PRUNEX7K";

// Only name and driver are set; the rest keep InstalledPrinterInfo's defaults until the fixture
// overrides them.
InstalledPrinterInfo Printer(const char* name, const char* driver = "VANTORIS Corvane PCL6") {
  InstalledPrinterInfo p;
  p.printerName = name;
  p.driverName = driver;
  return p;
}

// Teaches a simulated machine the program's resources.
void AddResources(SimMachine& sim) {
  // Strings, dialog templates, menus and images: the dialog needs its template, the context menu
  // its menu resource, and the image lists their bitmaps.
  testing::LoadStringTable(sim.process);
  testing::AddResourceTemplates(sim.ui);
  testing::AddResourceMenus(sim.menus);
  testing::AddResourceImages(sim.graphics);
}

// The private messages a window of another program (the stand-in for the
// main window) received, in order.
std::vector<std::pair<uint32_t, WParam>> PrivateMessages(const SimUi& ui) {
  std::vector<std::pair<uint32_t, WParam>> out;
  for (const auto& m : ui.ForeignMessages()) {
    if (m.message >= kWmUser) out.emplace_back(m.message, m.wParam);
  }
  return out;
}

// The page made as the main window makes it, on a stand-in main window.
class SelectPageTest : public ::testing::Test {
 protected:
  SelectPageTest() {
    AddResources(sim);
    parent = sim.ui.CreateTopLevel("Stand-in", "main window");
    sim.ui.ShowWindow(parent, kSwShow);
    // The printers' records: offered ones, ones the page must never list,
    // and a name that appears twice.
    InstalledPrinterInfo office = Printer("Office");
    office.isDefault = 1;
    office.isVelaprint = 1;
    InstalledPrinterInfo foreign = Printer("Other maker", "Generic");
    foreign.isForeign = 1;
    foreign.keepInstalled = 1;
    InstalledPrinterInfo shared = Printer("Shared", "VANTORIS Corvane PS");
    shared.serverName = "\\\\PRINTSRV";
    shared.aliasName = "Shared alias";
    InstalledPrinterInfo unlisted = Printer("Filtered");
    unlisted.isListed = 0;
    unlisted.keepInstalled = 1;
    InstalledPrinterInfo twin = Printer("OFFICE", "VANTORIS Corvane PS");
    // Order matters: a row's param is its record's index here, so Office is 0, Shared 2 and the
    // twin 4, while the foreign and unlisted records at 1 and 3 are never offered.
    database.printers = {office, foreign, shared, unlisted, twin};
  }

  void Create() {
    page = std::make_unique<CSelectPage>(sim.machine());
    page->SetDatabase(&database);
    // The page is cast to CDlgBase before reinterpret_cast, so the parameter is the base-class
    // pointer StaticDlgProc receives.
    window = sim.machine().ui.CreateDialogParam(sim.process.GetModuleHandle(), ResourceName::Named("IDD_SELECT"),
                                                parent, StaticDlgProc,
                                                reinterpret_cast<LParam>(static_cast<CDlgBase*>(page.get())));
    // ASSERT in a void helper returns only from Create; list then stays unset.
    ASSERT_TRUE(window);
    list = sim.ui.GetDlgItem(window, IDC_LIST);
  }

  void CreateShownAndFilled() {
    // In the order the main window uses: created, shown, then filled.
    Create();
    page->ShowPage(true);
    page->FillPrinterList();
  }

  // A right click on `row` that chooses `command` in the popup (0: none).
  SimPopup RightClick(int row, uint32_t command = 0, Point point = {20, 30}) {
    // Queued before the click because the popup takes its answer while the click or the posted
    // messages are handled; PumpPosted delivers the latter.
    sim.menus.QueuePopupAnswer(command);
    const size_t before = sim.menus.Popups().size();
    EXPECT_TRUE(sim.ui.RightClickListRow(list, row, point));
    sim.ui.PumpPosted();
    // Exactly one new popup must appear; otherwise the failure is recorded and an empty SimPopup
    // returned.
    if (sim.menus.Popups().size() != before + 1) {
      ADD_FAILURE() << "no popup shown";
      return SimPopup{};
    }
    return sim.menus.Popups().back();
  }

  std::vector<std::string> FirstCells() const {
    std::vector<std::string> out;
    for (const SimListRow& row : sim.ui.RowsOf(list)) out.push_back(row.cells.at(0));
    return out;
  }
  // One entry per record in database order, so five entries, unlisted and foreign included.
  std::vector<int32_t> KeepFlags() const {
    std::vector<int32_t> out;
    for (const InstalledPrinterInfo& p : database.printers) out.push_back(p.keepInstalled);
    return out;
  }

  // Also counts calls per operation, used below for SetCursor, LoadMenu, PostMessage and
  // DialogBoxParam.
  testing::InstrumentedSim sim;
  CProfileDatabase database;
  WindowHandle parent, window, list;
  std::unique_ptr<CSelectPage> page;
};

TEST_F(SelectPageTest, SetUpGivesColumnsThePlaceholderRowImageListsStyleAndTexts) {
  Create();
  EXPECT_EQ(sim.ui.ParentOf(window), parent);
  EXPECT_FALSE(sim.ui.IsVisible(window)) << "created hidden";
  EXPECT_FALSE(page->IsPageVisible());

  const std::string dump = sim.ui.Dump();
  for (const PrinterColumn& column : kPrinterColumns) {
    // Before any fill every column heading is set at width 100.
    EXPECT_NE(dump.find("column \"" + AnsiString(column.headingId) + "\" width 100"), std::string::npos)
        << column.headingId;
  }
  EXPECT_EQ(sim.ui.ColumnCount(list), 6);
  // Until the first fill the list holds only the placeholder row.
  EXPECT_EQ(FirstCells(), std::vector<std::string>{AnsiString(IDS_LOADING_ROW)});

  const uintptr_t small = sim.ui.ImageListOf(list, kLvsilSmall);
  const uintptr_t large = sim.ui.ImageListOf(list, kLvsilNormal);
  ASSERT_NE(small, 0u);
  ASSERT_NE(large, 0u);
  int width = 0, height = 0;
  EXPECT_TRUE(sim.graphics.ImageListIconSize(ImageListHandle{small}, &width, &height));
  EXPECT_EQ(width, 18);
  EXPECT_EQ(sim.graphics.ImageListCount(ImageListHandle{small}), 8);
  EXPECT_TRUE(sim.graphics.ImageListIconSize(ImageListHandle{large}, &width, &height));
  EXPECT_EQ(width, 32);
  EXPECT_EQ(sim.graphics.ImageListCount(ImageListHandle{large}), 8);
  const std::string images = sim.graphics.Dump();
  // Each list's bitmap is split into eight images of its icon size with the same mask colour.
  EXPECT_NE(images.find("bitmap 116 images 8 of 18x18 mask 0xFF00FF"), std::string::npos) << images;
  EXPECT_NE(images.find("bitmap 117 images 8 of 32x32 mask 0xFF00FF"), std::string::npos) << images;

  const uint32_t style = sim.ui.StyleOf(list);
  EXPECT_EQ(style & kLvsTypeMask, kLvsReport);
  EXPECT_NE(style & kLvsShowSelAlways, 0u);
  EXPECT_NE(style & 0x40u, 0u) << "the list keeps its image lists when destroyed: the page owns them";
  EXPECT_EQ(sim.ui.TextOf(sim.ui.GetDlgItem(window, IDC_SELECT_MSG)), AnsiString(IDS_SELECT_MSG));
  EXPECT_EQ(sim.ui.TextOf(sim.ui.GetDlgItem(window, IDC_SELECT_WARNING)), AnsiString(IDS_SELECT_WARNING));
}

TEST_F(SelectPageTest, ShowPageShowsAndHidesAndVisibilityFollowsShowWindow) {
  Create();
  page->ShowPage(true);
  EXPECT_TRUE(sim.ui.IsVisible(window));
  EXPECT_TRUE(page->IsPageVisible());
  page->ShowPage(false);
  EXPECT_FALSE(sim.ui.IsVisible(window));
  EXPECT_FALSE(page->IsPageVisible());
  // Sending the message without showing anything flips the flag, so it tracks WM_SHOWWINDOW rather
  // than real visibility.
  sim.ui.SendMessage(window, kWmShowWindow, 1, 0);
  EXPECT_TRUE(page->IsPageVisible()) << "the flag is the last WM_SHOWWINDOW's wParam";
}

TEST_F(SelectPageTest, FillListsOfferedPrintersInListViewWithFocusNotSelectionAndTellsTheMainWindow) {
  Create();
  page->ShowPage(true);
  page->FillPrinterList();

  const std::vector<SimListRow> rows = sim.ui.RowsOf(list);
  // Three rows from five records: the foreign and unlisted ones are left out, and the twin gets
  // its own row.
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].cells, (std::vector<std::string>{"Office", "VANTORIS Corvane PCL6", AnsiString(IDS_LOCAL),
                                                     AnsiString(IDS_YES), AnsiString(IDS_YES),
                                                     AnsiString(IDS_NOT_APPLICABLE)}));
  EXPECT_EQ(rows[1].cells, (std::vector<std::string>{"Shared", "VANTORIS Corvane PS", "\\\\PRINTSRV",
                                                     AnsiString(IDS_NO), AnsiString(IDS_NO), "Shared alias"}));
  EXPECT_EQ(rows[2].cells.at(0), "OFFICE");
  // Image bits and the record's position in the database as the parameter.
  EXPECT_EQ(rows[0].image, 1);
  EXPECT_EQ(rows[1].image, 2 | 4);
  // The twin, with no flags set, gets image 0.
  EXPECT_EQ(rows[2].image, 0);
  EXPECT_EQ(rows[0].param, 0);
  EXPECT_EQ(rows[1].param, 2);
  // The params 0, 2 and 4 skip the two records not offered.
  EXPECT_EQ(rows[2].param, 4);
  // Row 0 has the focus, no row is selected.
  EXPECT_EQ(rows[0].state, kLvisFocused);
  EXPECT_EQ(rows[1].state, 0u);
  EXPECT_EQ(rows[2].state, 0u);

  EXPECT_EQ(sim.ui.StyleOf(list) & kLvsTypeMask, kLvsList);
  EXPECT_EQ(sim.ui.GetFocus(), list);
  // Focus without selection is why the fill sends UM_ENABLEUNINSTALL with 0.
  EXPECT_EQ(PrivateMessages(sim.ui), (std::vector<std::pair<uint32_t, WParam>>{{UM_ENABLEUNINSTALL, 0}}));
  // The wait cursor came and went.
  EXPECT_GE(sim.instruments().CallCount(Operation::kSetCursor), 2);
  EXPECT_EQ(sim.ui.CurrentCursor(), SimUi::SystemCursor(kIdcArrow));
}

TEST_F(SelectPageTest, EveryColumnIsSizedToContentAndHeading) {
  CreateShownAndFilled();
  const std::string dump = sim.ui.Dump();
  size_t autosized = 0;
  // Scans each dump line holding a column and counts those that end with the autosize width; six
  // means every column.
  for (size_t at = dump.find(" column \""); at != std::string::npos; at = dump.find(" column \"", at + 1)) {
    const size_t end = dump.find('\n', at);
    if (dump.substr(at, end - at).ends_with(" width " + std::to_string(kLvscwAutosizeUseHeader))) ++autosized;
  }
  EXPECT_EQ(autosized, 6u);
}

TEST_F(SelectPageTest, AFillReturnsToTheListViewWhateverViewTheUserChose) {
  // Each pass makes a fresh page and switches to a view other than list before filling, so the
  // fill's switch back is seen.
  for (uint32_t command : {ID_VIEW_LARGEICONS, ID_VIEW_SMALLICONS, ID_VIEW_DETAILS}) {
    Create();
    page->ShowPage(true);
    sim.ui.SendMessage(window, kWmCommand, command, 0);
    ASSERT_NE(sim.ui.StyleOf(list) & kLvsTypeMask, kLvsList);
    page->FillPrinterList();
    EXPECT_EQ(sim.ui.StyleOf(list) & kLvsTypeMask, kLvsList) << command;
  }
}

TEST_F(SelectPageTest, WithoutPrintersToOfferTheListIsEmptyInDetailsViewAndNothingIsSent) {
  // Nothing offered: the fill removes the placeholder, ends in details view and sends nothing.
  for (InstalledPrinterInfo& p : database.printers) p.isListed = 0;
  Create();
  page->ShowPage(true);
  sim.ui.SendMessage(window, kWmCommand, ID_VIEW_SMALLICONS, 0);
  page->FillPrinterList();
  EXPECT_TRUE(sim.ui.RowsOf(list).empty()) << "the placeholder goes too";
  EXPECT_EQ(sim.ui.StyleOf(list) & kLvsTypeMask, kLvsReport);
  EXPECT_TRUE(PrivateMessages(sim.ui).empty());
  EXPECT_EQ(sim.ui.CurrentCursor(), SimUi::SystemCursor(kIdcArrow));
}

// Every way of emptying the selection again takes the Uninstall button back,
// as it was before the first selection; moving the focus alone sends
// nothing. The removal would then keep every listed printer, and the page
// says nothing was chosen.
TEST_F(SelectPageTest, ASelectionEnablesUninstallAndAnEmptiedSelectionDisablesItAgain) {
  struct Case {
    const char* name;
    std::function<void()> select;
    std::function<void()> deselect;
  };
  const auto click = [this](int row, bool control = false) {
    // Row -1 clicks beside the rows; control makes it a Ctrl-click.
    return [=, this] { ASSERT_TRUE(sim.ui.ClickListRow(list, row, control)); };
  };
  const Case cases[] = {
      {"click, then Ctrl-click on it", click(1), click(1, true)},
      {"click, then a click beside the rows", click(1), click(-1)},
      {"select all, then Ctrl-click on each", [this] { RightClick(-1, ID_SELECT_ALL); },
       [this] {
         for (int row = 0; row < 3; ++row) ASSERT_TRUE(sim.ui.ClickListRow(list, row, true));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // From the second case on, the previous page's window goes before a new page replaces the old
    // one.
    if (page) sim.ui.DestroyWindow(window);
    // Offered records start marked for removal and the rest kept, so the all-ones result must come
    // from ApplySelection.
    for (InstalledPrinterInfo& p : database.printers) p.keepInstalled = p.isListed && !p.isForeign ? 0 : 1;
    CreateShownAndFilled();
    // Counted after the fill, which itself sends UM_ENABLEUNINSTALL with 0.
    const size_t afterFill = PrivateMessages(sim.ui).size();
    c.select();
    auto messages = PrivateMessages(sim.ui);
    ASSERT_GT(messages.size(), afterFill);
    EXPECT_EQ(messages.back(), (std::pair<uint32_t, WParam>{UM_ENABLEUNINSTALL, 1}));

    c.deselect();
    EXPECT_EQ(sim.listViews.GetSelectedCount(list), 0);
    EXPECT_EQ(PrivateMessages(sim.ui).back(), (std::pair<uint32_t, WParam>{UM_ENABLEUNINSTALL, 0}))
        << "the Uninstall button goes back to disabled";

    page->ApplySelection();
    EXPECT_EQ(page->SelectedCount(), 0);
    EXPECT_TRUE(page->NothingChosen());
    EXPECT_EQ(KeepFlags(), (std::vector<int32_t>{1, 1, 1, 1, 1}))
        << "every record of a name follows its rows, the twin of \"OFFICE\" too";
  }

  // The focus moving to another row, with nothing selected, changes no
  // selection.
  const size_t before = PrivateMessages(sim.ui).size();
  sim.listViews.SetItemState(list, 2, kLvisFocused, kLvisFocused);
  EXPECT_EQ(PrivateMessages(sim.ui).size(), before);
}

TEST_F(SelectPageTest, ApplySelectionKeepsEveryRecordOfANameUnlessAllItsRowsAreSelected) {
  CreateShownAndFilled();
  // The plain click selects row 2 only.
  ASSERT_TRUE(sim.ui.ClickListRow(list, 2));  // "OFFICE", the twin
  page->ApplySelection();
  EXPECT_EQ(page->SelectedCount(), 1);
  // Row 0 "Office" is not selected and row 2 "OFFICE" is: they name the
  // same printer, which stays, with both its records; foreign and unlisted
  // keep their flags.
  EXPECT_EQ(KeepFlags(), (std::vector<int32_t>{1, 1, 1, 1, 1}));

  // A plain click replaces the selection, so only row 1, whose record is at index 2, is chosen.
  ASSERT_TRUE(sim.ui.ClickListRow(list, 1));
  page->ApplySelection();
  EXPECT_EQ(page->SelectedCount(), 1);
  EXPECT_EQ(KeepFlags(), (std::vector<int32_t>{1, 1, 0, 1, 1}));

  ASSERT_TRUE(sim.ui.ClickListRow(list, 0));
  ASSERT_TRUE(sim.ui.ClickListRow(list, 2, /*control=*/true));
  page->ApplySelection();
  EXPECT_EQ(page->SelectedCount(), 2);
  // Rows 0 and 2 both selected, so records 0 and 4 are removed and Shared goes back to kept.
  EXPECT_EQ(KeepFlags(), (std::vector<int32_t>{0, 1, 1, 1, 0})) << "both rows of the name selected";
}

TEST_F(SelectPageTest, ContextMenuWithoutTheUserSettingEndsWithSelectAllAndGreysRemoveWithoutSelection) {
  CreateShownAndFilled();
  const Point pos{20, 30};
  const SimPopup popup = RightClick(-1, 0, pos);
  std::vector<uint32_t> ids;
  for (const auto& item : popup.items) ids.push_back(item.id);
  // The view items sit at indices 2 to 5 and Select All at 7, between two separators.
  EXPECT_EQ(ids, (std::vector<uint32_t>{ID_REMOVE_PRINTERS, 0, ID_VIEW_LARGEICONS, ID_VIEW_SMALLICONS, ID_VIEW_LIST,
                                        ID_VIEW_DETAILS, 0, ID_SELECT_ALL}));
  EXPECT_EQ(popup.items[0].text, "Remove Printer(s)");
  EXPECT_NE(popup.items[0].state & kMfGrayed, 0u);
  EXPECT_NE(popup.items[0].state & kMfDefault, 0u);
  // Checked because the fill left the list in list view.
  EXPECT_NE(popup.items[4].state & kMfChecked, 0u) << "the list view";
  for (int i : {2, 3, 5}) EXPECT_EQ(popup.items[i].state & kMfChecked, 0u) << i;
  // Shown where the click was, right-button tracking, the page as owner.
  const Point expected = sim.ui.GetMessagePos();
  EXPECT_EQ(popup.x, expected.x);
  EXPECT_EQ(popup.y, expected.y);
  // The popup takes GetMessagePos, the screen position, rather than the point within the list.
  EXPECT_NE(expected, pos) << "screen coordinates, not the list's";
  EXPECT_EQ(popup.owner, window);
  EXPECT_EQ(popup.flags & kTpmRightButton, kTpmRightButton);
  // No return-command flag, so the choice arrives as a WM_COMMAND to the owner.
  EXPECT_EQ(popup.flags & kTpmReturnCmd, 0u);
}

TEST_F(SelectPageTest, ContextMenuIsLoadedOnceAndFollowsTheSelectionAndTheView) {
  CreateShownAndFilled();
  // Three popups in all; the menu is loaded at the first and reused for the others.
  RightClick(-1);
  // Right-clicking row 1 selects it first, so Remove is enabled.
  const SimPopup selected = RightClick(1);  // the row becomes selected first
  EXPECT_EQ(selected.items[0].state & (kMfGrayed | kMfDisabled), 0u);
  sim.ui.SendMessage(window, kWmCommand, ID_VIEW_DETAILS, 0);
  const SimPopup details = RightClick(1);
  // After the details command the check moves from item 4 to item 5.
  EXPECT_NE(details.items[5].state & kMfChecked, 0u);
  EXPECT_EQ(details.items[4].state & kMfChecked, 0u);
  EXPECT_EQ(sim.instruments().CallCount(Operation::kLoadMenu), 1);
  EXPECT_EQ(sim.menus.Popups().size(), 3u);
}

// The preview is offered when the user's setting is a text that is not empty.
TEST_F(SelectPageTest, ThePreviewItemFollowsTheUserSetting) {
  struct Case {
    const char* value;  // null: no value
    bool offered;
  } cases[] = {{nullptr, false}, {"", false}, {"1", true}};
  for (const Case& c : cases) {
    // In this order, each case only sets the value.
    if (c.value) sim.registry.SetString(kSettingKey, "", c.value);
    Create();
    page->ShowPage(true);
    page->FillPrinterList();
    const SimPopup none = RightClick(-1);
    const SimPopup one = RightClick(0);
    // Two more items when offered, with Other Details at index 9.
    ASSERT_EQ(none.items.size(), c.offered ? 10u : 8u) << (c.value ? c.value : "(none)");
    if (c.offered) {
      EXPECT_EQ(none.items[9].id, uint32_t{ID_OTHER_DETAILS});
      EXPECT_EQ(none.items[9].text, "Other Details...");
      EXPECT_NE(none.items[9].state & kMfGrayed, 0u) << "greyed without a selection";
      EXPECT_EQ(one.items[9].state & (kMfGrayed | kMfDisabled), 0u);
    }
  }
}

TEST_F(SelectPageTest, ViewCommandsSetTheListsViewUnderTheWaitCursor) {
  CreateShownAndFilled();
  struct Case {
    uint32_t command, view;
  } cases[] = {{ID_VIEW_LARGEICONS, kLvsIcon},
               {ID_VIEW_SMALLICONS, kLvsSmallIcon},
               {ID_VIEW_DETAILS, kLvsReport},
               {ID_VIEW_LIST, kLvsList}};
  for (const Case& c : cases) {
    const int cursorsBefore = sim.instruments().CallCount(Operation::kSetCursor);
    RightClick(0, c.command);
    EXPECT_EQ(sim.ui.StyleOf(list) & kLvsTypeMask, c.view) << c.command;
    EXPECT_NE(sim.ui.StyleOf(list) & kLvsShowSelAlways, 0u) << "other style bits stay";
    // Exactly two more SetCursor calls per command: the wait cursor and the restore.
    EXPECT_EQ(sim.instruments().CallCount(Operation::kSetCursor), cursorsBefore + 2) << c.command;
    EXPECT_EQ(sim.ui.CurrentCursor(), SimUi::SystemCursor(kIdcArrow));
  }
}

TEST_F(SelectPageTest, SelectAllSelectsEveryRowAndEnablesUninstall) {
  CreateShownAndFilled();
  RightClick(-1, ID_SELECT_ALL);
  // Every row selected from a popup opened beside the rows.
  for (const SimListRow& row : sim.ui.RowsOf(list)) EXPECT_NE(row.state & kLvisSelected, 0u);
  EXPECT_EQ(PrivateMessages(sim.ui).back(), (std::pair<uint32_t, WParam>{UM_ENABLEUNINSTALL, 1}));
  EXPECT_EQ(sim.ui.CurrentCursor(), SimUi::SystemCursor(kIdcArrow));
}

TEST_F(SelectPageTest, RemovePrintersAppliesTheSelectionThenPostsTheStartToTheMainWindow) {
  CreateShownAndFilled();
  RightClick(1, ID_REMOVE_PRINTERS);
  EXPECT_EQ(page->SelectedCount(), 1);
  EXPECT_EQ(KeepFlags(), (std::vector<int32_t>{1, 1, 0, 1, 1}));
  EXPECT_EQ(PrivateMessages(sim.ui).back(), (std::pair<uint32_t, WParam>{UM_STARTREMOVAL, 0}));
  // The only PostMessage in the whole test, so the start goes to the main window by posting.
  EXPECT_EQ(sim.instruments().CountLogged(Operation::kPostMessage), 1u) << "posted, not sent";
  EXPECT_EQ(sim.ui.CurrentCursor(), SimUi::SystemCursor(kIdcArrow));
}

TEST_F(SelectPageTest, OtherDetailsOpensThePreviewAfterApplyingTheSelection) {
  // "on" is a non-empty text, so the item is offered.
  sim.registry.SetString(kSettingKey, "", "on");
  CreateShownAndFilled();
  std::string caption;
  bool boxEnabled = false;
  std::vector<int32_t> flagsWhenOpen;
  // The handler runs while the preview is open, so it sees the flags already applied and the main
  // window disabled.
  sim.ui.OnDialog(ResourceName::Number(IDD_PREVIEW), [&](SimUi& ui, WindowHandle dialog) {
    caption = ui.GetWindowText(dialog);
    boxEnabled = ui.IsEnabled(ui.GetDlgItem(dialog, IDC_PREVIEW_THIS_PROFILE));
    flagsWhenOpen = KeepFlags();
    EXPECT_FALSE(ui.IsEnabled(parent)) << "modal over the main window";
    ui.ClickDlgItem(dialog, kIdOk);
  });
  RightClick(1, ID_OTHER_DETAILS);
  EXPECT_EQ(caption, "Extra Info - Multiple Printers");
  EXPECT_TRUE(boxEnabled) << "one printer is selected";
  EXPECT_EQ(flagsWhenOpen, (std::vector<int32_t>{1, 1, 0, 1, 1}));
  EXPECT_EQ(page->SelectedCount(), 1);
}

TEST_F(SelectPageTest, ThePageEndsOnlyOnTheCommandsOfTheMainWindowsKeys) {
  for (int command : {int{kIdOk}, int{kIdCancel}, IDC_BTN_EXIT}) {
    Create();
    page->ShowPage(true);
    sim.ui.SendMessage(window, kWmCommand, MakeWParam(static_cast<uint16_t>(command), 0), 0);
    EXPECT_FALSE(sim.ui.IsVisible(window)) << command;
    // The dump records the code each dialog ended with.
    EXPECT_NE(sim.ui.Dump().find("ended with " + std::to_string(command)), std::string::npos) << command;
  }
}

TEST_F(SelectPageTest, ImageListsAndTheMenuGoWithThePage) {
  CreateShownAndFilled();
  RightClick(-1);
  ASSERT_EQ(sim.graphics.ImageListsHeld(), 2);
  const MenuHandle menu = sim.menus.Popups().back().menu;
  ASSERT_TRUE(sim.menus.IsMenu(menu));
  // The page's window goes first, as it does when the main window ends; the
  // page takes its image lists off the list as it is destroyed.
  sim.ui.SendMessage(window, kWmDestroy, 0, 0);
  EXPECT_EQ(sim.ui.ImageListOf(list, kLvsilSmall), 0u);
  EXPECT_EQ(sim.ui.ImageListOf(list, kLvsilNormal), 0u);
  sim.machine().ui.DestroyWindow(window);
  page.reset();
  // Resetting the page after its window destroys both image lists and the menu.
  EXPECT_EQ(sim.graphics.ImageListsHeld(), 0);
  EXPECT_FALSE(sim.menus.IsMenu(menu));
  EXPECT_TRUE(sim.instruments().OpenHandles().empty());
}

TEST_F(SelectPageTest, APageDestroyedBeforeItsWindowLeavesTheListWithoutItsImageLists) {
  Create();
  // The page goes while its window lives, so it detaches its image lists from the list as well as
  // destroying them.
  page.reset();
  EXPECT_EQ(sim.graphics.ImageListsHeld(), 0);
  EXPECT_EQ(sim.ui.ImageListOf(list, kLvsilSmall), 0u);
  EXPECT_EQ(sim.ui.ImageListOf(list, kLvsilNormal), 0u);
}

TEST_F(SelectPageTest, WithoutADatabaseFillAndApplyDoNothing) {
  Create();
  // Cleared after creation, so set-up still had the database.
  page->SetDatabase(nullptr);
  page->FillPrinterList();
  // The fill leaves the placeholder in place.
  EXPECT_EQ(FirstCells(), std::vector<std::string>{AnsiString(IDS_LOADING_ROW)});
  page->ApplySelection();
  EXPECT_EQ(page->SelectedCount(), 0);
  sim.ui.SendMessage(window, kWmCommand, ID_OTHER_DETAILS, 0);
  EXPECT_EQ(sim.instruments().CallCount(Operation::kDialogBoxParam), 0) << "no preview without a database";
}

// The page's whole life with the N-th fallible call failing, once and from
// then on: made on the main window, shown, filled, a row clicked, the
// context menu used for a view, Select All, the preview (a category and the
// box clicked there) and the removal, then the window destroyed and the
// page with it. Nothing escapes, the page's image lists and menu go with it,
// the cursor is the one it found, and the machine keeps nothing of the page
// but the popups the user saw (an image list or menu only when destroying
// it was the call that failed).
TEST(SelectPageFaultLoop, ThePagesLifeSurvivesEveryFailedCall) {
  CProfileDatabase database;
  WindowHandle parent;
  // arrange gets the SimMachine but work only the Machine, so this pointer carries the simulator
  // through for user actions.
  SimMachine* current = nullptr;
  int runs = 0;
  testing::FaultLoop loop;
  loop.arrange = [&](SimMachine& sim) {
    current = &sim;
    AddResources(sim);
    sim.registry.SetString(kSettingKey, "", "on");
    parent = sim.ui.CreateTopLevel("Stand-in", "main window");
    sim.ui.ShowWindow(parent, kSwShow);
    // Each preview opened clicks two items and then OK, so the dialog closes when EndDialog
    // succeeds.
    sim.ui.OnEveryDialog(ResourceName::Number(IDD_PREVIEW), [](SimUi& ui, WindowHandle dialog) {
      ui.ClickDlgItem(dialog, 1101);
      ui.ClickDlgItem(dialog, IDC_PREVIEW_THIS_PROFILE);
      ui.ClickDlgItem(dialog, kIdOk);
    });
    // Reset each run, since the previous run changed the keep flags.
    database = CProfileDatabase();
    database.printers = {Printer("Office"), Printer("Lab", "VANTORIS Corvane PS")};
  };
  loop.work = [&](Machine& machine) {
    ++runs;
    SimUi& user = current->ui;
    int result = 0;
    CSelectPage page(machine);
    page.SetDatabase(&database);
    const WindowHandle window = machine.ui.CreateDialogParam(
        machine.process.GetModuleHandle(), ResourceName::Named("IDD_SELECT"), parent, StaticDlgProc,
        reinterpret_cast<LParam>(static_cast<CDlgBase*>(&page)));
    // -1 marks a failed creation, which check accepts only when CreateDialogParam was the failed
    // call.
    if (!window) return -1;
    try {
      page.ShowPage(true);
      page.FillPrinterList();
      const WindowHandle list = user.GetDlgItem(window, IDC_LIST);
      user.ClickListRow(list, 0);
      for (uint32_t command : {ID_VIEW_SMALLICONS, ID_SELECT_ALL, ID_OTHER_DETAILS, ID_REMOVE_PRINTERS}) {
        current->menus.QueuePopupAnswer(command);
        user.RightClickListRow(list, 0, Point{5, 5});
        user.PumpPosted();
      }
    } catch (...) {
      // The main window goes all the same, and the page with it.
      user.DestroyWindow(window);
      throw;
    }
    for (const auto& m : user.ForeignMessages()) {
      if (m.message == UM_STARTREMOVAL) result = 1;
    }
    user.DestroyWindow(window);
    return result;
  };
  // Differences the machine may keep after a run; image lists and non-popup menus are then
  // accepted only when destroying them failed.
  loop.allowedChanges = {"+ menu popup ", "+ image list ", "+ menu 0x", "+ menu item", "+ menu "};
  loop.check = [&](const testing::FaultRun& run) {
    if (run.result == -1) {
      EXPECT_TRUE(run.Failed(Operation::kCreateDialogParam));
      return;
    }
    EXPECT_TRUE(run.result == 0 || run.result == 1) << run.result;
    // With nothing failing, the whole path runs and Select All has marked the first record for
    // removal.
    if (!run.Injected()) {
      EXPECT_EQ(run.result, 1) << "the removal was asked for";
      EXPECT_EQ(database.printers.front().keepInstalled, 0);
    }
    for (const std::string& c : run.changes) {
      if (c.rfind("+ image list ", 0) == 0) {
        EXPECT_TRUE(run.Failed(Operation::kDestroyImageList)) << c;
      }
      if (c.rfind("+ menu ", 0) == 0 && c.rfind("+ menu popup ", 0) != 0) {
        EXPECT_TRUE(run.Failed(Operation::kDestroyMenu)) << c;
      }
    }
    EXPECT_EQ(run.sim->ui.CurrentCursor(), SimUi::SystemCursor(kIdcArrow));
    EXPECT_TRUE(run.sim->ui.MessageBoxes().empty());
  };
  // A preview whose EndDialog always fails can never be closed; the
  // simulated dialog manager says so rather than hang.
  loop.acceptEscape = [](const testing::FaultRun& run) {
    // Only an EndDialog failing from then on may escape, since that preview can never close.
    return run.mode == testing::FaultMode::kFromThenOn && run.Failed(Operation::kEndDialog);
  };
  testing::RunOnSimulatedMachine(loop);
  // Records how many runs the loop made.
  RecordProperty("fault_loop_runs", runs);
}

}  // namespace
}  // namespace prunex
