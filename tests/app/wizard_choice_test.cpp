// Whole wizard runs on a simulated machine where what the user chose must
// be what goes: a look at the preview changes no record and no plan, a
// removal once started runs to its end whatever the user presses or the
// session asks, and a selection emptied again removes nothing.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/main_dlg.h"
#include "app/preview_table.h"
#include "app/program.h"
#include "platform/menus.h"
#include "platform/sim/sim_machine.h"
#include "removal/removal_sequence.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "resources/window_messages.h"
#include "tests/support/machine_compare.h"
#include "tests/support/resource_templates.h"
#include "tests/support/test_data.h"
#include "tools/machine_description/sim_description.h"

namespace prunex {
namespace {

using namespace platform;
using platform::sim::SimMachine;
using platform::sim::SimUi;
using testing::AnsiString;
using testing::ReadTestFile;

constexpr char kOffice[] = "Corvane PCL6 Office";
constexpr char kLab[] = "Corvane PCL6 Lab";
constexpr char kFrontDesk[] = "Corvane PS Front Desk";
constexpr char kOther[] = "Osterby Mono";
// A printer of the family on the PS driver whose alias names the Office
// printer; "/MFG:" below offers only the PCL6 printers, so it is never listed.
constexpr char kAlias[] = "Corvane PCL6 Office Copy";
constexpr char kMfgPcl6[] = "prunex.exe /MFG:\"VANTORIS Corvane PCL6\"";
constexpr char kPreviewSetting[] = "HKCU\\SOFTWARE\\VANTORIS\\PRUNEX7K";

using Driver = std::function<void(SimUi& ui, WindowHandle main, const CMainDlg& wizard)>;

// One simulated machine with the family, another maker's printer and its
// look-alike file, the program's resources and a loading that runs through.
struct Wizard {
  explicit Wizard(const char* commandLine = "prunex.exe", bool withAlias = false) {
    if (auto error = machine::LoadDescriptionText(ReadTestFile("machines/family_removal.json"), sim)) {
      ADD_FAILURE() << error->Text();
    }
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
    testing::AddResourceMenus(sim.menus);
    testing::AddResourceImages(sim.graphics);
    sim.process.SetCommandLine(commandLine);
    sim.registry.SetString(kPreviewSetting, "", "on");
    if (withAlias) {
      PrinterInfo2 alias;
      alias.printerName = kAlias;
      alias.driverName = "VANTORIS Corvane PS";
      alias.portName = "USB002";
      sim.printers.AddPrinter(alias);
      sim.printers.SetPrinterData(kAlias, "VantorDriver7K", kRegSz, "VANTORIS Corvane PS");
      sim.printers.SetPrinterData(kAlias, "DisgPrinter", kRegSz, kOffice);
    }
    sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [](SimUi& ui, WindowHandle) { ui.AdvanceTime(120000); });
  }

  // The main window as WinMain runs it, the user played by `drive`; the
  // window's object stays readable for the driver.
  int Run(const Driver& drive) {
    wizard = std::make_unique<CMainDlg>(sim.machine());
    // The template names the program's own class, registered as WinMain does.
    WindowClassInfo dialogClass;
    if (sim.ui.GetClassInfo(ModuleHandle{}, "#32770", &dialogClass) == kErrSuccess) {
      dialogClass.className = kMainWindowClass;
      dialogClass.instance = sim.process.GetModuleHandle();
      sim.ui.RegisterClass(dialogClass);
    }
    sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"),
                    [&](SimUi& ui, WindowHandle main) { drive(ui, main, *wizard); });
    const intptr_t result =
        sim.ui.DialogBoxParam(sim.process.GetModuleHandle(), ResourceName::Named("IDD_MAIN_NOBMP"), WindowHandle{},
                              StaticDlgProc, reinterpret_cast<LParam>(static_cast<CDlgBase*>(wizard.get())));
    return static_cast<int>(result);
  }

  WindowHandle List(WindowHandle main) const { return sim.ui.FindDescendant(main, IDC_LIST); }
  int RowOf(WindowHandle main, const char* name) const {
    const auto rows = sim.ui.RowsOf(List(main));
    for (size_t i = 0; i < rows.size(); ++i) {
      if (!rows[i].cells.empty() && rows[i].cells[0] == name) return static_cast<int>(i);
    }
    ADD_FAILURE() << name << " is not offered";
    return -1;
  }
  bool UninstallEnabled(WindowHandle main) {
    return sim.ui.IsEnabled(sim.ui.GetDlgItem(main, IDC_BTN_UNINSTALL));
  }
  int RemovalDoneBoxes() const {
    int count = 0;
    for (const auto& box : sim.ui.MessageBoxes()) count += box.text == AnsiString(IDS_REMOVAL_DONE);
    return count;
  }

