#include "app/program.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "foundation/cmd_line_options.h"
#include "foundation/string_loader.h"
#include "app/dlg_base.h"
#include "app/main_dlg.h"
#include "app/quiet_run.h"
#include "app/quiet_ui.h"
#include "app/restore_run.h"
#include "app/run_record.h"
#include "backup/backup_machine.h"
#include "backup/journal.h"
#include "text/text.h"
#include "platform/instrumented/instrumented_machine.h"
#include "printing/spooler_control.h"
#include "resources/string_ids.h"

namespace prunex {

using namespace platform;

namespace {

constexpr const char* kRunOnceKey = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";
constexpr const char* kRunOnceValue = "Corvane";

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

// The caption every message box of the program has.
std::string Caption(Machine& machine, ModuleHandle instance) {
  CStringLoader strings(machine);
  strings.SetModule(instance);
  return strings.GetString(IDS_CAPTION);
}

// What the wizard says when its log or report fails it: there is a person
// at the machine, and a window to tell them in.
void ShowOutputTrouble(Machine& machine, ModuleHandle instance, const std::string& lead,
                       const std::vector<std::string>& troubles) {
  std::string text = lead;
  for (const std::string& trouble : troubles) text += "\n" + trouble;
  machine.ui.MessageBox(WindowHandle{}, text.c_str(), Caption(machine, instance).c_str(), kMbIconError);
}

// The wizard whose log or report cannot be written (or names one file
// twice) does not start: the person is told why, and so is whichever of
// the two can be written.
int RefuseWizard(Machine& machine, ModuleHandle instance, RunRecorder& recorder, OutputCheck check) {
  const int exitCode = check == OutputCheck::kSameFile ? kQuietBadOption : kOutputUnusable;
  RunReport report;
  for (const std::string& problem : recorder.Problems()) {
    recorder.Line("options", problem, "refused");
    report.messages.push_back(problem);
  }
  report.exitCode = exitCode;
  recorder.WriteReport(report);
  recorder.Line("end", "exit code " + std::to_string(exitCode), "wizard not started");
  ShowOutputTrouble(machine, instance, "The uninstall did not start; nothing was changed.", recorder.Problems());
  return exitCode;
}

// The wizard with a log or a report: it runs on the instrumented machine,
// and what its change log shows is written when it ends. Its user interface
// goes to the machine's own, past the instruments (whose dialog trampolines
// do not stack on a machine that is instrumented already), through a
// recorder of the message boxes raised through the machine. A thrown exit
// code ends it as a returned one.
int RunRecordedWizard(Machine& machine, ModuleHandle instance, RunRecorder& recorder) {
  platform::instrumented::InstrumentedMachine instrumented(machine);
  QuietUi ui(machine.ui, /*askUser=*/true);
  Machine& i = instrumented.machine();
  Machine recorded{i.system,  i.process, i.resources, i.text,    i.libraries, i.files,    i.registry,
                   i.services, i.shell,  i.spooler,   i.printers, i.drivers,  i.devices, i.profile,
                   ui,         i.setup,  i.monitors,  i.dde,      i.menus,    i.graphics, machine.listViews};
  const std::vector<platform::instrumented::CallRecord>& log = instrumented.instruments().Log();
  auto finish = [&](const CMainDlg* mainDlg, int exitCode) {
    recorder.Actions(log, 0);
    if (mainDlg != nullptr) recorder.Outcomes(mainDlg->database(), log, machine);
    RunReport report;
    if (mainDlg != nullptr) {
      report.database = &mainDlg->database();
      report.scripts = &mainDlg->loading().ScriptResults();
    }
    report.log = &log;
    report.after = &machine;
    for (const QuietMessage& message : ui.Messages()) report.messages.push_back(message.text);
    for (const std::string& failure : recorder.WriteFailures()) report.messages.push_back(failure);
    report.exitCode = ExitCodeAfterOutput(exitCode, recorder.WriteFailed());
    recorder.WriteReport(report);
    recorder.Line("end", "exit code " + std::to_string(ExitCodeAfterOutput(exitCode, recorder.WriteFailed())),
                  "wizard ended");
    if (recorder.WriteFailed()) {
      ShowOutputTrouble(machine, instance, "The uninstall has ended, but its record is incomplete.",
                        recorder.WriteFailures());
    }
    return ExitCodeAfterOutput(exitCode, recorder.WriteFailed());
  };
  int exitCode = 0;
  try {
    RunWizard(recorded, instance, [&](const CMainDlg& mainDlg, int code) { exitCode = finish(&mainDlg, code); });
  } catch (int thrown) {
    return finish(nullptr, thrown);
  }
  return exitCode;
}

// Whatever ends the run (the stop question, a failed loading, a thrown exit
// code or exception, the unattended run giving up), a spooler the run
// stopped is started again before the program ends, and the run's log says
// so when one is kept.
class SpoolerBackAtEnd {
 public:
  SpoolerBackAtEnd(Machine& machine, RunRecorder& recorder) : machine_(machine), recorder_(recorder) {
    ForgetSpoolerStop();
  }
  SpoolerBackAtEnd(const SpoolerBackAtEnd&) = delete;
  SpoolerBackAtEnd& operator=(const SpoolerBackAtEnd&) = delete;
  // The run's exit code, once the spooler is back: a log line that fails
  // here turns a success into kOutputIncomplete, told on the error stream.
  int End(int exitCode) {
    ended_ = true;
    const bool failedBefore = recorder_.WriteFailed();
    SpoolerBack();
    if (failedBefore || !recorder_.WriteFailed()) return exitCode;
    for (const std::string& failure : recorder_.WriteFailures()) recorder_.TellErrorStream(failure);
    return ExitCodeAfterOutput(exitCode, true);
  }
  ~SpoolerBackAtEnd() {
    if (ended_) return;
    try {
      SpoolerBack();
    } catch (...) {
      // An end that is already unwinding must not be turned into a crash.
    }
  }

