#include <gtest/gtest.h>

#include <stdexcept>

#include "app/dlg_base.h"
#include "app/program.h"
#include "platform/sim/sim_machine.h"
#include "tests/support/resource_templates.h"

namespace prunex {
namespace {

using namespace platform;
using platform::sim::SimMachine;
using platform::sim::SimUi;

constexpr const char* kRunOnce = "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

struct SpoolerCase {
  const char* name;
  uint32_t major;
  void (*arrange)(SimMachine&);
  bool stopped;     // a stop request reached the spooler
  bool started;     // a start request reached the spooler
  bool messageBox;  // "Error starting Spooler Service." shown
};

const SpoolerCase kSpoolerCases[] = {
    {"restarts", 6, [](SimMachine&) {}, true, true, false},
    {"stop refused", 6, [](SimMachine& s) { s.faults.Fail("ControlService", kErrServiceCannotAcceptCtrl); }, false,
     false, false},
    {"already stopped", 6, [](SimMachine& s) { s.services.AddService("Spooler", kServiceStopped); }, false, false,
     false},
    {"start failed", 6, [](SimMachine& s) { s.faults.Fail("StartService", kErrServiceDisabled); }, true, false, true},
    {"no service manager", 5, [](SimMachine& s) { s.faults.Fail("OpenSCManager", kErrAccessDenied); }, false, false,
     false},
    {"no spooler service", 6, [](SimMachine& s) { s.faults.Fail("OpenService", kErrServiceDoesNotExist); }, false,
     false, false},
    {"nt4 leaves the spooler alone", 4, [](SimMachine&) {}, false, false, false},
    {"9x leaves the spooler alone", 4, [](SimMachine& s) { s.system.SetVersion(kVerPlatformWin32Windows, 4, 10); },
     false, false, false},
    {"failed version call", 6, [](SimMachine& s) { s.faults.Fail("GetVersionEx", kErrInvalidParameter); }, false,
     false, false},
};

TEST(SpoolerRestartMode, Cases) {
  for (const SpoolerCase& c : kSpoolerCases) {
    for (bool valuePresent : {true, false}) {
      SimMachine sim;
      sim.system.SetVersion(kVerPlatformWin32Nt, c.major, 0);
      if (valuePresent) sim.registry.SetString(kRunOnce, "Corvane", "x.exe");
      sim.registry.SetString(kRunOnce, "Other", "y.exe");
      c.arrange(sim);

      EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{1}, "RestartSpooler"), 0) << c.name;
      EXPECT_EQ(sim.log.Contains("ControlService stop Spooler"), c.stopped) << c.name;
      EXPECT_EQ(sim.log.Contains("StartService Spooler"), c.started) << c.name;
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
      EXPECT_EQ(sim.log.Matching("RegDeleteValue").size(), valuePresent ? 1u : 0u) << c.name;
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
  SimMachine sim;
  sim.faults.Fail("RegOpenKey", kErrFileNotFound);
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{1}, "restartspooler"), 0);
  EXPECT_TRUE(sim.log.Contains("StartService Spooler"));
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
    SimMachine sim;
    testing::AddResourceTemplates(sim.ui);
    sim.registry.SetString(kRunOnce, "Corvane", "x.exe");
    sim.process.SetCommandLine(c.commandLine);
    EXPECT_EQ(RunProgram(sim.machine()), c.exitCode) << c.commandLine;
    EXPECT_EQ(!sim.registry.ValueExists(kRunOnce, "Corvane"), c.restart) << c.commandLine;
    EXPECT_EQ(sim.log.Contains("DialogBoxParam idd_main_nobmp"), !c.restart) << c.commandLine;
  }
}

TEST(InteractiveMode, RunsTheMainWindowOfItsOwnClass) {
  SimMachine sim;
  testing::AddResourceTemplates(sim.ui);
  bool sawWindow = false;
  sim.ui.OnDialog(ResourceName::Named("IDD_MAIN_NOBMP"), [&](SimUi& ui, WindowHandle dialog) {
    sawWindow = ui.FindWindow(kMainWindowClass, nullptr) == dialog && ui.IsVisible(dialog);
    ui.SendMessage(dialog, kWmClose, 0, 0);
  });
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{0x400000}, ""), 1);
  EXPECT_TRUE(sawWindow);
  EXPECT_TRUE(sim.log.Contains("InitCommonControls"));
  EXPECT_TRUE(sim.log.Contains(std::string("RegisterClass ") + kMainWindowClass));
  EXPECT_EQ(sim.ui.WindowCount(), 0);
}

