// The wizard from WinMain on a simulated machine, the user played by dialog
// drivers: the loading, the component question, the page shown, the start
// of the removal and what follows its end.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/program.h"
#include "platform/menus.h"
#include "platform/sim/sim_machine.h"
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

constexpr char kScript[] = "C:\\windows\\system32\\spool\\drivers\\x64\\3\\Qunz__7K.unv";
constexpr char kProduct[] = "{5C4A1E22-CORVANE-SCAN}";
constexpr char kUninstallKey[] = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\{5C4A1E22-CORVANE-SCAN}";
constexpr char kScanUninstaller[] = "C:\\Program Files\\Corvane Scan\\unscan.exe";
const char* const kFamily[] = {"Corvane PCL6 Office", "Corvane PCL6 Lab", "Corvane PS Front Desk"};
constexpr char kOther[] = "Osterby Mono";

using testing::ReadTestFile;

// What the main window showed when the user first saw it.
struct Seen {
  bool mainVisible = false;
  bool selectionVisible = false;
  bool removalVisible = false;
  bool uninstallEnabled = false;
  bool exitEnabled = false;
  int rows = 0;
};

class WizardTest : public ::testing::Test {
 protected:
  WizardTest() {
    if (auto error = machine::LoadDescriptionText(ReadTestFile("machines/family_removal.json"), sim)) {
      ADD_FAILURE() << error->Text();
    }
    testing::LoadStringTable(sim.process);
    testing::AddResourceTemplates(sim.ui);
    testing::AddResourceMenus(sim.menus);
    testing::AddResourceImages(sim.graphics);
    sim.ui.OnDialog(ResourceName::Number(IDD_LOADING),
                    [](SimUi& ui, WindowHandle) { ui.AdvanceTime(120000); });
  }

  void AppendToScript(const std::string& text) {
    std::string script;
    ASSERT_EQ(sim.files.ReadWholeFile(kScript, 0, &script), kErrSuccess);
    ASSERT_EQ(sim.files.WriteWholeFile(kScript, script + text), kErrSuccess);
  }
  void AddScanner(bool uninstallEntry) {
    AppendToScript(std::string("\r\n[UnScannerDriver]\r\nUninstallScanner=1\r\nProductGUID_VISTA=") + kProduct + "\r\n");
    if (!uninstallEntry) return;
    sim.registry.SetString(kUninstallKey, "UninstallString", std::string("\"") + kScanUninstaller + "\" /remove");
    sim.process.DeclareProgram(kScanUninstaller, sim::SimProgram{0, 0, 0, true, {}});
  }

  WindowHandle Control(WindowHandle main, int id) const { return sim.ui.FindDescendant(main, id); }
  WindowHandle PageOf(WindowHandle main, int controlId) const {
    return sim.ui.ParentOf(Control(main, controlId));
  }

  Seen Look(WindowHandle main) {
    Seen seen;
    seen.mainVisible = sim.ui.IsVisible(main);
    seen.selectionVisible = sim.ui.IsVisible(PageOf(main, IDC_LIST));
    seen.removalVisible = sim.ui.IsVisible(PageOf(main, 1087));
    seen.uninstallEnabled = sim.ui.IsEnabled(sim.ui.GetDlgItem(main, IDC_BTN_UNINSTALL));
    seen.exitEnabled = sim.ui.IsEnabled(sim.ui.GetDlgItem(main, IDC_BTN_EXIT));
    seen.rows = static_cast<int>(sim.ui.RowsOf(Control(main, IDC_LIST)).size());
    return seen;
  }

  // Lets the removal run to its end, answering its messages with their
  // first button.
  static void LetTheRemovalRun(SimUi& ui) { ui.AdvanceTime(60000); }

  bool HasPrinter(const char* name) const { return sim.printers.HasPrinter(name); }

  SimMachine sim;
};

