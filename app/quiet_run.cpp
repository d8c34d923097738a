#include "app/quiet_run.h"

#include <vector>

#include "app/loading_sequence.h"
#include "app/program.h"
#include "app/quiet_ui.h"
#include "app/run_record.h"
#include "app/scanner_uninstall.h"
#include "common/text.h"
#include "platform/instrumented/instrumented_machine.h"
#include "printing/spooler_control.h"
#include "removal/removal_run.h"
#include "removal/removal_sequence.h"
#include "resources/window_messages.h"

namespace prunex {

using namespace platform;
using platform::instrumented::CallRecord;
using platform::instrumented::InstrumentedMachine;

namespace {

struct KnownOption {
  const char* name;
  // 0: no value, 1: exactly one and the option once, -1: as the wizard takes it
  int values;
};
constexpr KnownOption kKnownOptions[] = {
    {"QUIET", 0},  {"SCANNER", 0}, {"RESTART", 0}, {"ALIASWAIT", 1}, {"LOG", 1},
    {"REPORT", 1}, {"PRN", -1},    {"MFG", -1},    {"UNDISG", -1},   {"NOPICK", -1},
};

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

// The unattended machine: the instruments in front of the machine, and in
// front of those the user interface that asks nothing.
struct QuietMachine {
  explicit QuietMachine(Machine& inner)
      : instrumented(inner),
        ui(instrumented.machine().ui),
        machine{instrumented.machine().system,  instrumented.machine().process,  instrumented.machine().resources,
                instrumented.machine().text,    instrumented.machine().libraries, instrumented.machine().files,
                instrumented.machine().registry, instrumented.machine().services, instrumented.machine().shell,
                instrumented.machine().spooler, instrumented.machine().printers, instrumented.machine().drivers,
                instrumented.machine().devices, instrumented.machine().profile,  ui,
                instrumented.machine().setup,   instrumented.machine().monitors, instrumented.machine().dde,
                instrumented.machine().menus,   instrumented.machine().graphics} {}

  InstrumentedMachine instrumented;
  QuietUi ui;
  Machine machine;
};

}  // namespace

bool ReadQuietOptions(const CCmdLineOptions& options, QuietOptions* quiet, std::string* error) {
  *quiet = QuietOptions{};
  for (const EntryList& entry : options.entries()) {
    const std::string name(entry[0].view());
    const KnownOption* known = nullptr;
    for (const KnownOption& k : kKnownOptions) {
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
  quiet->scanner = options.HasOption("SCANNER");
  quiet->restart = options.HasOption("RESTART");
  for (const EntryList& entry : options.entries()) {
    if (!EqualsNoCase(entry[0].view(), "ALIASWAIT")) continue;
    if (!ParseSeconds(entry[1].view(), &quiet->aliasWaitSeconds)) {
      *error = "/ALIASWAIT needs a whole number of seconds from 0 to " + std::to_string(kMaxAliasWaitSeconds);
      return false;
    }
  }
  const RunOutputFiles files = ReadRunOutputFiles(options);
  if (!files.log.empty() && EqualsNoCase(files.log, files.report)) {
    *error = "/LOG and /REPORT name the same file";
    return false;
  }
  return true;
}

int RunQuiet(Machine& machine, ModuleHandle instance, const char* argumentText, ICodePages* codePages) {
  const std::string commandLine = argumentText ? argumentText : "";
  CCmdLineOptions options;
  options.ParseCommandLine(commandLine.c_str());
  RunRecorder recorder(machine, ReadRunOutputFiles(options), commandLine, codePages);
  RunReport report;
  auto finish = [&](int exitCode) {
    report.exitCode = exitCode;
    recorder.Line("end", "exit code " + std::to_string(exitCode), exitCode == kQuietDone ? "done" : "see above");
    recorder.WriteReport(report);
    return exitCode;
  };

  recorder.Line("start", commandLine, "unattended run");
  QuietOptions quiet;
  std::string error;
  if (!ReadQuietOptions(options, &quiet, &error)) {
    recorder.Line("options", error, "malformed option");
    return finish(kQuietBadOption);
  }
  // A wizard shows itself by its window; an unattended run has none and
  // holds its instance name instead.
  if (machine.ui.FindWindow(kMainWindowClass, nullptr)) {
    recorder.Line("start", kMainWindowClass, "another instance is running");
    return finish(kQuietAlreadyRunning);
  }
  if (machine.process.ClaimInstanceName(kQuietInstanceName) == kErrAlreadyExists) {
    recorder.Line("start", kQuietInstanceName, "another unattended run is running");
    return finish(kQuietAlreadyRunning);
  }

  QuietMachine quietMachine(machine);
  Machine& m = quietMachine.machine;
  const std::vector<CallRecord>& log = quietMachine.instrumented.instruments().Log();
  size_t logged = 0;
  quietMachine.ui.onMessage = [&](const QuietMessage& message) {
    recorder.Line("message", message.text, AnswerWord(message.answer));
    report.messages.push_back(message.text);
  };

  // The database as the wizard keeps it, the loading as its dialog runs it.
  CProfileDatabase database;
  LoadingSequence loading(m);
  loading.SetDatabase(&database);
  loading.Attach(WindowHandle{}, instance);
  report.database = &database;
  report.scripts = &loading.ScriptResults();
  report.log = &log;
  report.after = &machine;
  for (int tick = 0; tick < kMaxLoadingTicks && !loading.Ended() && !quietMachine.ui.StopRequested(); ++tick) {
    m.system.Sleep(kLoadingTimerPeriodMs);
    loading.OnTimer(IDT_LOADING);
    logged = recorder.Actions(log, logged);
  }
  if (!loading.Ended() || loading.Result() != kIdOk || quietMachine.ui.StopRequested()) {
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

  if (database.uninstallScanner) {
    const bool started = RunScannerUninstall(m, database, loading.Strings());
    recorder.Line("scanner", "scanner uninstaller", started ? "started" : "not started");
  }

  if (!database.rebootNeeded) return finish(kQuietDone);
  if (!quiet.restart) {
    recorder.Line("restart", "needed to finish the removal", "not started: no /RESTART");
    return finish(kQuietRestartNeeded);
  }
  const PlatformKind kind = loading.Platform().GetPlatformKind();
  WinError restartError = kErrSuccess;
  bool restarted = false;
  if (kind == PK_WIN95 || kind == PK_WIN98 || kind == PK_WINME) {
    restartError = m.system.ExitWindowsEx(kEwxReboot, 0);
    restarted = restartError == kErrSuccess;
  } else {
    restarted = RebootWithPrivilege(m);
  }
  logged = recorder.Actions(log, logged);
  if (!restarted) {
    recorder.Line("restart", "needed to finish the removal",
                  restartError != kErrSuccess ? ActionOutcome(false, false, "", restartError) : "refused");
    return finish(kQuietRestartNeeded);
  }
  recorder.Line("restart", "needed to finish the removal", "started");
  return finish(kQuietRestartStarted);
}

}  // namespace prunex