  SimMachine sim;
  std::unique_ptr<CMainDlg> wizard;
};

// Lets the removal run to its end, answering its messages with their first
// button.
void LetTheRemovalRun(SimUi& ui) { ui.AdvanceTime(60000); }

// The records and the plans, one line each, to compare whole.
std::string RecordsAndPlans(const CProfileDatabase& db) {
  std::ostringstream out;
  for (const InstalledPrinterInfo& p : db.printers) {
    out << "printer " << p.printerName.str() << " | " << p.driverName.str() << " | alias " << p.aliasName.str()
        << " | server " << p.serverName.str() << " | velaprint " << p.isVelaprint << " default " << p.isDefault
        << " keep " << p.keepInstalled << " foreign " << p.isForeign << " removed " << p.isRemoved << " listed "
        << p.isListed << "\n";
  }
  const auto plan = [&](const char* name, const CUninstallProfile& profile) {
    for (const ProfileListField& field : kProfileLists) {
      for (const FixedText& entry : profile.*(field.list)) out << name << "." << field.name << " " << entry.str() << "\n";
    }
  };
  plan("complete", db.completePlan);
  plan("keep", db.keepSet);
  plan("removal", db.removalPlan);
  for (const CUninstallProfile& profile : db.profiles) out << "profile " << profile.name.str() << "\n";
  out << "kept " << db.keptPrinterCount << " removed " << db.removedPrinterCount << " alias tool stays "
      << db.aliasToolStays << "\n";
  return out.str();
}

// --- The preview changes nothing ---------------------------------------

struct PreviewCase {
  const char* name;
  // What the user does in the open preview; it must end it.
  std::function<void(SimUi& ui, WindowHandle preview)> act;
};

void ClickEveryCategory(SimUi& ui, WindowHandle preview) {
  for (const PreviewCategory& category : kPreviewCategories) ui.ClickDlgItem(preview, category.radioId);
}

const PreviewCase kPreviewCases[] = {
    {"opened and closed", [](SimUi& ui, WindowHandle preview) { ui.ClickDlgItem(preview, kIdOk); }},
    {"every category, then Escape",
     [](SimUi& ui, WindowHandle preview) {
       ClickEveryCategory(ui, preview);
       ui.PressEscape(preview);
     }},
    {"this profile's box ticked, categories changed, box cleared",
     [](SimUi& ui, WindowHandle preview) {
       EXPECT_TRUE(ui.IsEnabled(ui.GetDlgItem(preview, IDC_PREVIEW_THIS_PROFILE))) << "one printer selected";
       ui.ClickDlgItem(preview, IDC_PREVIEW_THIS_PROFILE);
       ClickEveryCategory(ui, preview);
       ui.ClickDlgItem(preview, IDC_PREVIEW_THIS_PROFILE);
       ui.ClickDlgItem(preview, kIdOk);
     }},
};