// The plain run: the user selects two of the three family printers offered
// and removes them; the third and the other maker's printer stay. The whole
// machine afterwards is the one written down beside the starting one: what
// the plan names for the PCL6 driver is gone, nothing else changed, and the
// kept PS printer still has its driver, file and key.
TEST_F(WizardTest, TheUserRemovesTwoSelectedPrintersAndTheRestStays) {
  Seen first;
  std::string caption, uninstallText, exitTextAfter;
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](SimUi& ui, WindowHandle main) {
    first = Look(main);
    caption = ui.TextOf(main);
    uninstallText = ui.TextOf(ui.GetDlgItem(main, IDC_BTN_UNINSTALL));
    const WindowHandle list = Control(main, IDC_LIST);
    // The rows in the list's order; the first two of the family are chosen.
    std::vector<std::string> names;
    for (const auto& row : ui.RowsOf(list)) names.push_back(row.cells.empty() ? "" : row.cells[0]);
    for (size_t i = 0; i < names.size(); ++i) {
      if (names[i] == kFamily[0] || names[i] == kFamily[1]) ui.ClickListRow(list, static_cast<int>(i), true);
    }
    EXPECT_TRUE(ui.IsEnabled(ui.GetDlgItem(main, IDC_BTN_UNINSTALL))) << "a selection enables Uninstall";
    ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
    EXPECT_TRUE(ui.IsVisible(PageOf(main, 1087))) << "the progress page shows";
    EXPECT_FALSE(ui.IsEnabled(ui.GetDlgItem(main, IDC_BTN_EXIT)));
    LetTheRemovalRun(ui);
  });

  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, ""), 1);

  EXPECT_TRUE(first.mainVisible);
  EXPECT_TRUE(first.selectionVisible);
  EXPECT_FALSE(first.removalVisible);
  EXPECT_FALSE(first.uninstallEnabled) << "disabled until a printer is selected";
  EXPECT_TRUE(first.exitEnabled);
  EXPECT_EQ(first.rows, 3) << "the family's printers are offered, the other maker's is not";
  EXPECT_EQ(caption, AnsiString(IDS_CAPTION));
  EXPECT_EQ(uninstallText, AnsiString(IDS_BTN_UNINSTALL));
  EXPECT_FALSE(HasPrinter(kFamily[0]));
  EXPECT_FALSE(HasPrinter(kFamily[1]));
  EXPECT_TRUE(HasPrinter(kFamily[2])) << "not selected: kept";
  EXPECT_TRUE(HasPrinter(kOther));
  EXPECT_EQ(sim.ui.WindowCount(), 0);

  const std::string expected = testing::ExpectedText(ReadTestFile("machines/family_removal.two_pcl6_removed.json"));
  const std::string actual = testing::DescribedText(sim);
  EXPECT_TRUE(actual == expected) << "the machine afterwards differs from the expected one (- expected only, + "
                                     "found only):\n"
                                  << testing::MachineDifferences(expected, actual) << "the machine:\n"
                                  << actual;
  // Not part of a description: every file the plan names could go at once,
  // so nothing waits for the restart.
  for (const auto& [from, to] : sim.files.PendingRenames()) {
    ADD_FAILURE() << "left for the restart: " << from << " -> " << (to.empty() ? "(delete)" : to);
  }
}

// A script that asks for no choice starts the removal as soon as the
// loading has ended: the selection page never shows.
TEST_F(WizardTest, NopickStartsTheRemovalAtOnce) {
  AppendToScript("\r\n[CommandlineParam]\r\nNOPICK=1\r\n");
  Seen first;
  uint32_t close = 0;
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](SimUi& ui, WindowHandle main) {
    first = Look(main);
    IMenus& menus = sim.menus;
    close = menus.GetMenuState(menus.GetSystemMenu(main), kScClose, kMfByCommand);
    LetTheRemovalRun(ui);
  });
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, ""), 1);
  EXPECT_FALSE(first.selectionVisible);
  EXPECT_TRUE(first.removalVisible);
  EXPECT_FALSE(first.exitEnabled);
  EXPECT_TRUE(close & kMfGrayed) << "Close is greyed while the removal runs";
  for (const char* name : kFamily) EXPECT_FALSE(HasPrinter(name)) << name;
  EXPECT_TRUE(HasPrinter(kOther));
}

struct ComponentCase {
  const char* name;
  bool uninstallEntry;    // the scanner's uninstall key is there
  int answerControl;      // radio clicked before the answer (0: none)
  int answer;             // kIdOk or kIdCancel
  uint32_t firstPart;     // the question's text around the product name
  bool printersRemoved;
  bool scannerStarted;
};

const ComponentCase kComponentCases[] = {
    {"both with the entry", true, 0, kIdOk, IDS_DEVICES_REMOVED_INTRO, true, true},
    {"printer only without the entry", false, 0, kIdOk, IDS_DEVICES_REMOVED_DURING, true, false},
    {"cancel", true, 0, kIdCancel, IDS_DEVICES_REMOVED_INTRO, false, false},
    {"scanner only", true, IDC_COMP_SCAN, kIdOk, IDS_DEVICES_REMOVED_INTRO, false, true},
};

