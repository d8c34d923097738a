#include "app/quiet_run.h"

#include <functional>
#include <map>
#include <string_view>
#include <vector>

#include "app/loading_sequence.h"
#include "app/program.h"
#include "app/quiet_ui.h"
#include "app/run_record.h"
#include "app/scanner_uninstall.h"
#include "foundation/machine_restart.h"
#include "platform/instrumented/instrumented_machine.h"
#include "printing/spooler_control.h"
#include "removal/removal_run.h"
#include "text/text.h"

namespace prunex {

using namespace platform;
using platform::instrumented::CallRecord;
using platform::instrumented::InstrumentedMachine;

namespace {

constexpr KnownOption kKnownOptions[] = {
    {"QUIET", 0},  {"SCANNER", 0}, {"RESTART", 0}, {"ALIASWAIT", 1}, {"LOG", 1},
    {"REPORT", 1}, {"PRN", 2},     {"MFG", 2},     {"UNDISG", 0},    {"NOPICK", 0},
    {"BACKUP", 1},
};

// How often the scanner's uninstaller is asked whether it has ended.
constexpr uint32_t kScannerPollMs = 1000;
// A hook that takes longer than this is named in the log when it returns.
constexpr uint32_t kHookSlowMs = 60000;

// A value as the printer inventory reads it: without its double quotes.
bool EmptyValue(std::string_view value) { return value.find_first_not_of('"') == std::string_view::npos; }

// The loading is given up after this many ticks (400 ms each): its own
// waits take a few dozen.
constexpr int kMaxLoadingTicks = 1000;

bool ParseSeconds(std::string_view text, uint32_t* seconds) {
  if (text.empty() || text.size() > 6) return false;
  uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  if (value > kMaxAliasWaitSeconds) return false;
  *seconds = value;
  return true;
}

const char* AnswerWord(int answer) { return answer == kIdNo ? "answered No" : "answered OK"; }

// The libraries of the unattended run: a hook is a library export called
// in this process, and nothing can stop it safely once it runs (a thread
// cut off inside it could hold any lock of the process). So its start is
// logged before the call and its return after it: a run that hangs in a
// hook ends its log with that hook's "started" line, for whoever ends the
// process. A hook slower than kHookSlowMs is named when it returns.
class HookWatch : public ILibraries {
 public:
  HookWatch(ILibraries& inner, ISystemInfo& system) : inner_(inner), system_(system) {}
  std::function<void(const std::string& hook, const std::string& outcome)> onHook;

  WinError CallGetColorDirectory(uint32_t size, std::string* folder) override {
    return inner_.CallGetColorDirectory(size, folder);
  }
  WinError LoadLibrary(const std::string& path, LibraryHandle* library) override {
    const WinError error = inner_.LoadLibrary(path, library);
    if (error == kErrSuccess) paths_[library->value] = path;
    return error;
  }
  WinError GetProcAddress(LibraryHandle library, const std::string& name, ProcAddress* proc) override {
    const WinError error = inner_.GetProcAddress(library, name, proc);
    if (error == kErrSuccess) exports_[proc->value] = paths_[library.value] + "," + name;
    return error;
  }
  void CallCommandExport(ProcAddress proc, WindowHandle window, ModuleHandle instance, const std::string& commandLine,
                         int show) override {
    const std::string hook = exports_.count(proc.value) ? exports_[proc.value] : std::string("(unknown export)");
    if (onHook) onHook(hook, "started");
    const uint32_t start = system_.GetTickCount();
    inner_.CallCommandExport(proc, window, instance, commandLine, show);
    const uint32_t tookMs = system_.GetTickCount() - start;
    if (onHook) {
      onHook(hook, tookMs > kHookSlowMs ? "returned after " + std::to_string(tookMs / 1000) + " s" : "returned");
    }
  }
  WinError FreeLibrary(LibraryHandle library) override { return inner_.FreeLibrary(library); }

 private:
  ILibraries& inner_;
  ISystemInfo& system_;
  std::map<uintptr_t, std::string> paths_;
  std::map<uintptr_t, std::string> exports_;
};

// The unattended machine: the instruments in front of the machine, and in
// front of those the user interface that asks nothing and the libraries
// that log every hook.
struct QuietMachine {
  explicit QuietMachine(Machine& inner)
      : instrumented(inner),
        ui(instrumented.machine().ui),
        hooks(instrumented.machine().libraries, instrumented.machine().system),
        machine{instrumented.machine().system,  instrumented.machine().process,  instrumented.machine().resources,
                instrumented.machine().text,    hooks,                           instrumented.machine().files,
                instrumented.machine().registry, instrumented.machine().services, instrumented.machine().shell,
                instrumented.machine().spooler, instrumented.machine().printers, instrumented.machine().drivers,
                instrumented.machine().devices, instrumented.machine().profile,  ui,
                instrumented.machine().setup,   instrumented.machine().monitors, instrumented.machine().dde,
                instrumented.machine().menus,   instrumented.machine().graphics, instrumented.machine().listViews} {}

  InstrumentedMachine instrumented;
  QuietUi ui;
  HookWatch hooks;
  Machine machine;
};

// Logs every close request a companion program did not answer in time
// among the calls logged from `from` on; returns where the log ends.
size_t LogUnansweredCompanions(RunRecorder& recorder, const std::vector<CallRecord>& log, size_t from) {
  // Appended piece by piece: GCC 12 warns falsely on " " + string at -O2.
  std::string closeRequest(1, ' ');
  closeRequest += std::to_string(kWmClose);
  closeRequest += " within ";
  for (size_t i = from; i < log.size(); ++i) {
    const CallRecord& call = log[i];
    if (call.operation != platform::instrumented::Operation::kSendMessageTimeout || call.succeeded) continue;
    const size_t at = call.subject.find(closeRequest);
    if (at == std::string::npos) continue;
    recorder.Line("companion program", call.subject.substr(0, at),
                  call.error == kErrTimeout ? "did not answer the close request in " +
                                                  std::to_string(kCompanionAnswerLimitMs / 1000) + " s: passed over"
                                            : ActionOutcome(false, false, "", call.error) + ": passed over");
  }
  return log.size();
}

enum class UninstallerEnd { kEnded, kStillRunning, kCannotTell };

// Waits for the scanner's uninstaller, asking every kScannerPollMs, for at
// most kScannerWaitMs.
UninstallerEnd WaitForScannerUninstaller(Machine& machine, ProcessHandle process, WinError* error) {
  for (uint32_t waitedMs = 0;; waitedMs += kScannerPollMs) {
    uint32_t exitCode = 0;
    *error = machine.process.GetExitCodeProcess(process, &exitCode);
    if (*error != kErrSuccess) return UninstallerEnd::kCannotTell;
    if (exitCode != kStillActive) return UninstallerEnd::kEnded;
    if (waitedMs >= kScannerWaitMs) return UninstallerEnd::kStillRunning;
    machine.system.Sleep(kScannerPollMs);
  }
}

}  // namespace

bool CheckKnownOptions(const CCmdLineOptions& options, std::span<const KnownOption> knownOptions,
                       std::string* error) {
  if (!options.ignoredWords().empty()) {
    // The wizard passes over such a word; here it could be an option that
    // lost its slash, and then the run would remove what it was meant to keep.
    *error = "not an option, or too long to keep: " + options.ignoredWords().front();
    return false;
  }
  for (const EntryList& entry : options.entries()) {
    const std::string name(entry[0].view());
    const KnownOption* known = nullptr;
    for (const KnownOption& k : knownOptions) {
      if (EqualsNoCase(name, k.name)) known = &k;
    }
    if (known == nullptr) {
      *error = "unknown option /" + name;
      return false;
    }
    if (known->values == 0 && entry.size() > 1) {
      *error = "/" + name + " takes no value";
      return false;
    }
    if (known->values == 2) {
      bool empty = entry.size() < 2;
      for (size_t i = 1; i < entry.size(); ++i) empty = empty || EmptyValue(entry[i].view());
      if (empty) {
        *error = "/" + name + " needs values, none of them empty";
        return false;
      }
    }
    if (known->values == 1) {
      if (entry.size() != 2 || entry[1].view().empty()) {
        *error = "/" + name + " needs one value";
        return false;
      }
      int count = 0;
      for (const EntryList& other : options.entries()) count += EqualsNoCase(other[0].view(), known->name) ? 1 : 0;
      if (count > 1) {
        *error = "/" + name + " given more than once";
        return false;
      }
    }
  }
  return true;
}

std::string OptionValue(const CCmdLineOptions& options, const char* name) {
  for (const EntryList& entry : options.entries()) {
    if (EqualsNoCase(entry[0].view(), name) && entry.size() > 1) return std::string(entry[1].view());
  }
  return {};
}

bool ReadQuietOptions(const CCmdLineOptions& options, QuietOptions* quiet, std::string* error) {
  *quiet = QuietOptions{};
  if (!CheckKnownOptions(options, kKnownOptions, error)) return false;
  quiet->scanner = options.HasOption("SCANNER");
  quiet->restart = options.HasOption("RESTART");
  for (const EntryList& entry : options.entries()) {
    if (!EqualsNoCase(entry[0].view(), "ALIASWAIT")) continue;
    if (!ParseSeconds(entry[1].view(), &quiet->aliasWaitSeconds)) {
      *error = "/ALIASWAIT needs a whole number of seconds from 0 to " + std::to_string(kMaxAliasWaitSeconds);
      return false;
    }
  }
  return true;
}

int ExitCodeAfterOutput(int exitCode, bool writeFailed) {
  // 1 is the wizard's regular end.
  const bool success = exitCode == kQuietDone || exitCode == kQuietRestartNeeded || exitCode == 1;
  return writeFailed && success ? kOutputIncomplete : exitCode;
}

int EndRecordedRun(RunRecorder& recorder, RunReport& report, int exitCode) {
  // The report tells what the log could not take, the log what the report
  // could not; the exit code and the error stream tell both.
  for (const std::string& failure : recorder.WriteFailures()) report.messages.push_back(failure);
  report.exitCode = ExitCodeAfterOutput(exitCode, recorder.WriteFailed());
  recorder.WriteReport(report);
  const int code = ExitCodeAfterOutput(exitCode, recorder.WriteFailed());
  recorder.Line("end", "exit code " + std::to_string(code), code == kQuietDone ? "done" : "see above");
  for (const std::string& failure : recorder.WriteFailures()) recorder.TellErrorStream(failure);
  return ExitCodeAfterOutput(exitCode, recorder.WriteFailed());
}

int RunQuiet(Machine& machine, ModuleHandle instance, const std::string& commandLine, RunRecorder& recorder,
             OutputCheck check) {
  CCmdLineOptions options;
  options.ParseCommandLine(commandLine.c_str());
  RunReport report;
  auto finish = [&](int exitCode) { return EndRecordedRun(recorder, report, exitCode); };
  auto refuse = [&](const std::string& why, const char* outcome) {
    recorder.Line("options", why, outcome);
    recorder.TellErrorStream(why);
    report.messages.push_back(why);
  };

  QuietOptions quiet;
  std::string error;
  if (!ReadQuietOptions(options, &quiet, &error)) {
    refuse(error, "malformed option");
    return finish(kQuietBadOption);
  }
  if (check != OutputCheck::kUsable) {
    for (const std::string& problem : recorder.Problems()) refuse(problem, "refused");
    return finish(check == OutputCheck::kSameFile ? kQuietBadOption : kOutputUnusable);
  }
  // A wizard shows itself by its window; every run, the wizard too, holds
  // the instance name, which is all an unattended run shows.
  if (machine.ui.FindWindow(kMainWindowClass, nullptr)) {
    recorder.Line("start", kMainWindowClass, "another instance is running");
    return finish(kQuietAlreadyRunning);
  }
  const WinError claim = machine.process.ClaimInstanceName(kRemovalInstanceName);
  if (claim == kErrAlreadyExists) {
    recorder.Line("start", kRemovalInstanceName, "another run is running");
    return finish(kQuietAlreadyRunning);
  }
  if (claim != kErrSuccess) {
    // Without the name, a second run could not see this one.
    recorder.Line("start", kRemovalInstanceName, "could not be claimed: " + ActionOutcome(false, false, "", claim));
    return finish(kQuietCouldNotRun);
  }

  QuietMachine quietMachine(machine);
  Machine& m = quietMachine.machine;
  const std::vector<CallRecord>& log = quietMachine.instrumented.instruments().Log();
  size_t logged = 0;
  quietMachine.ui.onMessage = [&](const QuietMessage& message) {
    recorder.Line("message", message.text, AnswerWord(message.answer));
    report.messages.push_back(message.text);
  };
  quietMachine.hooks.onHook = [&](const std::string& hook, const std::string& outcome) {
    logged = recorder.Actions(log, logged);
    recorder.Line("hook", hook, outcome);
  };
  size_t companionsLogged = 0;

  // The database as the wizard keeps it, the loading as its dialog runs it.
  CProfileDatabase database;
  LoadingSequence loading(m);
  loading.SetDatabase(&database);
  loading.Attach(WindowHandle{}, instance);
  report.database = &database;
  report.scripts = &loading.ScriptResults();
  report.log = &log;
  report.after = &machine;
  LoadingRunOptions loadingRun;
  loadingRun.maxTicks = kMaxLoadingTicks;
  loadingRun.afterTick = [&](int32_t) {
    companionsLogged = LogUnansweredCompanions(recorder, log, companionsLogged);
    logged = recorder.Actions(log, logged);
  };
  loadingRun.stopRequested = [&] { return quietMachine.ui.StopRequested(); };
  const LoadingRunResult loaded = RunLoadingToEnd(loading, m, loadingRun);
  if (!loaded.ended || loaded.result != kIdOk || loaded.stopped) {
    // The reason is the message the wizard would have shown, logged above.
    recorder.Line("loading", quietMachine.ui.Messages().empty() ? "" : quietMachine.ui.Messages().back().text,
                  "could not run");
    return finish(kQuietCouldNotRun);
  }
  if (loading.Scripts().empty()) {
    recorder.Line("loading", "no uninstall script found", "could not run");
    return finish(kQuietCouldNotRun);
  }

  if (database.uninstallScanner) {
    const int32_t choice = quiet.scanner ? InitialComponentChoice(m, database) : kRemovePrinterOnly;
    if (choice == kRemovePrinterOnly) database.uninstallScanner = 0;
    recorder.Line("scanner", "scanner driver", database.uninstallScanner ? "removed too" : "kept");
  }

  RemovalRunOptions run;
  run.aliasWaitLimitMs = quiet.aliasWaitSeconds == 0 ? 1 : quiet.aliasWaitSeconds * 1000;
  run.afterTick = [&](int32_t) { logged = recorder.Actions(log, logged); };
  const RemovalRunResult result = RunRemovalToEnd(m, database, run);
  logged = recorder.Actions(log, logged);
  if (result.aliasWaitGivenUp) {
    recorder.Line("aliasing utility", "still running after " + std::to_string(quiet.aliasWaitSeconds) + " s",
                  "the removal went on without it");
  }
  if (!result.finished) {
    recorder.Line("removal", "did not finish within " + std::to_string(result.ticks) + " ticks", "could not run");
    return finish(kQuietCouldNotRun);
  }
  recorder.Outcomes(database, log, machine);
  if (database.spoolerStopTimedOut) {
    recorder.Line("spooler", "Spooler", "did not stop within " + std::to_string(kSpoolerStopWaitMs / 1000) +
                                            " s: the removal went on");
  }
  if (database.spoolerNotBack) {
    recorder.Line("spooler", "Spooler", "not running at the end: a restart brings it back");
  }

  ProcessHandle scanner;
  if (database.uninstallScanner) {
    const bool started = StartScannerUninstall(m, database, loading.Strings(), WindowHandle{}, &scanner);
    recorder.Line("scanner", "scanner uninstaller", started ? "started" : "not started");
  }
  // The uninstaller runs on its own; only a restart waits for it.
  struct CloseScanner {
    Machine& machine;
    ProcessHandle& process;
    ~CloseScanner() {
      if (process) machine.process.CloseHandle(process);
    }
  } closeScanner{m, scanner};

  if (!database.rebootNeeded) return finish(kQuietDone);
  if (!quiet.restart) {
    recorder.Line("restart", "needed to finish the removal", "not started: no /RESTART");
    return finish(kQuietRestartNeeded);
  }
  if (scanner) {
    // A restart now would cut the scanner's uninstaller off half-way.
    WinError error = kErrSuccess;
    const UninstallerEnd end = WaitForScannerUninstaller(m, scanner, &error);
    logged = recorder.Actions(log, logged);
    if (end != UninstallerEnd::kEnded) {
      recorder.Line("scanner", "scanner uninstaller",
                    end == UninstallerEnd::kStillRunning
                        ? "still running after " + std::to_string(kScannerWaitMs / 1000) + " s"
                        : "cannot tell whether it ended: " + ActionOutcome(false, false, "", error));
      recorder.Line("restart", "needed to finish the removal", "not started: the scanner's uninstaller may still run");
      return finish(kQuietRestartNeeded);
    }
    recorder.Line("scanner", "scanner uninstaller", "ended");
  }
  const MachineRestart restart = RestartMachine(m, loading.Platform().GetPlatformKind());
  logged = recorder.Actions(log, logged);
  if (!restart.started) {
    recorder.Line("restart", "needed to finish the removal",
                  restart.error != kErrSuccess ? ActionOutcome(false, false, "", restart.error) : "refused");
    return finish(kQuietRestartNeeded);
  }
  recorder.Line("restart", "needed to finish the removal", "started");
  return finish(kQuietRestartStarted);
}

}  // namespace prunex
