// Everything that has to happen before printers can be offered for removal,
// one small step per tick of the loading dialog's timer so that the dialog
// stays responsive and its progress bar moves: the administrator check, the
// maker's companion programs asked to close, the spooler restarted on NT,
// the uninstall scripts found and parsed into the database, the complete
// plan prepared and the installed printers listed.
//
// The sequence works on the window it is given (the loading dialog): the
// owner of its message boxes, the dialog it ends, the home of the progress
// bar and of timer IDT_LOADING. A tool runs it without a window
// (RunLoadingToEnd); it then ends nothing but itself.
//
// Each tick steps the bar, runs one step and, unless the step ended the
// run, ends the dialog with IDOK past LS_CLOSE_COMPANIONS_AGAIN or steps the
// bar again. The steps: the administrator check (IDS_NOT_ADMINISTRATOR, end
// with 0); CloseCompanionPrograms; on NT only the spooler stopped (a refused
// stop is not reported), waited for, started (IDS_SPOOLER_UNSTABLE, end with
// 0) and waited for; the scripts found (FindUninstallScripts; IDS_NO_SCRIPTS
// when there are none, and the loading goes on; the bar to 20, its step 10
// divided by their number) and parsed; PrepareCompletePlan ("UNDISG"); the
// printer inventory, every pass from empty `printers` and `printersLeftOut`
// (a first pass that opened none, also one that could not open or read a
// printer it was listed, runs the steps once more from progress 5, without
// the waits, whose counts are never reset); the companions again (bar to
// 95).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "text/entry_list.h"
#include "foundation/cmd_line_options.h"
#include "foundation/platform_info.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "removal/run_report.h"
#include "script/profile_database.h"

namespace prunex {

enum LoadingStep : int32_t {
  LS_RIGHTS = 0,
  LS_CLOSE_COMPANIONS = 1,
  LS_STOP_SPOOLER = 2,
  LS_WAIT_FOR_STOP = 3,
  LS_START_SPOOLER = 4,
  LS_WAIT_FOR_START = 5,
  LS_FIND_SCRIPTS = 6,
  LS_PARSE_SCRIPTS = 7,
  LS_COMPLETE_PLAN = 8,
  LS_PRINTERS = 9,
  LS_CLOSE_COMPANIONS_AGAIN = 10,
  LS_COMPLETE = 11,
};

inline constexpr uint32_t kLoadingTimerPeriodMs = 400;
// After the user chose not to stop, the sequence goes on at this pace.
inline constexpr uint32_t kLoadingResumePeriodMs = 200;

// The first pass waits this many ticks beyond the first in steps 3 and 5
// (nine and four ticks in all) to give the spooler time to stop and start.
inline constexpr int32_t kStopWaitLimit = 8;
inline constexpr int32_t kStartWaitLimit = 3;

// Progress bar: range, where it starts and how far it moves per step before
// the scripts are known, where it stands once they are found, after a first
// empty printer list and at the end.
inline constexpr int32_t kProgressHigh = 99;
inline constexpr int32_t kProgressStart = 1;
inline constexpr int32_t kProgressFirstStep = 2;
inline constexpr int32_t kProgressScriptsFound = 20;
inline constexpr int32_t kProgressRestart = 5;
inline constexpr int32_t kProgressEnd = 95;

// How one uninstall script was read by the last parse, as the run's report
// tells it.
using ScriptResult = ReportedScript;

// The maker's companion programs, by the class of their top-level window, in
// the order they are asked to close, with the lParam their WM_CLOSE carries.
struct CompanionProgram {
  const char* windowClass;
  platform::LParam closeLParam;
};
inline constexpr CompanionProgram kCompanionPrograms[] = {
    {"QdStatusWindowClass_", 0}, {"VTRStatusClass_7K", 0}, {"VTRInstallClass__", 0},
    {"QbridgeWClass7K", 0},      {"QSPLK6Class", 0},       {"QMsgPopClass6J", 0},
    {"DISGRADEDLGCLASS7K", 0},   {"QPSD7K", 1},            {"VTRRLMWClass7K", 0},
};
// Posted to every top-level window after them, for the maker's programs that
// have no window of their own class.
inline constexpr char kCompanionCloseMessage[] = "PrunexClose7K";

// How long the unattended run waits for each companion program to answer
// its close request.
inline constexpr uint32_t kCompanionAnswerLimitMs = 5000;

// Sends WM_CLOSE to the window of each companion program that is up, then
// posts the registered close message to every top-level window (not when no
// number could be registered: message 0 would reach everyone as WM_NULL).
// Always true. With `answerLimitMs` 0 each close request waits for its
// answer (SendMessage); otherwise it waits at most that long and a program
// that does not answer is passed over (SendMessageTimeout, its failure in
// the instruments' log). The first form chooses kCompanionAnswerLimitMs
// when the process command line has /QUIET, and 0 otherwise.
bool CloseCompanionPrograms(platform::Machine& machine);
bool CloseCompanionPrograms(platform::Machine& machine, uint32_t answerLimitMs);

class LoadingSequence {
 public:
  // Parses the process command line at once; the database is lent later.
  explicit LoadingSequence(platform::Machine& machine);
  LoadingSequence(const LoadingSequence&) = delete;
  LoadingSequence& operator=(const LoadingSequence&) = delete;

