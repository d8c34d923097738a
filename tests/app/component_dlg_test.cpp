// The component question on the simulated machine: its texts, the question
// worded by the choice it starts with, the radio buttons and how it ends.
#include "app/component_dlg.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"
#include "resources/resource_ids.h"
#include "tests/support/fault_loop.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using platform::ResourceName;
using platform::WindowHandle;
using platform::sim::SimMachine;
using platform::sim::SimUi;
using testing::AnsiString;

constexpr char kEntry[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvaneScan";

struct Shown {
  std::string caption, both, printer, scanner, question;
  uint32_t checked[3] = {};
};

class ComponentDlgTest : public ::testing::Test {
 protected:
  ComponentDlgTest() {
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
    database.scannerProductKey = "CorvaneScan";
  }

  // Runs the question with the choice the main window would give it; the
  // driver reads it, sends `commands` and the dialog's result comes back.
  intptr_t Run(CComponentDlg& dlg, std::initializer_list<int> commands, Shown* shown = nullptr) {
    sim.ui.OnDialog(ResourceName::Named("IDD_COMPONENT"), [&, commands](SimUi& ui, WindowHandle dialog) {
      if (shown) {
        shown->caption = ui.GetWindowText(dialog);
        shown->both = ui.TextOf(ui.GetDlgItem(dialog, IDC_COMP_BOTH));
        shown->printer = ui.TextOf(ui.GetDlgItem(dialog, IDC_COMP_PRN));
        shown->scanner = ui.TextOf(ui.GetDlgItem(dialog, IDC_COMP_SCAN));
        shown->question = ui.TextOf(ui.GetDlgItem(dialog, IDC_STATIC_UINSTALL));
        for (int i = 0; i < 3; ++i) shown->checked[i] = ui.CheckOf(ui.GetDlgItem(dialog, IDC_COMP_BOTH + i));
      }
      for (int command : commands) {
        ui.SendMessage(dialog, platform::kWmCommand, platform::MakeWParam(static_cast<uint16_t>(command), 0), 0);
      }
    });
    return dlg.DoModal(WindowHandle{});
  }

  SimMachine sim;
  CProfileDatabase database;
};

TEST_F(ComponentDlgTest, QuestionFollowsWhetherTheScannerEntryIsThere) {
  const std::string both = AnsiString(IDS_DEVICES_REMOVED_INTRO) + "VANTORIS Corvane" +
                           AnsiString(IDS_REMOVES_BOTH_DRIVERS);
  const std::string printerOnly = AnsiString(IDS_DEVICES_REMOVED_DURING) + "VANTORIS Corvane" +
                                  AnsiString(IDS_REMOVES_PRINTER_DRIVER);
  for (bool entry : {false, true}) {
    if (entry) sim.registry.AddKey(kEntry);
    CComponentDlg dlg(sim.machine());
    EXPECT_EQ(dlg.choice, kRemovePrinterOnly);
    dlg.choice = InitialComponentChoice(sim.machine(), database);
    Shown shown;
    EXPECT_EQ(Run(dlg, {platform::kIdOk}, &shown), platform::kIdOk);
    EXPECT_EQ(shown.caption, AnsiString(IDS_UNINSTALL_CAPTION));
    EXPECT_EQ(shown.both, AnsiString(IDS_COMP_BOTH));
    EXPECT_EQ(shown.printer, AnsiString(IDS_COMP_PRN));
    EXPECT_EQ(shown.scanner, AnsiString(IDS_COMP_SCAN));
    EXPECT_EQ(shown.question, entry ? both : printerOnly) << (entry ? "with" : "without") << " the entry";
    // The first radio button is the checked one at start, whatever the
    // question's choice.
    EXPECT_EQ(shown.checked[0], platform::kBstChecked);
    EXPECT_EQ(shown.checked[1], platform::kBstUnchecked);
    EXPECT_EQ(shown.checked[2], platform::kBstUnchecked);
    EXPECT_EQ(dlg.choice, entry ? kRemoveBoth : kRemovePrinterOnly);
  }
}

TEST_F(ComponentDlgTest, RadioButtonsChooseAndTheButtonsEnd) {
  struct Case {
    const char* name;
    std::initializer_list<int> commands;
    intptr_t result;
    int32_t choice;
  } const cases[] = {
      {"OK at once", {platform::kIdOk}, platform::kIdOk, kRemovePrinterOnly},
      {"Cancel", {platform::kIdCancel}, platform::kIdCancel, kRemovePrinterOnly},
      {"both", {IDC_COMP_BOTH, platform::kIdOk}, platform::kIdOk, kRemoveBoth},
      {"scanner only", {IDC_COMP_SCAN, platform::kIdOk}, platform::kIdOk, kRemoveScannerOnly},
      {"scanner, then printer", {IDC_COMP_SCAN, IDC_COMP_PRN, platform::kIdOk}, platform::kIdOk, kRemovePrinterOnly},
      {"both, then Cancel", {IDC_COMP_BOTH, platform::kIdCancel}, platform::kIdCancel, kRemoveBoth},
  };
  for (const Case& c : cases) {
    CComponentDlg dlg(sim.machine());
    EXPECT_EQ(Run(dlg, c.commands), c.result) << c.name;
    EXPECT_EQ(dlg.choice, c.choice) << c.name;
  }
}

TEST_F(ComponentDlgTest, EscapeCancels) {
  CComponentDlg dlg(sim.machine());
  sim.ui.OnDialog(ResourceName::Named("IDD_COMPONENT"),
                  [](SimUi& ui, WindowHandle dialog) { ui.PressEscape(dialog); });
  EXPECT_EQ(dlg.DoModal(WindowHandle{}), platform::kIdCancel);
}

// With the N-th platform call failing the question still ends with what
// the user pressed or with the failure DialogBoxParam reports, and leaves
// nothing behind.
TEST(ComponentDlgFaultLoop, EveryRunEndsAndLeavesNothing) {
  testing::FaultLoop loop;
  loop.arrange = [](SimMachine& sim) {
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
    sim.ui.OnEveryDialog(ResourceName::Named("IDD_COMPONENT"), [](SimUi& ui, WindowHandle dialog) {
      ui.SendMessage(dialog, platform::kWmCommand, platform::MakeWParam(IDC_COMP_SCAN, 0), 0);
      ui.SendMessage(dialog, platform::kWmCommand, platform::MakeWParam(platform::kIdOk, 0), 0);
    });
  };
  loop.work = [](platform::Machine& machine) {
    CComponentDlg dlg(machine);
    const intptr_t result = dlg.DoModal(WindowHandle{});
    return static_cast<int>(result) * 10 + dlg.choice;
  };
  // A dialog whose EndDialog fails cannot be closed by anyone; the sim says
  // so rather than hang. A single failed end leaves it to the Escape the sim
  // presses after the driver.
  loop.acceptEscape = [](const testing::FaultRun& run) {
    return run.Failed(platform::instrumented::Operation::kEndDialog) &&
           run.escaped.find("left open") != std::string::npos;
  };
  loop.check = [](const testing::FaultRun& run) {
    using platform::instrumented::Operation;
    if (run.Failed(Operation::kEndDialog)) {
      EXPECT_EQ(run.result, platform::kIdCancel * 10 + kRemoveScannerOnly) << run.Describe();
    } else if (run.Failed(Operation::kDialogBoxParam)) {
      EXPECT_EQ(run.result, -10 + kRemovePrinterOnly) << run.Describe();
    } else {
      EXPECT_EQ(run.result, platform::kIdOk * 10 + kRemoveScannerOnly) << run.Describe();
    }
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex
