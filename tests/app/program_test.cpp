#include <gtest/gtest.h>

#include <stdexcept>

#include "app/dlg_base.h"
#include "app/program.h"
#include "resources/resource_ids.h"
#include "platform/sim/sim_machine.h"
#include "tests/support/fault_loop.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/resource_templates.h"
#include "tests/support/test_data.h"
#include "tools/machine_description/sim_description.h"

#include <fstream>
#include <sstream>

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::Operation;
using platform::sim::SimMachine;
using platform::sim::SimUi;
using testing::InstrumentedSim;

using testing::ReadTestFile;

constexpr const char* kRunOnce = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct SpoolerCase {
  const char* name;
  uint32_t major;
  void (*arrange)(InstrumentedSim&);
  bool stopped;     // a stop request reached the spooler
  bool started;     // a start request reached the spooler
  bool messageBox;  // "Error starting Spooler Service." shown
};

const SpoolerCase kSpoolerCases[] = {
    {"restarts", 6, [](InstrumentedSim&) {}, true, true, false},
    {"stop refused", 6, [](InstrumentedSim& s) { s.instruments().Fail(Operation::kControlService, kErrServiceCannotAcceptCtrl); }, false,
     false, false},
    {"already stopped", 6, [](InstrumentedSim& s) { s.services.AddService("Spooler", kServiceStopped); }, false, false,
     false},
    {"start failed", 6, [](InstrumentedSim& s) { s.instruments().Fail(Operation::kStartService, kErrServiceDisabled); }, true, false, true},
    {"no service manager", 5, [](InstrumentedSim& s) { s.instruments().Fail(Operation::kOpenSCManager, kErrAccessDenied); }, false, false,
     false},
    {"no spooler service", 6, [](InstrumentedSim& s) { s.instruments().Fail(Operation::kOpenService, kErrServiceDoesNotExist); }, false,
     false, false},
    {"nt4 leaves the spooler alone", 4, [](InstrumentedSim&) {}, false, false, false},
    {"9x leaves the spooler alone", 4, [](InstrumentedSim& s) { s.system.SetVersion(kVerPlatformWin32Windows, 4, 10); },
     false, false, false},
    {"failed version call", 6, [](InstrumentedSim& s) { s.instruments().Fail(Operation::kGetVersionEx, kErrInvalidParameter); }, false,
     false, false},
};

TEST(SpoolerRestartMode, Cases) {
  for (const SpoolerCase& c : kSpoolerCases) {
    for (bool valuePresent : {true, false}) {
      InstrumentedSim sim;
      sim.system.SetVersion(kVerPlatformWin32Nt, c.major, 0);
      if (valuePresent) sim.registry.SetString(kRunOnce, "Corvane", "x.exe");
      sim.registry.SetString(kRunOnce, "Other", "y.exe");
      c.arrange(sim);

      EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{1}, "RestartSpooler"), 0) << c.name;
      EXPECT_EQ(sim.instruments().Logged(Operation::kControlService, "Spooler"), c.stopped) << c.name;
      EXPECT_EQ(sim.instruments().Logged(Operation::kStartService, "Spooler"), c.started) << c.name;
      ASSERT_EQ(sim.ui.MessageBoxes().size(), c.messageBox ? 1u : 0u) << c.name;
      if (c.messageBox) {
        const auto& box = sim.ui.MessageBoxes()[0];
        EXPECT_EQ(box.text, "Error starting Spooler Service.");
        EXPECT_EQ(box.caption, "Fatal Error");
        EXPECT_EQ(box.flags, uint32_t{kMbIconError});
        EXPECT_FALSE(box.owner);
      }
      // The one-time value goes whatever happened to the spooler; nothing else does.
      EXPECT_FALSE(sim.registry.ValueExists(kRunOnce, "Corvane")) << c.name;
      EXPECT_TRUE(sim.registry.ValueExists(kRunOnce, "Other")) << c.name;
      EXPECT_EQ(sim.instruments().CountLogged(Operation::kRegDeleteValue), valuePresent ? 1u : 0u) << c.name;
      EXPECT_EQ(sim.services.OpenHandleCount(), 0) << c.name;
      EXPECT_EQ(sim.registry.OpenHandleCount(), 0) << c.name;
      EXPECT_EQ(sim.ui.WindowCount(), 0) << c.name << ": this mode creates no window";
    }
  }
}