  void SetDatabase(CProfileDatabase* database) { database_ = database; }
  CProfileDatabase* Database() const { return database_; }
  // The loading dialog, or none for a run without a window. Texts are then
  // read from the string table of `module`.
  void Attach(platform::WindowHandle window, platform::ModuleHandle module);

  // One tick of the timer `timerId`: any other timer, or a tick arriving
  // while an earlier one is still inside a message box, does nothing. Needs
  // a database.
  void OnTimer(uintptr_t timerId);

  // --- what the dialog and the tests read ---
  int32_t Step() const { return step_; }
  // Ticks spent in the two waits and times the printers were listed; never
  // reset, so a second pass does not wait.
  int32_t StopWaitTicks() const { return stopWait_; }
  int32_t StartWaitTicks() const { return startWait_; }
  int32_t PrinterPasses() const { return printerPasses_; }
  bool Busy() const { return busy_; }
  // The sequence ended the dialog: with kIdOk once complete, with 0 when
  // the run must stop (no administrator, the spooler did not start).
  bool Ended() const { return ended_; }
  intptr_t Result() const { return result_; }
  const EntryList& Scripts() const { return scripts_; }
  const std::vector<ScriptResult>& ScriptResults() const { return scriptResults_; }
  const CCmdLineOptions& Options() const { return options_; }
  const CPlatformInfo& Platform() const { return platform_; }
  CStringLoader& Strings() { return strings_; }

 private:
  // False when the step ended the run.
  bool RunStep();
  void FindScripts();
  void ListPrinters();
  void Fail(uint32_t textId);
  void End(intptr_t result);
  platform::LResult Progress(platform::MessageId message, platform::WParam wParam, platform::LParam lParam = 0);

  platform::Machine& machine_;
  CProfileDatabase* database_ = nullptr;
  CCmdLineOptions options_;
  int32_t step_ = LS_RIGHTS;
  CPlatformInfo platform_;
  EntryList scripts_;
  std::vector<ScriptResult> scriptResults_;
  CStringLoader strings_;
  platform::WindowHandle window_;

  // The main window keeps one loading dialog for the whole run, so these
  // live as long as the program.
  bool busy_ = false;
  int32_t stopWait_ = 0;
  int32_t startWait_ = 0;
  int32_t printerPasses_ = 0;

  bool ended_ = false;
  intptr_t result_ = 0;
};

struct LoadingRunOptions {
  // The loading dialog: the owner of the message boxes, home of the progress
  // bar, and the dialog the sequence ends. A null one runs every step, and
  // the sequence then ends nothing but itself.
  platform::WindowHandle window;
  // A loading that has not ended after this many ticks is given up.
  int maxTicks = 1000;
  // Called after every tick with the step that tick ran.
  std::function<void(int32_t step)> afterTick = nullptr;
  // Asked before every tick: true ends the run before its next tick.
  std::function<bool()> stopRequested = nullptr;
};

struct LoadingRunResult {
  bool ended = false;     // the sequence ended itself
  intptr_t result = 0;    // kIdOk when complete, 0 when the run must stop
  int ticks = 0;          // ticks handed to the sequence
  uint32_t printers = 0;  // records in the database's printer list afterwards
  bool stopped = false;   // stopRequested said so once the ticks were over
  std::vector<ScriptResult> scripts;  // how each uninstall script was read
};

// A whole loading, for tools and tests: a Sleep of the timer's period before
// every tick, message boxes answered as the machine answers them. When the
// spooler does not answer, the inventory's own end of the dialog reaches no
// window here: its message shows, and the run goes on as with an empty
// printer list.
//
// The first form ticks a sequence the caller has given its database and
// window, and keeps it for what it read afterwards. The second makes one on
// the options' window, with the texts of the process's own module.
LoadingRunResult RunLoadingToEnd(LoadingSequence& sequence, platform::Machine& machine,
                                 const LoadingRunOptions& options = {});
LoadingRunResult RunLoadingToEnd(platform::Machine& machine, CProfileDatabase& database,
                                 const LoadingRunOptions& options = {});

}  // namespace prunex