TEST(InteractiveMode, SecondStartBringsTheFirstForward) {
  SimMachine sim;
  testing::AddResourceTemplates(sim.ui);
  WindowHandle first = sim.ui.CreateTopLevel(kMainWindowClass, "Prunex");
  EXPECT_EQ(WinMain(sim.machine(), ModuleHandle{1}, "/PRN:x"), 0);
  EXPECT_TRUE(sim.ui.IsVisible(first));
  EXPECT_TRUE(sim.ui.IsForeground(first));
  EXPECT_TRUE(sim.log.Contains(std::string("BringWindowToTop ") + kMainWindowClass));
  EXPECT_EQ(sim.ui.WindowCount(), 1) << "no window of its own";
  EXPECT_TRUE(sim.log.Matching("RegisterClass").empty());
}

TEST(InteractiveMode, WindowThatCannotBeCreatedGivesMinusOne) {
  struct Case {
    const char* name;
    void (*arrange)(SimMachine&);
  } cases[] = {
      {"no template", [](SimMachine&) {}},
      {"dialog manager fails", [](SimMachine& s) {
         testing::AddResourceTemplates(s.ui);
         s.faults.Fail("DialogBoxParam", kErrNotEnoughMemory);
       }},
      // Without the class the template names, the dialog cannot be created.
      {"class not registered", [](SimMachine& s) {
         testing::AddResourceTemplates(s.ui);
         s.faults.Fail("GetClassInfo", kErrClassDoesNotExist);
       }},
  };
  for (const auto& c : cases) {
    SimMachine sim;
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

// Each platform call of the restart mode fails in turn: the mode still ends
// with 0, closes every handle and touches nothing but the two things it owns.
TEST(SpoolerRestartMode, SurvivesAFailureAtEveryCall) {
  for (int n = 1;; ++n) {
    platform::sim::SimMachine sim;
    sim.registry.SetString(kRunOnce, "Corvane", "x.exe");
    sim.registry.SetString(kRunOnce, "Other", "y.exe");
    sim.faults.FailNthCallOfAny(n, platform::kErrAccessDenied);
    EXPECT_EQ(RestartSpoolerMode(sim.machine()), 0) << "call " << n;
    const std::string failed = sim.faults.FailedOperation();
    EXPECT_EQ(sim.services.OpenHandleCount(), 0) << failed;
    EXPECT_EQ(sim.registry.OpenHandleCount(), 0) << failed;
    EXPECT_TRUE(sim.registry.ValueExists(kRunOnce, "Other")) << failed;
    bool registryFailed = failed == "RegOpenKey" || failed == "RegDeleteValue";
    EXPECT_EQ(sim.registry.ValueExists(kRunOnce, "Corvane"), registryFailed) << failed;
    for (const std::string& entry : sim.log.entries()) {
      EXPECT_TRUE(entry.rfind("ControlService stop Spooler", 0) == 0 || entry.rfind("StartService Spooler", 0) == 0 ||
                  entry.rfind("RegDeleteValue", 0) == 0 || entry.rfind("MessageBox", 0) == 0)
          << "unexpected change: " << entry;
    }
    if (failed.empty()) break;  // the run made fewer than n calls: every call has had its turn
  }
}

}  // namespace
}  // namespace prunex

namespace prunex {
namespace {

// The same loop over the start of the wizard: whatever call fails, the
// program ends with a documented exit code and leaves no window behind.
TEST(InteractiveMode, SurvivesAFailureAtEveryCall) {
  for (int n = 1;; ++n) {
    platform::sim::SimMachine sim;
    testing::AddResourceTemplates(sim.ui);
    sim.faults.FailNthCallOfAny(n, platform::kErrNotEnoughMemory);
    int code = 0;
    try {
      code = WinMain(sim.machine(), platform::ModuleHandle{1}, "/PRN:a");
    } catch (const std::logic_error&) {
      // Only a dialog that cannot be ended stays open (as it would on screen).
      EXPECT_EQ(sim.faults.FailedOperation(), "EndDialog");
      continue;
    }
    const std::string failed = sim.faults.FailedOperation();
    EXPECT_TRUE(code == 1 || code == -1) << failed << " gave " << code;
    EXPECT_EQ(sim.ui.WindowCount(), 0) << failed;
    if (failed.empty()) break;
  }
}

}  // namespace
}  // namespace prunex