TEST(SpoolerRestartMode, WaitsForTheStopBeforeStarting) {
  SimMachine sim;
  // The spooler takes three status queries to finish stopping; a start
  // request before that would fail and leave it stopped.
  sim.services.SetStopDelay("Spooler", 3);
  EXPECT_EQ(RestartSpoolerMode(sim.machine()), 0);
  EXPECT_EQ(sim.services.State("Spooler"), uint32_t{kServiceRunning});
  EXPECT_TRUE(sim.ui.MessageBoxes().empty());
  EXPECT_GT(sim.system.SleptMilliseconds(), 0u);
}

TEST(SpoolerRestartMode, RunOnceKeyMissingIsSilent) {
  InstrumentedSim sim;
  sim.instruments().Fail(Operation::kRegOpenKey, kErrFileNotFound);
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{1}, "restartspooler"), 0);
  EXPECT_TRUE(sim.instruments().Logged(Operation::kStartService, "Spooler"));
  EXPECT_TRUE(sim.ui.MessageBoxes().empty());
}

TEST(RunModes, OnlyTheBareWordSelectsTheRestartMode) {
  struct Case {
    const char* commandLine;
    int exitCode;
    bool restart;
  } cases[] = {
      {"prunex.exe RestartSpooler", 0, true},
      {"\"C:\\Program Files\\Prunex\\prunex.exe\"  restartspooler", 0, true},
      {"prunex.exe RESTARTSPOOLER", 0, true},
      {"prunex.exe RestartSpooler /x", 1, false},
      {"prunex.exe RestartSpoolerX", 1, false},
      {"prunex.exe", 1, false},
  };
  for (const Case& c : cases) {
    InstrumentedSim sim;
    testing::AddResourceTemplates(sim.ui);
    sim.registry.SetString(kRunOnce, "Corvane", "x.exe");
    sim.process.SetCommandLine(c.commandLine);
    EXPECT_EQ(RunProgram(sim.machine()), c.exitCode) << c.commandLine;
    EXPECT_EQ(!sim.registry.ValueExists(kRunOnce, "Corvane"), c.restart) << c.commandLine;
    EXPECT_EQ(sim.instruments().Logged(Operation::kDialogBoxParam, "IDD_MAIN_NOBMP"), !c.restart) << c.commandLine;
  }
}

// The main window stays hidden while the loading dialog runs and shows
// itself once the loading has ended well.
TEST(InteractiveMode, RunsTheMainWindowOfItsOwnClassAfterTheLoading) {
  InstrumentedSim sim;
  ASSERT_FALSE(machine::LoadDescriptionText(ReadTestFile("machines/family_removal.json"), sim));
  testing::LoadStringTable(sim.process);
  testing::AddResourceTemplates(sim.ui);
  bool hiddenWhileLoading = false;
  sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [&](SimUi& ui, WindowHandle) {
    const WindowHandle main = ui.FindWindow(kMainWindowClass, nullptr);
    hiddenWhileLoading = main && !ui.IsVisible(main);
    ui.AdvanceTime(120000);  // ends early once the loading has ended
  });
  bool sawWindow = false;
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](SimUi& ui, WindowHandle dialog) {
    sawWindow = ui.FindWindow(kMainWindowClass, nullptr) == dialog && ui.IsVisible(dialog);
    ui.SendMessage(dialog, kWmClose, 0, 0);
  });
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, ""), 1);
  EXPECT_TRUE(hiddenWhileLoading);
  EXPECT_TRUE(sawWindow) << "the main window did not show after the loading";
  EXPECT_TRUE(sim.instruments().Logged(Operation::kInitCommonControls, ""));
  EXPECT_TRUE(sim.instruments().Logged(Operation::kRegisterClass, kMainWindowClass));
  EXPECT_EQ(sim.ui.WindowCount(), 0);
}

