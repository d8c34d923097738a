// The uninstall preview on the simulated machine: its start, the tables of
// every category as its list shows them, the "this profile only" box and
// how the dialog closes.
#include "app/preview_dlg.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/preview_table.h"
#include "resources/resource_ids.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using namespace platform;
using platform::sim::SimListRow;
using platform::sim::SimUi;

constexpr char kPcl[] = "VANTORIS Corvane PCL6";

// What the dialog showed at one moment.
struct Shown {
  std::string caption;
  std::vector<std::string> columns;
  std::vector<std::vector<std::string>> rows;
  bool operator==(const Shown&) const = default;
};

// A database with a profile for the PCL driver and two printers of it.
class PreviewDlgTest : public ::testing::Test {
 protected:
  PreviewDlgTest() {
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
    CUninstallProfile pcl;
    pcl.name = kPcl;
    pcl.files.Append("VTR7KPCL.DLL");
    pcl.deleteIni.Append("win.ini,Corvane,Settings,dropped");
    pcl.hooks.Append("hook.dll,Uninstall");
    pcl.registryKeys.Append("HKCU,\"Software\\VANTORIS\\Corvane\",\"Layout\",0");
    pcl.unSelfRegister.Append("reg.dll,DllUnregisterServer");
    database.profiles = {pcl};
    database.PrepareCompletePlan(false);
    InstalledPrinterInfo office;
    office.printerName = "Office";
    office.driverName = kPcl;
    InstalledPrinterInfo lab = office;
    lab.printerName = "Lab";
    database.printers = {office, lab};
  }

  Shown Read(SimUi& ui, WindowHandle dialog) {
    Shown shown;
    shown.caption = ui.GetWindowText(dialog);
    const WindowHandle list = ui.GetDlgItem(dialog, IDC_PREVIEW_LIST);
    const std::string dump = ui.Dump();
    // The headings, in order, from the dump's column lines of this list.
    char prefix[64];
    std::snprintf(prefix, sizeof prefix, "window 0x%llX column \"", static_cast<unsigned long long>(list.value));
    for (size_t at = dump.find(prefix); at != std::string::npos; at = dump.find(prefix, at + 1)) {
      const size_t start = at + std::strlen(prefix);
      shown.columns.push_back(dump.substr(start, dump.find('"', start) - start));
    }
    for (const SimListRow& row : ui.RowsOf(list)) {
      std::vector<std::string> cells = row.cells;
      cells.resize(shown.columns.size());
      shown.rows.push_back(cells);
    }
    return shown;
  }

  // What the model says the table is.
  Shown Expected(int32_t selectedCount, bool thisProfileOnly, int32_t category) {
    CProfileDatabase copy = database;
    const PreviewTable table = BuildPreviewTable(sim.machine(), copy, selectedCount, thisProfileOnly, category);
    Shown shown{table.caption, table.columns, {}};
    for (const auto& row : table.rows) shown.rows.push_back(row);
    return shown;
  }

  intptr_t Run(int32_t selectedCount, std::function<void(SimUi&, WindowHandle)> driver) {
    sim.ui.OnDialog(ResourceName::Number(IDD_PREVIEW), std::move(driver));
    CPreviewDlg dialog(sim.machine(), database, selectedCount);
    return dialog.DoModal(WindowHandle{});
  }

  void SelectOnly(int index) {
    int i = 0;
    for (InstalledPrinterInfo& p : database.printers) p.keepInstalled = i++ == index ? 0 : 1;
  }

  testing::InstrumentedSim sim;
  CProfileDatabase database;
};

TEST_F(PreviewDlgTest, OpensOnTheFirstCategoryOfTheWholePlanCentred) {
  Shown shown;
  std::vector<uint32_t> checks;
  bool boxEnabled = true;
  Rect rect;
  Run(2, [&](SimUi& ui, WindowHandle dialog) {
    shown = Read(ui, dialog);
    for (int id = IDC_PREVIEW_FIRST_CATEGORY; id <= IDC_PREVIEW_DIRECTORIES; ++id) {
      if (id != IDC_PREVIEW_LIST) checks.push_back(ui.CheckOf(ui.GetDlgItem(dialog, id)));
    }
    boxEnabled = ui.IsEnabled(ui.GetDlgItem(dialog, IDC_PREVIEW_THIS_PROFILE));
    ui.GetWindowRect(dialog, &rect);
    ui.ClickDlgItem(dialog, kIdOk);
  });
  EXPECT_EQ(shown, Expected(2, false, 1));
  EXPECT_EQ(shown.caption, "Extra Info - Multiple Printers");
  EXPECT_EQ(shown.columns, (std::vector<std::string>{"file", "section", "entry"}));
  ASSERT_EQ(checks.size(), 12u);
  EXPECT_EQ(checks[0], kBstChecked);
  for (size_t i = 1; i < checks.size(); ++i) EXPECT_EQ(checks[i], kBstUnchecked) << i;
  EXPECT_FALSE(boxEnabled) << "two printers are selected";
  EXPECT_LE(std::abs(rect.left + rect.right - SimUi::kScreen.Width()), 1);
  EXPECT_LE(std::abs(rect.top + rect.bottom - SimUi::kScreen.Height()), 1);
  EXPECT_EQ(sim.ui.CurrentCursor(), SimUi::SystemCursor(kIdcArrow));
}

