#include "app/program.h"

#include <functional>
#include <string>
#include <vector>

#include "foundation/cmd_line_options.h"
#include "app/dlg_base.h"
#include "app/main_dlg.h"
#include "app/quiet_run.h"
#include "app/quiet_ui.h"
#include "app/run_record.h"
#include "common/text.h"
#include "platform/instrumented/instrumented_machine.h"
#include "printing/spooler_control.h"

namespace prunex {

using namespace platform;

namespace {

constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kRunOnceValue = "Corvane";

// A stop request returns while the service is still stopping, and a start
// request in that state fails. Wait for the stop to finish, within bounds.
void WaitUntilStopped(Machine& machine, ServiceHandle service) {
  constexpr uint32_t kStepMs = 100;
  constexpr int kSteps = 300;
  for (int i = 0; i < kSteps; ++i) {
    ServiceStatus status;
    if (machine.services.QueryServiceStatus(service, &status) != kErrSuccess) return;
    if (status.currentState == kServiceStopped) return;
    machine.system.Sleep(kStepMs);
  }
}

void RestartSpooler(Machine& machine) {
  ServiceHandle manager;
  if (machine.services.OpenSCManager(kScManagerAllAccess, &manager) != kErrSuccess) return;
  ServiceHandle spooler;
  if (machine.services.OpenService(manager, "Spooler", kServiceStop | kServiceStart | kServiceQueryStatus,
                                   &spooler) == kErrSuccess) {
    ServiceStatus status;
    if (machine.services.ControlService(spooler, kServiceControlStop, &status) == kErrSuccess) {
      WaitUntilStopped(machine, spooler);
      if (machine.services.StartService(spooler) != kErrSuccess) {
        machine.ui.MessageBox(WindowHandle{}, "Error starting Spooler Service.", "Fatal Error", kMbIconError);
      }
    }
    machine.services.CloseServiceHandle(spooler);
  }
  machine.services.CloseServiceHandle(manager);
}

// Called with the main window's object once the wizard has ended.
using WizardEnd = std::function<void(const CMainDlg& mainDlg, int exitCode)>;

int RunWizard(Machine& machine, ModuleHandle instance, const WizardEnd& onEnd = {}) {
  IUserInterface& ui = machine.ui;
  ui.InitCommonControls();

  auto bringForward = [&ui](WindowHandle running) {
    ui.ShowWindow(running, kSwShowDefault);
    ui.BringWindowToTop(running);
    ui.SetForegroundWindow(running);
  };
  if (WindowHandle running = ui.FindWindow(kMainWindowClass, nullptr)) {
    bringForward(running);
    throw 0;
  }
  // An unattended run has no window; it holds the instance name, and so
  // does a wizard whose window is not up yet.
  const WinError claim = machine.process.ClaimInstanceName(kRemovalInstanceName);
  if (claim == kErrAlreadyExists) {
    if (WindowHandle running = ui.FindWindow(kMainWindowClass, nullptr)) bringForward(running);
    throw 0;
  }
  if (claim != kErrSuccess) throw kWizardCouldNotClaim;

  CMainDlg mainDlg(machine);

  // The main window's template names this class; registering it under our
  // own name is what lets a second start find the first.
  WindowClassInfo dialogClass;
  if (ui.GetClassInfo(ModuleHandle{}, "#32770", &dialogClass) == kErrSuccess) {
    dialogClass.className = kMainWindowClass;
    dialogClass.instance = instance;
    ui.RegisterClass(dialogClass);
  }

  intptr_t result = ui.DialogBoxParam(instance, ResourceName::Named("IDD_MAIN_NOBMP"), WindowHandle{},
                                      StaticDlgProc, reinterpret_cast<LParam>(static_cast<CDlgBase*>(&mainDlg)));
  const int exitCode = result == -1 ? -1 : static_cast<int>(result);
  if (onEnd) onEnd(mainDlg, exitCode);
  return exitCode;
}

// The wizard with a log or a report: it runs on the instrumented machine,
// and what its change log shows is written when it ends. Its user interface
// goes to the machine's own, past the instruments (whose dialog trampolines
// do not stack on a machine that is instrumented already), through a
// recorder of the message boxes raised through the machine.
int RunRecordedWizard(Machine& machine, ModuleHandle instance, const char* argumentText, const RunOutputFiles& files,
                      ICodePages* codePages) {
  platform::instrumented::InstrumentedMachine instrumented(machine);
  QuietUi ui(machine.ui, /*askUser=*/true);
  Machine& i = instrumented.machine();
  Machine recorded{i.system,  i.process, i.resources, i.text,    i.libraries, i.files,    i.registry,
                   i.services, i.shell,  i.spooler,   i.printers, i.drivers,  i.devices, i.profile,
                   ui,         i.setup,  i.monitors,  i.dde,      i.menus,    i.graphics, machine.listViews};
  const std::vector<platform::instrumented::CallRecord>& log = instrumented.instruments().Log();
  RunRecorder recorder(machine, files, argumentText, codePages);
  recorder.Line("start", argumentText, "wizard");
  auto finish = [&](const CMainDlg* mainDlg, int exitCode) {
    recorder.Actions(log, 0);
    if (mainDlg != nullptr) recorder.Outcomes(mainDlg->database(), log, machine);
    recorder.Line("end", "exit code " + std::to_string(exitCode), "wizard ended");
    RunReport report;
    if (mainDlg != nullptr) {
      report.database = &mainDlg->database();
      report.scripts = &mainDlg->loading().ScriptResults();
    }
    report.log = &log;
    report.after = &machine;
    for (const QuietMessage& message : ui.Messages()) report.messages.push_back(message.text);
    report.exitCode = exitCode;
    recorder.WriteReport(report);
  };
  try {
    return RunWizard(recorded, instance, [&](const CMainDlg& mainDlg, int exitCode) { finish(&mainDlg, exitCode); });
  } catch (int exitCode) {
    finish(nullptr, exitCode);
    throw;
  }
}

// Whatever ends the run (the stop question, a failed loading, a thrown exit
// code or exception, the unattended run giving up), a spooler the run
// stopped is started again before the program ends, and the run's log says
// so when one is kept.
class SpoolerBackAtEnd {
 public:
  SpoolerBackAtEnd(Machine& machine, const CCmdLineOptions& options, const char* argumentText, ICodePages* codePages)
      : machine_(machine), recorder_(machine, ReadRunOutputFiles(options), argumentText ? argumentText : "", codePages) {
    ForgetSpoolerStop();
  }
  SpoolerBackAtEnd(const SpoolerBackAtEnd&) = delete;
  SpoolerBackAtEnd& operator=(const SpoolerBackAtEnd&) = delete;
  ~SpoolerBackAtEnd() {
    try {
      switch (RestartSpoolerStoppedByThisRun(machine_)) {
        case SpoolerAtEnd::kStartedAgain:
          recorder_.Line("spooler", "Spooler", "started again at the end: this run had stopped it");
          break;
        case SpoolerAtEnd::kNotStarted:
          recorder_.Line("spooler", "Spooler", "stopped by this run and not running again at the end");
          break;
        default:
          break;
      }
    } catch (...) {
      // An end that is already unwinding must not be turned into a crash.
    }
  }