// With only the PCL6 printers offered, the user selects the Office printer,
// looks at the preview, then changes his mind and removes the Lab printer
// instead. The preview leaves every record and plan as the selection made
// them; the alias of the Office printer, which the list never offered,
// stays with it. The machine afterwards is the one a run without the
// preview leaves, and in it only the Lab printer is gone.
TEST(WizardPreview, LookingAtThePreviewChangesNeitherTheRecordsNorWhatIsRemoved) {
  Wizard reference(kMfgPcl6, /*withAlias=*/true);
  const std::string before = testing::DescribedText(reference.sim);
  ASSERT_EQ(reference.Run([&](SimUi& ui, WindowHandle main, const CMainDlg&) {
    ASSERT_TRUE(ui.ClickListRow(reference.List(main), reference.RowOf(main, kLab)));
    ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
    LetTheRemovalRun(ui);
  }), 1);
  const std::string chosen = testing::DescribedText(reference.sim);
  ASSERT_FALSE(reference.sim.printers.HasPrinter(kLab));
  for (const char* stays : {kOffice, kAlias, kFrontDesk, kOther}) {
    EXPECT_TRUE(reference.sim.printers.HasPrinter(stays)) << stays;
  }
  // The PCL6 driver stays for the Office printer: the Lab printer was all
  // that went.
  std::istringstream changes(testing::MachineDifferences(before, chosen));
  int changed = 0;
  for (std::string line; std::getline(changes, line); ++changed) {
    // The process's own working folder is no item of the machine.
    if (line.find("\"folders\".\"current\"") != std::string::npos) continue;
    EXPECT_NE(line.find(kLab), std::string::npos) << "changed beyond the Lab printer: " << line;
  }
  EXPECT_GT(changed, 0);

  for (const PreviewCase& c : kPreviewCases) {
    SCOPED_TRACE(c.name);
    Wizard run(kMfgPcl6, /*withAlias=*/true);
    bool previewShown = false;
    run.sim.ui.OnDialog(ResourceName::Number(IDD_PREVIEW), [&](SimUi& ui, WindowHandle preview) {
      previewShown = true;
      c.act(ui, preview);
    });
    std::string expected, afterPreview;
    ASSERT_EQ(run.Run([&](SimUi& ui, WindowHandle main, const CMainDlg& wizard) {
      const WindowHandle list = run.List(main);
      ASSERT_TRUE(ui.ClickListRow(list, run.RowOf(main, kOffice)));
      // What the selection alone makes of the records: the offered
      // printers' flags follow it, nothing else changes.
      CProfileDatabase selected = wizard.database();
      int offered = 0;
      for (InstalledPrinterInfo& p : selected.printers) {
        if (!p.isListed) continue;
        ++offered;
        p.keepInstalled = p.printerName.view() == kOffice ? 0 : 1;
      }
      ASSERT_EQ(offered, 2);
      expected = RecordsAndPlans(selected);

      run.sim.menus.QueuePopupAnswer(ID_OTHER_DETAILS);
      ASSERT_TRUE(ui.RightClickListRow(list, run.RowOf(main, kOffice), Point{10, 10}));
      ui.PumpPosted();
      afterPreview = RecordsAndPlans(wizard.database());

      // The user changes his mind.
      ASSERT_TRUE(ui.ClickListRow(list, run.RowOf(main, kLab)));
      ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
      LetTheRemovalRun(ui);
    }), 1);
    EXPECT_TRUE(previewShown);
    EXPECT_EQ(afterPreview, expected);
    EXPECT_TRUE(run.sim.printers.HasPrinter(kAlias)) << "the kept printer's alias stays";
    const std::string actual = testing::DescribedText(run.sim);
    EXPECT_TRUE(actual == chosen) << "the machine differs from a run without the preview (- expected only, + found "
                                     "only):\n"
                                  << testing::MachineDifferences(chosen, actual);
  }
}

// --- A removal once started runs to its end --------------------------

// Every family printer selected: the full removal.
void SelectEveryFamilyPrinter(Wizard& run, SimUi& ui, WindowHandle main) {
  for (const char* name : {kOffice, kLab, kFrontDesk}) {
    ASSERT_TRUE(ui.ClickListRow(run.List(main), run.RowOf(main, name), /*control=*/true));
  }
}

struct Interruption {
  const char* name;
  // Sent to the main window while the removal runs.
  std::function<void(SimUi& ui, WindowHandle main)> send;
};

const Interruption kInterruptions[] = {
    {"Escape", [](SimUi& ui, WindowHandle main) { ui.PressEscape(main); }},
    {"Enter", [](SimUi& ui, WindowHandle main) {
       ui.PressEnter(main);
       ui.SendMessage(main, kWmCommand, MakeWParam(kIdOk, kBnClicked), 0);
     }},
    {"the exit button's command",
     [](SimUi& ui, WindowHandle main) { ui.SendMessage(main, kWmCommand, MakeWParam(IDC_BTN_EXIT, kBnClicked), 0); }},
    {"a close request, posted",
     [](SimUi& ui, WindowHandle main) {
       ui.PostMessage(main, kWmClose, 0, 0);
       ui.PumpPosted();
     }},
    {"Close of the system menu",
     [](SimUi& ui, WindowHandle main) {
       ui.SendMessage(main, kWmSysCommand, kScClose, 0);
       ui.PumpPosted();
     }},
    {"the session ending",
     [](SimUi& ui, WindowHandle main) {
       EXPECT_EQ(ui.SendMessage(main, kWmQueryEndSession, 0, 0), 0) << "refused while the removal runs";
     }},
};