// A loading the user stops ends the program without showing the main window.
TEST(InteractiveMode, AStoppedLoadingEndsTheProgramUnseen) {
  InstrumentedSim sim;
  testing::LoadStringTable(sim.process);
  testing::AddResourceTemplates(sim.ui);
  bool mainShown = false;
  sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [&](SimUi& ui, WindowHandle dialog) {
    ui.QueueMessageBoxAnswer(kIdYes);
    ui.SendMessage(dialog, kWmCommand, MakeWParam(kIdCancel, 0), 0);
  });
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](SimUi&, WindowHandle) { mainShown = true; });
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, ""), 1);
  EXPECT_FALSE(mainShown);
  ASSERT_EQ(sim.ui.MessageBoxes().size(), 1u);
  EXPECT_EQ(sim.ui.MessageBoxes()[0].flags, kMbYesNo | kMbDefButton2);
  EXPECT_EQ(sim.ui.WindowCount(), 0);
}

TEST(InteractiveMode, SecondStartBringsTheFirstForward) {
  InstrumentedSim sim;
  testing::AddResourceTemplates(sim.ui);
  WindowHandle first = sim.ui.CreateTopLevel(kMainWindowClass, "Prunex");
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{1}, "/PRN:x"), 0);
  EXPECT_TRUE(sim.ui.IsVisible(first));
  EXPECT_TRUE(sim.ui.IsForeground(first));
  EXPECT_TRUE(sim.instruments().Logged(Operation::kBringWindowToTop, kMainWindowClass));
  EXPECT_EQ(sim.ui.WindowCount(), 1) << "no window of its own";
  EXPECT_EQ(sim.instruments().CallCount(Operation::kRegisterClass), 0);
}

TEST(InteractiveMode, WindowThatCannotBeCreatedGivesMinusOne) {
  struct Case {
    const char* name;
    void (*arrange)(InstrumentedSim&);
  } cases[] = {
      {"no template", [](InstrumentedSim&) {}},
      {"dialog manager fails", [](InstrumentedSim& s) {
         testing::AddResourceTemplates(s.ui);
         s.instruments().Fail(Operation::kDialogBoxParam, kErrNotEnoughMemory);
       }},
      // Without the class the template names, the dialog cannot be created.
      {"class not registered", [](InstrumentedSim& s) {
         testing::AddResourceTemplates(s.ui);
         s.instruments().Fail(Operation::kGetClassInfo, kErrClassDoesNotExist);
       }},
  };
  for (const auto& c : cases) {
    InstrumentedSim sim;
    c.arrange(sim);
    EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{1}, ""), -1) << c.name;
  }
}

// A dialog object that records what reached it.
struct Recorder : CDlgBase {
  std::vector<MessageId> seen;
  LResult DlgProc(IUserInterface& ui, WindowHandle w, MessageId m, WParam wp, LParam) override {
    seen.push_back(m);
    EXPECT_EQ(w, window);
    if (m == kWmCommand && LowWord(wp) == kIdOk) ui.EndDialog(w, 42);
    return m == kWmInitDialog;
  }
};

TEST(StaticDlgProc, HandsMessagesToTheObjectFromInitOn) {
  SimMachine sim;
  WindowHandle w = sim.ui.CreateTopLevel("#32770", "");
  Recorder rec;
  // Before WM_INITDIALOG: only OK and Cancel commands are handled, by ending the dialog.
  EXPECT_EQ(StaticDlgProc(sim.ui, w, kWmTimer, 1, 0), 0);
  EXPECT_EQ(StaticDlgProc(sim.ui, w, kWmCommand, MakeWParam(kIdCancel, 1), 0), 0) << "not from a control";
  EXPECT_TRUE(rec.seen.empty());

  EXPECT_EQ(StaticDlgProc(sim.ui, w, kWmInitDialog, 0, reinterpret_cast<LParam>(static_cast<CDlgBase*>(&rec))), 1);
  EXPECT_EQ(rec.window, w);
  StaticDlgProc(sim.ui, w, kWmTimer, 1126, 0);
  EXPECT_EQ(rec.seen, (std::vector<MessageId>{kWmInitDialog, kWmTimer}));
}