 private:
  Machine& machine_;
  RunRecorder recorder_;
};

}  // namespace

int RestartSpoolerMode(Machine& machine) {
  OsVersionInfo version;
  if (machine.system.GetVersionEx(&version) != kErrSuccess) version = OsVersionInfo{};
  if (version.majorVersion > 4) RestartSpooler(machine);

  KeyHandle runOnce;
  if (machine.registry.OpenKey(kHkeyLocalMachine, kRunOnceKey, kKeyAllAccess, &runOnce) == kErrSuccess) {
    machine.registry.DeleteValue(runOnce, kRunOnceValue);
    machine.registry.CloseKey(runOnce);
  }
  return 0;
}

int WinMain(Machine& machine, ModuleHandle instance, const char* argumentText, ICodePages* codePages) {
  if (EqualsNoCase(argumentText ? argumentText : "", "RestartSpooler")) return RestartSpoolerMode(machine);
  CCmdLineOptions options;
  options.ParseCommandLine(argumentText);
  const SpoolerBackAtEnd spoolerBack(machine, options, argumentText, codePages);
  if (options.HasOption("QUIET")) return RunQuiet(machine, instance, argumentText, codePages);
  try {
    const RunOutputFiles files = ReadRunOutputFiles(options);
    if (files.Any()) return RunRecordedWizard(machine, instance, argumentText ? argumentText : "", files, codePages);
    return RunWizard(machine, instance);
  } catch (int exitCode) {
    return exitCode;
  }
}

int RunProgram(Machine& machine, ICodePages* codePages) {
  // A command line that cannot be had reads as an empty one: the wizard.
  const char* commandLine = machine.process.GetCommandLine();
  return WinMain(machine, machine.process.GetModuleHandle(), ArgumentText(commandLine), codePages);
}

}  // namespace prunex