// Each interruption at each state of the removal, one run for each: the
// sequence goes on to its end, the machine afterwards is the one a removal
// without interruption leaves (the spooler running again), and every row
// of the progress was current at some interruption.
TEST(WizardRemoval, NoKeyOrCloseRequestStopsTheRemovalHalfWay) {
  Wizard reference;
  ASSERT_EQ(reference.Run([&](SimUi& ui, WindowHandle main, const CMainDlg&) {
    SelectEveryFamilyPrinter(reference, ui, main);
    ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
    LetTheRemovalRun(ui);
  }), 1);
  const std::string removed = testing::DescribedText(reference.sim);
  for (const char* gone : {kOffice, kLab, kFrontDesk}) ASSERT_FALSE(reference.sim.printers.HasPrinter(gone));
  ASSERT_TRUE(reference.sim.printers.HasPrinter(kOther));
  ASSERT_EQ(reference.sim.services.State("Spooler"), uint32_t{kServiceRunning});
  ASSERT_EQ(reference.RemovalDoneBoxes(), 1);

  for (const Interruption& interruption : kInterruptions) {
    std::set<int32_t> rowsInterrupted;
    const auto failures = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
    for (int ticks = 0;; ++ticks) {
      const int failuresBefore = failures();
      SCOPED_TRACE(std::string(interruption.name) + " after " + std::to_string(ticks) + " ticks");
      Wizard run;
      bool finishedFirst = false;
      int32_t state = -1;
      ASSERT_EQ(run.Run([&](SimUi& ui, WindowHandle main, const CMainDlg& wizard) {
        SelectEveryFamilyPrinter(run, ui, main);
        ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
        for (int tick = 0; tick < ticks; ++tick) ui.AdvanceTime(kRemovalTimerPeriodMs);
        const RemovalSequence& sequence = *wizard.removePage().Sequence();
        if (sequence.Finished()) {
          finishedFirst = true;
          return;
        }
        state = sequence.State();
        rowsInterrupted.insert(sequence.ProgressShown() ? sequence.RowIndex() - 1 : 0);
        interruption.send(ui, main);
        EXPECT_TRUE(ui.IsWindow(main));
        EXPECT_FALSE(ui.IsEnabled(ui.GetDlgItem(main, IDC_BTN_EXIT)));
        LetTheRemovalRun(ui);
        EXPECT_TRUE(sequence.Finished());
      }), 1);
      if (finishedFirst) break;
      SCOPED_TRACE("state " + std::to_string(state));
      const std::string actual = testing::DescribedText(run.sim);
      EXPECT_TRUE(actual == removed) << "the machine differs from an uninterrupted removal (- expected only, + found "
                                        "only):\n"
                                     << testing::MachineDifferences(removed, actual);
      EXPECT_EQ(run.sim.services.State("Spooler"), uint32_t{kServiceRunning});
      EXPECT_EQ(run.RemovalDoneBoxes(), 1) << "the removal said it was done, once";
      if (failures() != failuresBefore) break;  // one account of a fault is enough
    }
    EXPECT_EQ(rowsInterrupted, (std::set<int32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8})) << interruption.name;
  }
}

// Before the removal and once it is over, the session may end; a second
// start while it runs does not begin the sequence again.
TEST(WizardRemoval, TheSessionMayEndBeforeAndAfterTheRemoval) {
  Wizard run;
  LResult before = 0, during = 1, after = 0;
  ASSERT_EQ(run.Run([&](SimUi& ui, WindowHandle main, const CMainDlg& wizard) {
    before = ui.SendMessage(main, kWmQueryEndSession, 0, 0);
    SelectEveryFamilyPrinter(run, ui, main);
    ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
    for (int tick = 0; tick < 4; ++tick) ui.AdvanceTime(kRemovalTimerPeriodMs);
    const int32_t state = wizard.removePage().Sequence()->State();
    ASSERT_GT(state, RS_BUILD_PLAN);
    during = ui.SendMessage(main, kWmQueryEndSession, 0, 0);
    ui.SendMessage(main, UM_STARTREMOVAL, 0, 0);
    EXPECT_EQ(wizard.removePage().Sequence()->State(), state) << "the sequence did not start over";
    LetTheRemovalRun(ui);
    after = ui.SendMessage(main, kWmQueryEndSession, 0, 0);
  }), 1);
  EXPECT_NE(before, 0);
  EXPECT_EQ(during, 0);
  EXPECT_NE(after, 0);
  EXPECT_EQ(run.RemovalDoneBoxes(), 1);
}

// --- An emptied selection removes nothing ----------------------------

struct EmptiedCase {
  const char* name;
  std::function<void(Wizard& run, SimUi& ui, WindowHandle main)> selectThenDeselect;
};