// Every category as a click on its button shows it, with no column of the
// category before it left behind.
TEST_F(PreviewDlgTest, EachCategoryShowsItsTableAfterAClickOnItsButton) {
  Run(2, [&](SimUi& ui, WindowHandle dialog) {
    for (const PreviewCategory& category : kPreviewCategories) {
      ASSERT_TRUE(ui.ClickDlgItem(dialog, category.radioId));
      const Shown shown = Read(ui, dialog);
      EXPECT_EQ(shown, Expected(2, false, category.number)) << category.buttonText;
      EXPECT_EQ(ui.ColumnCount(ui.GetDlgItem(dialog, IDC_PREVIEW_LIST)), static_cast<int>(category.columns.size()))
          << category.buttonText;
    }
    ui.ClickDlgItem(dialog, kIdOk);
  });
}

TEST_F(PreviewDlgTest, AnEmptyCategoryShowsOneEmptyRowAndHooksAndUnSelfRegisterShowTheirEntries) {
  Run(2, [&](SimUi& ui, WindowHandle dialog) {
    ui.ClickDlgItem(dialog, 1102);  // Monitors: none in the plan
    EXPECT_EQ(Read(ui, dialog).rows, (std::vector<std::vector<std::string>>{{"(empty)"}}));
    ui.ClickDlgItem(dialog, 1101);
    EXPECT_EQ(Read(ui, dialog).rows, (std::vector<std::vector<std::string>>{{"hook.dll", "Uninstall"}}));
    ui.ClickDlgItem(dialog, 1107);
    EXPECT_EQ(Read(ui, dialog).rows,
              (std::vector<std::vector<std::string>>{{"reg.dll", "DllUnregisterServer"}}));
    ui.ClickDlgItem(dialog, kIdOk);
  });
}

TEST_F(PreviewDlgTest, OnlyAClickSwitchesTheCategory) {
  Run(2, [&](SimUi& ui, WindowHandle dialog) {
    const Shown before = Read(ui, dialog);
    constexpr uint16_t kBnSetFocus = 6;
    ui.SendMessage(dialog, kWmCommand, MakeWParam(1100, kBnSetFocus), 0);
    EXPECT_EQ(Read(ui, dialog), before);
    ui.ClickDlgItem(dialog, kIdOk);
  });
}

TEST_F(PreviewDlgTest, WithOnePrinterTheBoxShowsThatPrintersProfile) {
  SelectOnly(1);
  Shown plan, own, again;
  bool boxEnabled = false;
  Run(1, [&](SimUi& ui, WindowHandle dialog) {
    boxEnabled = ui.IsEnabled(ui.GetDlgItem(dialog, IDC_PREVIEW_THIS_PROFILE));
    ui.ClickDlgItem(dialog, 1100);
    plan = Read(ui, dialog);
    ui.ClickDlgItem(dialog, IDC_PREVIEW_THIS_PROFILE);
    own = Read(ui, dialog);
    ui.ClickDlgItem(dialog, IDC_PREVIEW_THIS_PROFILE);
    again = Read(ui, dialog);
    ui.ClickDlgItem(dialog, kIdOk);
  });
  EXPECT_TRUE(boxEnabled);
  EXPECT_EQ(plan.caption, "Extra Info - Multiple Printers");
  EXPECT_EQ(own, Expected(1, true, 4));
  EXPECT_EQ(own.caption, std::string("Extra Info - Printer: ") + kPcl);
  EXPECT_EQ(again, plan) << "unticking goes back to the whole plan";
}

TEST_F(PreviewDlgTest, TheBoxMeansNothingWithTwoPrintersEvenWhenTicked) {
  Shown shown;
  Run(2, [&](SimUi& ui, WindowHandle dialog) {
    // Disabled for the user; a message that ticks it all the same.
    ui.CheckDlgButton(dialog, IDC_PREVIEW_THIS_PROFILE, kBstChecked);
    ui.SendMessage(dialog, kWmCommand, MakeWParam(IDC_PREVIEW_THIS_PROFILE, kBnClicked), 0);
    shown = Read(ui, dialog);
    ui.ClickDlgItem(dialog, kIdOk);
  });
  EXPECT_EQ(shown.caption, "Extra Info - Multiple Printers");
}

TEST_F(PreviewDlgTest, CloseOkEscapeAndExitEndWithOk) {
  for (int command : {int{kIdOk}, int{kIdCancel}, IDC_BTN_EXIT}) {
    const intptr_t result = Run(2, [&](SimUi& ui, WindowHandle dialog) {
      ui.SendMessage(dialog, kWmCommand, MakeWParam(static_cast<uint16_t>(command), kBnClicked), 0);
    });
    EXPECT_EQ(result, kIdOk) << command;
  }
}

}  // namespace
}  // namespace prunex