TEST(StaticDlgProc, EndsDialogsWithoutObject) {
  SimMachine sim;
  sim::SimDialogTemplate tpl;
  sim.ui.AddTemplate(ResourceName::Number(7), tpl);
  // WM_INITDIALOG with a null object: the slot stays empty, OK still ends it with 1.
  sim.ui.OnDialog(ResourceName::Number(7), [](SimUi& ui, WindowHandle d) {
    ui.SendMessage(d, kWmCommand, MakeWParam(kIdOk, 0), 0);
  });
  EXPECT_EQ(sim.ui.DialogBoxParam(ModuleHandle{1}, ResourceName::Number(7), {}, StaticDlgProc, 0), 1);
  // Escape, as the sim presses it when the driver leaves the dialog open, ends it with 0.
  EXPECT_EQ(sim.ui.DialogBoxParam(ModuleHandle{1}, ResourceName::Number(7), {}, StaticDlgProc, 0), 0);
}

TEST(CenterWindow, CentresAndClampsAtZero) {
  struct Case {
    Rect window, reference;
    int x, y;
  } cases[] = {
      {{0, 0, 200, 100}, {}, 412, 334},                  // over the 1024x768 desktop
      {{0, 0, 200, 100}, {100, 100, 300, 300}, 100, 150},
      {{0, 0, 1200, 900}, {}, 0, 0},                     // bigger than the screen
      {{50, 50, 150, 150}, {-400, -400, -200, -200}, 0, 0},
  };
  for (const Case& c : cases) {
    SimMachine sim;
    WindowHandle w = sim.ui.CreateTopLevel("A", "");
    sim.ui.SetWindowPos(w, {}, c.window.left, c.window.top, c.window.Width(), c.window.Height(), 0);
    WindowHandle ref;
    if (c.reference.Width()) {
      ref = sim.ui.CreateTopLevel("B", "");
      sim.ui.SetWindowPos(ref, {}, c.reference.left, c.reference.top, c.reference.Width(), c.reference.Height(), 0);
    }
    CenterWindow(sim.ui, w, ref);
    Rect r;
    sim.ui.GetWindowRect(w, &r);
    EXPECT_EQ(r.left, c.x);
    EXPECT_EQ(r.top, c.y);
    EXPECT_EQ(r.Width(), c.window.Width()) << "size must not change";
  }
}

}  // namespace
}  // namespace prunex