 private:
  void SpoolerBack() {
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
  }

  Machine& machine_;
  RunRecorder& recorder_;
  bool ended_ = false;
};

}  // namespace

int RestartSpoolerMode(Machine& machine) {
  OsVersionInfo version;
  if (machine.system.GetVersionEx(&version) != kErrSuccess) version = OsVersionInfo{};
  if (version.majorVersion > 4 && RestartSpoolerService(machine) == SpoolerRestart::kStartFailed) {
    machine.ui.MessageBox(WindowHandle{}, "Error starting Spooler Service.", "Fatal Error", kMbIconError);
  }

  KeyHandle runOnce;
  if (machine.registry.OpenKey(kHkeyLocalMachine, kRunOnceKey, kKeyAllAccess, &runOnce) == kErrSuccess) {
    machine.registry.DeleteValue(runOnce, kRunOnceValue);
    machine.registry.CloseKey(runOnce);
  }
  return 0;
}

int WinMain(Machine& machine, ModuleHandle instance, const char* argumentText, ICodePages* codePages) {
  const std::string arguments = argumentText ? argumentText : "";
  if (EqualsNoCase(arguments, "RestartSpooler")) return RestartSpoolerMode(machine);
  CCmdLineOptions options;
  options.ParseCommandLine(argumentText);
  const bool quiet = options.HasOption("QUIET");
  const bool restore = options.HasOption("RESTORE");
  // One recorder for the whole run, its files resolved and checked before
  // anything else happens.
  RunRecorder recorder(machine, ReadRunOutputFiles(options), arguments, codePages);
  OutputCheck check = recorder.Start(restore ? "restore" : quiet ? "unattended run" : "wizard");
  if (restore) return RunRestore(machine, instance, options, recorder, check);

  // With /BACKUP the run works on a machine that saves what each change
  // would lose before it makes the change; what could not be saved was not
  // changed, and the log and report say so at the end.
  std::optional<backup::BackupMachine> saving;
  const std::string backupFolder = OptionValue(options, "BACKUP");
  if (!backupFolder.empty() && check == OutputCheck::kUsable) {
    std::string journal = backupFolder;
    if (journal.back() != '\\' && journal.back() != '/') journal += '\\';
    journal += backup::kJournalName;
    uint32_t attributes = 0;
    if (machine.files.GetFileAttributes(journal, &attributes) == kErrSuccess) {
      check = recorder.Refuse("the backup folder " + backupFolder + " holds a backup set already");
    } else {
      saving.emplace(machine, backupFolder);
      recorder.SetEndNotes([&saving] {
        std::vector<std::pair<std::string, std::string>> notes;
        for (const backup::BackupFailure& failure : saving->failures()) {
          notes.emplace_back(failure.kind + " " + failure.item,
                             "not changed: its backup could not be written (" + failure.reason + ")");
        }
        return notes;
      });
    }
  }
  Machine& run = saving ? saving->machine() : machine;

  SpoolerBackAtEnd spoolerBack(machine, recorder);
  if (quiet) return spoolerBack.End(RunQuiet(run, instance, arguments, recorder, check));
  if (check != OutputCheck::kUsable) return spoolerBack.End(RefuseWizard(machine, instance, recorder, check));
  if (ReadRunOutputFiles(options).Any()) return spoolerBack.End(RunRecordedWizard(run, instance, recorder));
  try {
    return RunWizard(run, instance);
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
