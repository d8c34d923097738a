// The real prunex.exe on a prefix that holds a printer family: three of the
// family's printers (one of them the default, one aliased) and another
// maker's, their drivers, and the family's uninstall script where the
// installer leaves it. The test plays the program as a person would: it
// answers the component question, reads the offered printers from the
// list view, opens the context menu with the mouse, looks at the preview,
// selects two printers and removes them, and watches the progress page to
// the end. A picture of each window goes to the folder named by
// PRUNEX_SHOTS.
#include <windows.h>
#include <commctrl.h>
#include <winspool.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "resources/resource_ids.h"
#include "resources/string_table.h"
#include "tests/platform/world.h"
#include "tests/wine/run_program.h"
#include "tests/wine/staged_family.h"
#include "tests/wine/window_driver.h"

namespace prunex::wine_tests {
namespace {

constexpr DWORD kWindowWaitMs = 30000;

constexpr const char* kPcl = kFamilyPcl;
constexpr const char* kPs = kFamilyPs;
constexpr const char* kOther = kOtherDriver;
// Where the user's settings offer the preview in the context menu.
constexpr char kPreviewKey[] = "SOFTWARE\\VANTORIS\\PRUNEX7K";

// Image bits of the selection page's rows.
constexpr int kImageDefault = 1;
constexpr int kImageAliased = 4;

std::string Shots() {
  const char* folder = std::getenv("PRUNEX_SHOTS");
  return folder && *folder ? folder : ".";
}

std::string Shot(const char* name) { return Shots() + "\\family-" + name + ".bmp"; }

std::string Entry(uint32_t id) {
  const resources::StringEntry* entry = resources::FindString(id);
  return entry ? entry->ansi : "";
}

std::set<std::string> PrinterNames() {
  DWORD needed = 0, count = 0;
  ::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  std::set<std::string> names;
  if (::EnumPrintersA(PRINTER_ENUM_LOCAL, nullptr, 1, buffer.data(), needed, &needed, &count)) {
    auto* info = reinterpret_cast<PRINTER_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) names.insert(info[i].pName);
  }
  return names;
}

std::set<std::string> DriverNames() {
  DWORD needed = 0, count = 0;
  ::EnumPrinterDriversA(nullptr, nullptr, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buffer(needed ? needed : 1);
  std::set<std::string> names;
  if (::EnumPrinterDriversA(nullptr, nullptr, 1, buffer.data(), needed, &needed, &count)) {
    auto* info = reinterpret_cast<DRIVER_INFO_1A*>(buffer.data());
    for (DWORD i = 0; i < count; ++i) names.insert(info[i].pName);
  }
  return names;
}

// Checks one radio button of a group and tells the dialog, as a click does.
void ChooseRadio(HWND dialog, int first, int last, int id) {
  for (int radio = first; radio <= last; ++radio) {
    if (HWND button = ::GetDlgItem(dialog, radio)) {
      ::SendMessageA(button, BM_SETCHECK, radio == id ? BST_CHECKED : BST_UNCHECKED, 0);
    }
  }
  ClickButton(dialog, id);
}

// The rectangle that holds both windows, for a picture of a box over its
// owner.
RECT Around(HWND a, HWND b) {
  RECT first{}, second{}, both{};
  ::GetWindowRect(a, &first);
  ::GetWindowRect(b, &second);
  ::UnionRect(&both, &first, &second);
  return both;
}

class WizardFamilyOnWine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(family_.ready());
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExA(HKEY_CURRENT_USER, kPreviewKey, 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    ::RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>("1"), 2);
    ::RegCloseKey(key);
  }
  void TearDown() override {
    ::RegDeleteKeyA(HKEY_CURRENT_USER, kPreviewKey);
    ::RegDeleteKeyA(HKEY_CURRENT_USER, "SOFTWARE\\VANTORIS");  // only when nothing else is left in it
  }

  StagedFamily family_;
};