namespace prunex {
namespace {

using namespace platform;
using platform::instrumented::Operation;
using platform::sim::SimUi;
using testing::FaultLoop;
using testing::FaultMode;
using testing::FaultRun;

// Each fallible call of the restart mode fails in turn. The mode always ends
// with 0 and closes what it opened; the spooler is left stopped only when a
// stop went through and the start did not, which is also the one case that
// tells the user; the one-time value goes unless its own calls failed, and
// nothing else on the machine changes.
TEST(SpoolerRestartMode, FaultLoop) {
  FaultLoop loop;
  loop.arrange = [](sim::SimMachine& sim) {
    sim.registry.SetString(kRunOnce, "Corvane", "x.exe");
    sim.registry.SetString(kRunOnce, "Other", "y.exe");
  };
  loop.work = [](Machine& machine) { return RestartSpoolerMode(machine); };
  loop.allowedChanges = {
      std::string("- registry ") + kRunOnce + " : Corvane =",
      "- service Spooler running",
      "+ service Spooler stopped",
      "+ message box \"Error starting Spooler Service.\" caption \"Fatal Error\" flags 0x10",
  };
  loop.check = [](const FaultRun& run) {
    EXPECT_EQ(run.result, 0);
    const bool stopped = !run.Failed(Operation::kGetVersionEx) && !run.Failed(Operation::kOpenSCManager) &&
                         !run.Failed(Operation::kOpenService) && !run.Failed(Operation::kControlService);
    const bool leftStopped = stopped && run.Failed(Operation::kStartService);
    EXPECT_EQ(run.sim->services.State("Spooler"), leftStopped ? uint32_t{kServiceStopped} : uint32_t{kServiceRunning});
    EXPECT_EQ(run.sim->ui.MessageBoxes().size(), leftStopped && !run.Failed(Operation::kMessageBox) ? 1u : 0u);
    const bool valueCallsFailed = run.Failed(Operation::kRegOpenKey) || run.Failed(Operation::kRegDeleteValue);
    EXPECT_EQ(run.sim->registry.ValueExists(kRunOnce, "Corvane"), valueCallsFailed);
  };
  testing::RunOnSimulatedMachine(loop);
}

// The same over the start of the wizard. Whatever call fails, the program
// ends with the code that call leads to: 1603 with nothing made when the
// instance name cannot be claimed, -1 when the main window cannot be made
// (its class, or the dialog itself), 1 otherwise, since nothing else in the
// start decides the end. The instance name and the main window's class are
// the lasting changes, each only when it could be had.
TEST(InteractiveMode, FaultLoop) {
  FaultLoop loop;
  loop.error = kErrNotEnoughMemory;
  loop.arrange = [](sim::SimMachine& sim) {
    testing::AddResourceTemplates(sim.ui);
    // The user stops the loading (Escape, then Yes); should the main window
    // come up all the same, the user closes it.
    testing::LoadStringTable(sim.process);
    sim.ui.OnDialog(ResourceName::Number(IDD_LOADING), [](SimUi& ui, WindowHandle dialog) {
      ui.QueueMessageBoxAnswer(kIdYes);
      ui.SendMessage(dialog, kWmCommand, MakeWParam(kIdCancel, 0), 0);
    });
    sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"),
                    [](SimUi& ui, WindowHandle dialog) { ui.SendMessage(dialog, kWmClose, 0, 0); });
  };
  loop.work = [](Machine& machine) { return WinMain(machine, ModuleHandle{1}, "/PRN:a"); };
  // The stop question is the one message box; the check below holds every
  // box to it.
  const std::string nameHeld = std::string("+ process instance name ") + kRemovalInstanceName + " held by this process";
  loop.allowedChanges = {std::string("+ window class ") + kMainWindowClass, nameHeld, "+ message box ", "+ font ",
                         "+ device context "};
  loop.check = [&](const FaultRun& run) {
    const bool claimed = !run.Failed(Operation::kClaimInstanceName);
    EXPECT_EQ(run.Changed(nameHeld), claimed);
    if (!claimed) {
      EXPECT_EQ(run.result, kWizardCouldNotClaim);
      EXPECT_EQ(run.instruments->CallCount(Operation::kDialogBoxParam), 0);
      EXPECT_FALSE(run.Changed(std::string("+ window class ") + kMainWindowClass));
      return;
    }
    const bool classRegistered = !run.Failed(Operation::kGetClassInfo) && !run.Failed(Operation::kRegisterClass);
    const bool windowMade = classRegistered && !run.FailedOn(Operation::kDialogBoxParam, "IDD_MAIN_NOBMP");
    EXPECT_EQ(run.result, windowMade ? 1 : -1);
    EXPECT_EQ(run.Changed(std::string("+ window class ") + kMainWindowClass), classRegistered);
    EXPECT_EQ(run.instruments->Logged(Operation::kDialogBoxParam, "IDD_MAIN_NOBMP"), windowMade);
    for (const auto& box : run.sim->ui.MessageBoxes()) EXPECT_EQ(box.flags, kMbYesNo | kMbDefButton2);
    // The progress page's bold font and the device contexts it paints with
    // stay only when giving them back was what failed.
    for (const std::string& c : run.changes) {
      if (c.rfind("+ font ", 0) == 0) {
        EXPECT_TRUE(run.Failed(Operation::kDeleteObject)) << c;
      }
      if (c.rfind("+ device context ", 0) == 0) {
        EXPECT_TRUE(run.Failed(Operation::kReleaseDC)) << c;
      }
    }
  };
  // A dialog that can never be ended stays open, as it would on screen; the
  // simulated dialog manager says so by throwing.
  loop.acceptEscape = [](const FaultRun& run) {
    return run.mode == FaultMode::kFromThenOn && run.Failed(Operation::kEndDialog);
  };
  testing::RunOnSimulatedMachine(loop);
}

}  // namespace
}  // namespace prunex