const EmptiedCase kEmptiedCases[] = {
    {"click, then Ctrl-click on it",
     [](Wizard& run, SimUi& ui, WindowHandle main) {
       ASSERT_TRUE(ui.ClickListRow(run.List(main), run.RowOf(main, kLab)));
       EXPECT_TRUE(run.UninstallEnabled(main));
       ASSERT_TRUE(ui.ClickListRow(run.List(main), run.RowOf(main, kLab), /*control=*/true));
     }},
    {"Ctrl-click on two, then on both again",
     [](Wizard& run, SimUi& ui, WindowHandle main) {
       for (const char* name : {kOffice, kFrontDesk, kOffice, kFrontDesk}) {
         ASSERT_TRUE(ui.ClickListRow(run.List(main), run.RowOf(main, name), /*control=*/true));
       }
     }},
    {"select all, then a click beside the rows",
     [](Wizard& run, SimUi& ui, WindowHandle main) {
       run.sim.menus.QueuePopupAnswer(ID_SELECT_ALL);
       ASSERT_TRUE(ui.RightClickListRow(run.List(main), -1, Point{10, 10}));
       ui.PumpPosted();
       EXPECT_EQ(run.sim.listViews.GetSelectedCount(run.List(main)), 3);
       EXPECT_TRUE(run.UninstallEnabled(main));
       ASSERT_TRUE(ui.ClickListRow(run.List(main), -1));
     }},
};

// With printers offered, a selection emptied again disables Uninstall as
// before the first one: Enter, a click, the button's command arriving
// anyway and the context menu's Remove all leave the machine as it was, and
// no removal says it is done.
TEST(WizardSelection, AnEmptiedSelectionRemovesNothing) {
  for (const EmptiedCase& c : kEmptiedCases) {
    SCOPED_TRACE(c.name);
    Wizard run;
    std::string before;
    ASSERT_EQ(run.Run([&](SimUi& ui, WindowHandle main, const CMainDlg& wizard) {
      // The machine as the user first sees the window, the loading done.
      before = testing::DescribedText(run.sim);
      EXPECT_FALSE(run.UninstallEnabled(main));
      c.selectThenDeselect(run, ui, main);
      EXPECT_EQ(run.sim.listViews.GetSelectedCount(run.List(main)), 0);
      EXPECT_FALSE(run.UninstallEnabled(main)) << "disabled again";

      EXPECT_FALSE(ui.PressEnter(main));
      EXPECT_FALSE(ui.ClickDlgItem(main, IDC_BTN_UNINSTALL));
      ui.SendMessage(main, kWmCommand, MakeWParam(IDC_BTN_UNINSTALL, kBnClicked), 0);
      run.sim.menus.QueuePopupAnswer(ID_REMOVE_PRINTERS);
      ui.RightClickListRow(run.List(main), -1, Point{10, 10});
      LetTheRemovalRun(ui);
      EXPECT_FALSE(wizard.removePage().Sequence()->Finished());
      EXPECT_TRUE(ui.IsVisible(ui.ParentOf(run.List(main)))) << "the selection page stays";
      ui.ClickDlgItem(main, IDC_BTN_EXIT);
    }), 1);
    EXPECT_EQ(run.RemovalDoneBoxes(), 0);
    const std::string after = testing::DescribedText(run.sim);
    EXPECT_TRUE(after == before) << "the machine changed (- before only, + after only):\n"
                                 << testing::MachineDifferences(before, after);
  }
}

// A page with no printers to offer keeps Uninstall enabled from the start,
// and the removal runs on the plan alone.
TEST(WizardSelection, WithNoRowsUninstallStaysEnabledAndRemoves) {
  Wizard run("prunex.exe /MFG:\"Nobody's driver\"");
  bool enabled = false;
  ASSERT_EQ(run.Run([&](SimUi& ui, WindowHandle main, const CMainDlg& wizard) {
    EXPECT_TRUE(ui.RowsOf(run.List(main)).empty());
    enabled = run.UninstallEnabled(main);
    ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
    LetTheRemovalRun(ui);
    EXPECT_TRUE(wizard.removePage().Sequence()->Finished());
  }), 1);
  EXPECT_TRUE(enabled);
  EXPECT_EQ(run.RemovalDoneBoxes(), 1);
  for (const char* stays : {kOffice, kLab, kFrontDesk, kOther}) EXPECT_TRUE(run.sim.printers.HasPrinter(stays)) << stays;
}

}  // namespace
}  // namespace prunex