TEST_F(WizardFamilyOnWine, SelectPreviewRemoveTwoOfThreeOfferedPrinters) {
  RunningProgram program(ProgramPath(), "");
  ASSERT_TRUE(program.started());
  const DWORD pid = program.pid();

  // The loading, then the component question: the scripts ask for the
  // scanner driver too, which this machine does not have, so only the
  // printer drivers are named.
  HWND loading = WaitForVisibleWindow(pid, "#32770", Entry(IDS_LOADING_TITLE).c_str(), kWindowWaitMs);
  ASSERT_NE(loading, nullptr) << "no loading dialog";
  ::Sleep(1000);  // let it paint its text and bar
  EXPECT_EQ(ControlText(loading, IDC_LOADING_MSG), Entry(IDS_LOADING_MSG));
  EXPECT_TRUE(SaveWindowPicture(loading, Shot("loading")));

  HWND component = nullptr;
  ASSERT_TRUE(WaitUntil(kWindowWaitMs, [&] { return (component = FindVisibleDialogWith(pid, IDC_STATIC_UINSTALL)); }))
      << "no component question";
  ::Sleep(300);
  EXPECT_EQ(ControlText(component, IDC_STATIC_UINSTALL).rfind(Entry(IDS_DEVICES_REMOVED_DURING), 0), 0u)
      << ControlText(component, IDC_STATIC_UINSTALL);
  EXPECT_TRUE(SaveWindowPicture(component, Shot("component")));
  ClickButton(component, IDOK);

  // The selection page: the family's three printers, not the other maker's,
  // with the default and aliased pictures; nothing chosen yet.
  HWND main = WaitForVisibleWindow(pid, "VTRUninstallWindowClass__", nullptr, kWindowWaitMs);
  ASSERT_NE(main, nullptr) << "no main window";
  HWND listWindow = FindDescendant(main, IDC_LIST);
  ASSERT_NE(listWindow, nullptr);
  RemoteListView list(listWindow);
  ASSERT_TRUE(WaitUntil(kWindowWaitMs, [&] { return ::IsWindowVisible(listWindow) && list.Count() == 3; }))
      << "rows: " << list.Count();
  ::Sleep(500);
  EXPECT_EQ(TextOf(main), Entry(IDS_CAPTION));
  EXPECT_EQ(list.ColumnCount(), 6);
  EXPECT_EQ(list.Heading(0), std::string(Entry(IDS_COL_NAME).c_str()));  // the text ends at its NUL
  int officePcl = -1, officePs = -1, frontDesk = -1;
  for (int row = 0; row < list.Count(); ++row) {
    const std::string name = list.Text(row, 0);
    const int image = list.Image(row);
    SCOPED_TRACE(name);
    EXPECT_GE(image, 0);
    if (name == kOfficePcl) officePcl = row;
    if (name == kOfficePs) officePs = row;
    if (name == kFrontDesk) frontDesk = row;
    EXPECT_EQ((image & kImageDefault) != 0, name == kFrontDesk);
    EXPECT_EQ((image & kImageAliased) != 0, name == kOfficePs);
  }
  ASSERT_TRUE(officePcl >= 0 && officePs >= 0 && frontDesk >= 0) << "the family's printers are offered";
  EXPECT_EQ(list.Text(officePcl, 1), kPcl) << "the driver column";
  EXPECT_EQ(list.SelectedCount(), 0);
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_BTN_UNINSTALL))) << "nothing chosen yet";
  EXPECT_TRUE(SaveWindowPicture(main, Shot("select")));

  // The context menu, opened with the mouse on the aliased printer's row.
  RECT row{};
  ASSERT_TRUE(list.ItemRect(officePs, &row));
  POINT where{row.left + 12, (row.top + row.bottom) / 2};
  ::ClientToScreen(listWindow, &where);
  HWND menu = nullptr;
  // Under load the injected click now and then reaches the list away from
  // the row (the menu opens, nothing is selected); such a click is taken
  // back and made again, as a person would.
  for (int attempt = 0; attempt < 3; ++attempt) {
    ASSERT_TRUE(RightClickAt(where));
    ASSERT_TRUE(WaitUntil(10000, [&] { return (menu = FindVisibleWindow(pid, "#32768")); })) << "no context menu";
    ::Sleep(300);
    if (list.SelectedCount() == 1) break;
    ::PostMessageA(::GetParent(listWindow), WM_CANCELMODE, 0, 0);
    WaitUntil(5000, [&] { return !FindVisibleWindow(pid, "#32768"); });
  }
  RECT menuRect{};
  ::GetWindowRect(menu, &menuRect);
  // With the preview offered the menu has ten items: taller than eight
  // items of the dialog font would need.
  EXPECT_GT(menuRect.bottom - menuRect.top, 8 * 14);
  EXPECT_TRUE(SaveScreenArea(Around(main, menu), Shot("context-menu")));
  // The right click selected the row it was on, as in any list.
  EXPECT_EQ(list.SelectedCount(), 1);
  ::PostMessageA(::GetParent(listWindow), WM_CANCELMODE, 0, 0);
  EXPECT_TRUE(WaitUntil(5000, [&] { return !FindVisibleWindow(pid, "#32768"); })) << "the menu did not close";
  EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(main, IDC_BTN_UNINSTALL))) << "a selection enables Uninstall";

  // The views from the menu's commands: details, with the six columns,
  // then back to the list the page starts with.
  HWND page = ::GetParent(listWindow);
  EXPECT_EQ(list.View(), LVS_LIST);
  ::PostMessageA(page, WM_COMMAND, ID_VIEW_DETAILS, 0);
  EXPECT_TRUE(WaitUntil(5000, [&] { return list.View() == LVS_REPORT; }));
  ::Sleep(500);
  {
    // The driver's name is painted in its column of the first row.
    RECT bounds{};
    ASSERT_TRUE(list.ItemRect(frontDesk, &bounds));
    const int nameWidth = static_cast<int>(::SendMessageA(listWindow, LVM_GETCOLUMNWIDTH, 0, 0));
    const int driverWidth = static_cast<int>(::SendMessageA(listWindow, LVM_GETCOLUMNWIDTH, 1, 0));
    RECT cell{bounds.left + nameWidth, bounds.top, bounds.left + nameWidth + driverWidth, bounds.bottom};
    ::MapWindowPoints(listWindow, nullptr, reinterpret_cast<POINT*>(&cell), 2);
    ScreenPixels pixels;
    ASSERT_TRUE(ReadScreenArea(cell, &pixels));
    EXPECT_GT(pixels.Count([](int red, int green, int blue) { return red + green + blue < 3 * 160; }), 20)
        << "the details view is painted";
  }
  EXPECT_TRUE(SaveWindowPicture(main, Shot("select-details")));
  ::PostMessageA(page, WM_COMMAND, ID_VIEW_LIST, 0);
  EXPECT_TRUE(WaitUntil(5000, [&] { return list.View() == LVS_LIST; }));

  // Choose the two PCL printers: the other two keep their drivers.
  ASSERT_TRUE(list.Select(-1, false));
  ASSERT_TRUE(list.Select(officePcl, true));
  ASSERT_TRUE(list.Select(frontDesk, true));
  EXPECT_EQ(list.SelectedCount(), 2);

  // The preview of what the choice removes.
  ::PostMessageA(page, WM_COMMAND, ID_OTHER_DETAILS, 0);
  HWND preview = nullptr;
  ASSERT_TRUE(WaitUntil(kWindowWaitMs, [&] { return (preview = FindVisibleDialogWith(pid, IDC_PREVIEW_LIST)); }))
      << "no preview";
  ::Sleep(300);
  RemoteListView table(::GetDlgItem(preview, IDC_PREVIEW_LIST));
  EXPECT_EQ(TextOf(preview), "Extra Info - Multiple Printers");
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(preview, IDC_PREVIEW_THIS_PROFILE))) << "two printers chosen";
  EXPECT_EQ(table.ColumnCount(), 3);
  ASSERT_EQ(table.Count(), 1);
  EXPECT_EQ(table.Text(0, 0), "win.ini");
  EXPECT_EQ(table.Text(0, 1), "Corvane");
  EXPECT_EQ(table.Text(0, 2), "Settings");
  EXPECT_TRUE(SaveWindowPicture(preview, Shot("preview-ini")));

  ChooseRadio(preview, IDC_PREVIEW_FIRST_CATEGORY, IDC_PREVIEW_DIRECTORIES, IDC_PREVIEW_FIRST_CATEGORY + 6);
  EXPECT_TRUE(WaitUntil(5000, [&] { return table.ColumnCount() == 4; })) << "the registry's four columns";
  EXPECT_EQ(table.Heading(1), "Sub Key");
  ASSERT_EQ(table.Count(), 2);
  EXPECT_EQ(table.Text(0, 0), "HKCU");
  EXPECT_EQ(table.Text(0, 1), "\"Software\\VANTORIS\\Corvane\"");
  EXPECT_EQ(table.Text(0, 2), "\"Layout\"");
  EXPECT_EQ(table.Text(1, 0), "HKLM");
  EXPECT_EQ(table.Text(1, 1), "\"SOFTWARE\\VANTORIS\\OEM7K\"");
  ::Sleep(300);
  EXPECT_TRUE(SaveWindowPicture(preview, Shot("preview-registry")));

  ChooseRadio(preview, IDC_PREVIEW_FIRST_CATEGORY, IDC_PREVIEW_DIRECTORIES, IDC_PREVIEW_DIRECTORIES);
  EXPECT_TRUE(WaitUntil(5000, [&] { return table.Heading(0) == "Dir Variable"; }));
  EXPECT_GT(table.Count(), 3);
  ::Sleep(300);
  EXPECT_TRUE(SaveWindowPicture(preview, Shot("preview-directories")));
  ClickButton(preview, IDOK);
  EXPECT_TRUE(WaitUntil(5000, [&] { return !::IsWindowVisible(preview); }));
  EXPECT_EQ(list.SelectedCount(), 2) << "the preview leaves the choice as it was";

  // The removal: the progress page shows its rows; the current one is drawn
  // in its own font, so a row after the first in that font means the
  // removal is under way.
  ASSERT_TRUE(ClickButton(main, IDC_BTN_UNINSTALL));
  HWND firstLabel = FindDescendant(main, IDC_REMOVE_LABEL_FIRST);
  ASSERT_NE(firstLabel, nullptr);
  ASSERT_TRUE(WaitUntil(kWindowWaitMs, [&] { return ::IsWindowVisible(firstLabel); })) << "no progress page";
  EXPECT_FALSE(::IsWindowVisible(listWindow));
  EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(main, IDC_BTN_EXIT))) << "no leaving during the removal";
  // The look of a row as the screen shows it: how much ink its label has
  // (a bold label has more), whether its state image is the green tick of
  // a finished phase, and whether a message box covers it.
  struct RowSeen {
    int ink = -1;
    bool done = false;
    bool covered = false;
  };
  auto lookAtRows = [&](HWND box) {
    std::vector<RowSeen> rows(IDC_REMOVE_ROWS);
    RECT boxRect{};
    if (box) ::GetWindowRect(box, &boxRect);
    for (int r = 0; r < IDC_REMOVE_ROWS; ++r) {
      RECT label{}, image{}, both{}, overlap{};
      ::GetWindowRect(FindDescendant(main, IDC_REMOVE_LABEL_FIRST + r), &label);
      ::GetWindowRect(FindDescendant(main, IDC_REMOVE_IMAGE_FIRST + r), &image);
      ::UnionRect(&both, &label, &image);
      rows[r].covered = box && ::IntersectRect(&overlap, &both, &boxRect);
      ScreenPixels pixels;
      if (rows[r].covered || !ReadScreenArea(label, &pixels)) continue;
      rows[r].ink = pixels.Count([](int red, int green, int blue) { return red + green + blue < 3 * 160; });
      if (ReadScreenArea(image, &pixels)) {
        rows[r].done = pixels.Count([](int red, int green, int blue) { return green > red + 60 && green > blue + 30; }) > 4;
      }
    }
    return rows;
  };

  // The default printer goes, while the printers' row is the current one:
  // the program says which printer is the default now.
  constexpr int kPrintersRow = 2;
  HWND newDefault = WaitForMessageBox(pid, kWindowWaitMs);
  ASSERT_NE(newDefault, nullptr) << "no word about the default printer";
  ::Sleep(500);
  std::string expected = Entry(IDS_NEW_DEFAULT_PRINTER);
  expected.replace(expected.find("%s"), 2, kOfficePs);
  EXPECT_EQ(ControlText(newDefault, 0xFFFF), expected);
  const std::vector<RowSeen> during = lookAtRows(newDefault);
  for (int r = 0; r <= kPrintersRow; ++r) {
    SCOPED_TRACE(r);
    ASSERT_FALSE(during[r].covered) << "the box hides the rows the test reads";
    EXPECT_EQ(during[r].done, r < kPrintersRow);
  }
  EXPECT_TRUE(SaveScreenArea(Around(main, newDefault), Shot("progress-default-printer")));
  ClickButton(newDefault, IDOK);

  // Half way: more rows are ticked off, the rest still to come.
  EXPECT_TRUE(WaitUntil(kWindowWaitMs, [&] {
    const std::vector<RowSeen> rows = lookAtRows(nullptr);
    return rows[kPrintersRow + 2].done && !rows[IDC_REMOVE_ROWS - 1].done;
  })) << "the removal did not go on past the printers";
  EXPECT_TRUE(SaveWindowPicture(main, Shot("progress-mid")));

  // The end: the finish message over the progress page; every row the box
  // leaves visible is ticked off, and the printers' row, current before, is
  // back in the normal font (less ink than it had then), as the rows done
  // before it kept theirs.
  HWND done = WaitForMessageBox(pid, 120000);
  ASSERT_NE(done, nullptr) << "no finish message";
  ::Sleep(500);
  EXPECT_EQ(ControlText(done, 0xFFFF), Entry(IDS_REMOVAL_DONE));
  EXPECT_EQ(TextOf(done), Entry(IDS_CAPTION));
  const std::vector<RowSeen> after = lookAtRows(done);
  for (int r = 0; r < IDC_REMOVE_ROWS; ++r) {
    SCOPED_TRACE(r);
    if (!after[r].covered) {
      EXPECT_TRUE(after[r].done);
    }
  }
  ASSERT_FALSE(after[kPrintersRow].covered);
  EXPECT_GT(during[kPrintersRow].ink, after[kPrintersRow].ink + after[kPrintersRow].ink / 10)
      << "the current row is drawn bold";
  for (int r = 0; r < kPrintersRow; ++r) EXPECT_EQ(during[r].ink, after[r].ink) << "row " << r;
  EXPECT_TRUE(SaveScreenArea(Around(main, done), Shot("progress-end")));
  ClickButton(done, IDOK);
  EXPECT_EQ(program.WaitForExit(60000), 1u);

  // The two chosen printers and the driver only they used are gone; the
  // aliased printer, the other maker's and their drivers stay.
  const std::set<std::string> printers = PrinterNames();
  EXPECT_EQ(printers.count(kOfficePcl), 0u);
  EXPECT_EQ(printers.count(kFrontDesk), 0u);
  EXPECT_EQ(printers.count(kOfficePs), 1u);
  EXPECT_EQ(printers.count(kLindqvist), 1u);
  const std::set<std::string> drivers = DriverNames();
  EXPECT_EQ(drivers.count(kPcl), 0u);
  EXPECT_EQ(drivers.count(kPs), 1u);
  EXPECT_EQ(drivers.count(kOther), 1u);
}

}  // namespace
}  // namespace prunex::wine_tests