class ComponentQuestionTest : public WizardTest, public ::testing::WithParamInterface<ComponentCase> {};

TEST_P(ComponentQuestionTest, TheAnswerDecidesWhatGoes) {
  const ComponentCase& c = GetParam();
  AppendToScript("\r\n[CommandlineParam]\r\nNOPICK=1\r\n");
  AddScanner(c.uninstallEntry);
  std::string question, title;
  sim.ui.OnDialog(ResourceName::Named("IDD_COMPONENT"), [&](SimUi& ui, WindowHandle dialog) {
    question = ui.TextOf(ui.GetDlgItem(dialog, IDC_STATIC_UINSTALL));
    title = ui.TextOf(dialog);
    EXPECT_EQ(ui.CheckOf(ui.GetDlgItem(dialog, IDC_COMP_BOTH)), kBstChecked);
    if (c.answerControl) {
      // The radio buttons are hidden and disabled in the template; their
      // command is what the user's choice amounts to.
      ui.SendMessage(dialog, kWmCommand, MakeWParam(c.answerControl, 0), 0);
    }
    ui.SendMessage(dialog, kWmCommand, MakeWParam(c.answer, 0), 0);
  });
  sim.ui.OnEveryDialog(ResourceName::Named("IDD_MAIN_NOBMP"),
                       [&](SimUi& ui, WindowHandle) { LetTheRemovalRun(ui); });

  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, ""), 1);

  EXPECT_EQ(title, AnsiString(IDS_UNINSTALL_CAPTION));
  EXPECT_EQ(question.rfind(AnsiString(c.firstPart), 0), 0u) << question;
  EXPECT_NE(question.find("VANTORIS Corvane"), std::string::npos) << question;
  EXPECT_EQ(!HasPrinter(kFamily[0]), c.printersRemoved);
  EXPECT_TRUE(HasPrinter(kOther));
  EXPECT_EQ(sim.process.StartCount(kScanUninstaller) == 1, c.scannerStarted);
  EXPECT_EQ(sim.ui.WindowCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Answers, ComponentQuestionTest, ::testing::ValuesIn(kComponentCases),
                         [](const auto& info) {
                           std::string name = info.param.name;
                           for (char& ch : name) {
                             if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

// A spooler that does not run again after the removal: the finish names it
// and the restart follows, on NT as on the 9x family. With the scanner's
// uninstaller still to run, the main window asks once that has been tried.
TEST_F(WizardTest, ASpoolerThatDoesNotComeBackIsNamedAndTheRestartOffered) {
  struct Case {
    const char* name;
    bool scanner;
    std::vector<uint32_t> lastTexts;  // the last message boxes, in order
  } cases[] = {
      {"printers only", false, {IDS_SPOOLER_NOT_BACK, IDS_RESTART_QUESTION}},
      {"the scanner's uninstaller fails to start", true,
       {IDS_SPOOLER_NOT_BACK, IDS_SCANNER_UNINSTALL_FAILED, IDS_RESTART_QUESTION}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SimMachine fresh;
    if (auto error = machine::LoadDescriptionText(ReadTestFile("machines/family_removal.json"), fresh)) {
      FAIL() << error->Text();
    }
    testing::LoadStringTable(fresh.process);
    testing::AddResourceTemplates(fresh.ui);
    testing::AddResourceMenus(fresh.menus);
    testing::AddResourceImages(fresh.graphics);
    fresh.ui.OnDialog(ResourceName::Number(IDD_LOADING), [](SimUi& ui, WindowHandle) { ui.AdvanceTime(120000); });
    std::string script;
    ASSERT_EQ(fresh.files.ReadWholeFile(kScript, 0, &script), kErrSuccess);
    script += "\r\n[CommandlineParam]\r\nNOPICK=1\r\n";
    if (c.scanner) {
      // An uninstall entry whose program is not there.
      script += std::string("\r\n[UnScannerDriver]\r\nUninstallScanner=1\r\nProductGUID_VISTA=") + kProduct + "\r\n";
      fresh.registry.SetString(kUninstallKey, "UninstallString", std::string("\"") + kScanUninstaller + "\" /remove");
    }
    ASSERT_EQ(fresh.files.WriteWholeFile(kScript, script), kErrSuccess);
    fresh.system.SetPrivilegeHeld(kSeShutdownName, true);
    fresh.ui.OnEveryDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](SimUi& ui, WindowHandle) {
      // The loading's own restart of the spooler has been; the removal's
      // start fails.
      fresh.services.SetStartDelay("Spooler", 1, true);
      LetTheRemovalRun(ui);
    });
    fresh.ui.OnDialog(ResourceName::Named("IDD_COMPONENT"), [](SimUi& ui, WindowHandle dialog) {
      ui.SendMessage(dialog, kWmCommand, MakeWParam(kIdOk, 0), 0);
    });

    EXPECT_EQ(WinMain(fresh.machine(), ModuleHandle{0x400000}, ""), 1);

    std::vector<std::string> texts;
    for (const auto& box : fresh.ui.MessageBoxes()) texts.push_back(box.text);
    std::vector<std::string> expected;
    for (uint32_t id : c.lastTexts) expected.push_back(AnsiString(id));
    ASSERT_GE(texts.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(texts.end() - static_cast<std::ptrdiff_t>(expected.size()), texts.end()),
              expected);
    EXPECT_EQ(std::count(texts.begin(), texts.end(), AnsiString(IDS_REMOVAL_DONE)), 0);
    // The question's first button, Yes, restarts the machine.
    EXPECT_EQ(fresh.system.ExitRequests(), std::vector<std::string>{"flags 0x2 reason 0x0"});
    EXPECT_EQ(fresh.services.State("Spooler"), uint32_t{kServiceStopped});
    EXPECT_FALSE(fresh.printers.HasPrinter(kFamily[0]));
  }
}

// The system menu: maximise and size greyed, the about item added after a
// column break, and its command opens the about box; Close is greyed once
// the removal starts.
TEST_F(WizardTest, TheSystemMenuOpensTheAboutBoxAndLosesCloseDuringTheRemoval) {
  bool aboutOpened = false;
  sim.ui.OnDialog(ResourceName::Number(IDD_ABOUT), [&](SimUi& ui, WindowHandle about) {
    aboutOpened = true;
    ui.SendMessage(about, kWmCommand, MakeWParam(kIdOk, 0), 0);
  });
  uint32_t maximise = 0, size = 0, closeBefore = 0, closeAfter = 0;
  std::string aboutText;
  uintptr_t answer = 99;
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](SimUi& ui, WindowHandle main) {
    IMenus& menus = sim.menus;
    const MenuHandle menu = menus.GetSystemMenu(main);
    maximise = menus.GetMenuState(menu, kScMaximize, kMfByCommand);
    size = menus.GetMenuState(menu, kScSize, kMfByCommand);
    closeBefore = menus.GetMenuState(menu, kScClose, kMfByCommand);
    menus.GetMenuString(menu, IDM_ABOUTBOX, kMfByCommand, &aboutText);
    answer = static_cast<uintptr_t>(ui.SendMessage(main, UM_QUERYNOSCANNER, 0, 0));
    ui.SendMessage(main, kWmSysCommand, IDM_ABOUTBOX, 0);
    ui.ClickListRow(Control(main, IDC_LIST), 0);
    ui.ClickDlgItem(main, IDC_BTN_UNINSTALL);
    closeAfter = menus.GetMenuState(menu, kScClose, kMfByCommand);
    LetTheRemovalRun(ui);
  });
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, ""), 1);
  EXPECT_TRUE(aboutOpened);
  EXPECT_TRUE(maximise & kMfGrayed);
  EXPECT_TRUE(size & kMfGrayed);
  EXPECT_FALSE(closeBefore & kMfGrayed);
  EXPECT_TRUE(closeAfter & kMfGrayed);
  EXPECT_EQ(aboutText, AnsiString(IDS_ABOUT_MENU));
  EXPECT_EQ(answer, 1u) << "no scanner in the scripts: the scanner driver stays";
}

// The exit button ends the program before anything is removed.
TEST_F(WizardTest, TheExitButtonLeavesTheMachineAsItWas) {
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"),
                  [&](SimUi& ui, WindowHandle main) { ui.ClickDlgItem(main, IDC_BTN_EXIT); });
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, ""), 1);
  for (const char* name : kFamily) EXPECT_TRUE(HasPrinter(name)) << name;
  EXPECT_TRUE(sim.files.Exists("C:\\windows\\system32\\VTR7KPCL.DLL"));
}

}  // namespace
}  // namespace prunex
