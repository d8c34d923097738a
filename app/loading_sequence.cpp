#include "app/loading_sequence.h"

#include "printing/printer_inventory.h"
#include "printing/spooler_control.h"
#include "resources/resource_ids.h"
#include "resources/string_ids.h"
#include "resources/window_messages.h"
#include "script/script_discovery.h"
#include "script/script_parser.h"

namespace prunex {

using namespace platform;

bool CloseCompanionPrograms(Machine& machine) {
  // The unattended run is told by its option on the process command line,
  // the same text the loading's own options are read from.
  CCmdLineOptions options;
  options.ParseCommandLine(machine.process);
  return CloseCompanionPrograms(machine, options.HasOption("QUIET") ? kCompanionAnswerLimitMs : 0);
}

bool CloseCompanionPrograms(Machine& machine, uint32_t answerLimitMs) {
  for (const CompanionProgram& program : kCompanionPrograms) {
    const WindowHandle window = machine.ui.FindWindow(program.windowClass, nullptr);
    if (!window) continue;
    if (answerLimitMs == 0) {
      machine.ui.SendMessage(window, kWmClose, 0, program.closeLParam);
    } else {
      // A program that does not answer in time is passed over: it may still
      // close later, and nothing here depends on its answer.
      uintptr_t answer = 0;
      machine.ui.SendMessageTimeout(window, kWmClose, 0, program.closeLParam, kSmtoAbortIfHung, answerLimitMs,
                                    &answer);
    }
  }
  const MessageId close = machine.ui.RegisterWindowMessage(kCompanionCloseMessage);
  if (close != 0) machine.ui.PostMessage(kHwndBroadcast, close, 0, 0);
  return true;
}

LoadingSequence::LoadingSequence(Machine& machine)
    : machine_(machine), platform_(machine.system), strings_(machine) {
  options_.ParseCommandLine(machine.process);
}

void LoadingSequence::Attach(WindowHandle window, ModuleHandle module) {
  window_ = window;
  strings_.SetModule(module);
}

LResult LoadingSequence::Progress(MessageId message, WParam wParam, LParam lParam) {
  if (!window_) return 0;
  const WindowHandle bar = machine_.ui.GetDlgItem(window_, IDC_LOADING_PROGRESS);
  return bar ? machine_.ui.SendMessage(bar, message, wParam, lParam) : 0;
}

void LoadingSequence::End(intptr_t result) {
  ended_ = true;
  result_ = result;
  if (window_) machine_.ui.EndDialog(window_, result);
}

void LoadingSequence::Fail(uint32_t textId) {
  // The caption is held apart: the loader's buffers rotate.
  const std::string caption = strings_.GetString(IDS_CAPTION);
  machine_.ui.MessageBox(window_, strings_.GetString(textId), caption.c_str(), kMbIconError);
  End(0);
}

void LoadingSequence::OnTimer(uintptr_t timerId) {
  if (timerId != IDT_LOADING || busy_) return;
  // Cleared however the tick ends, also when a step throws.
  struct Guard {
    bool& busy;
    ~Guard() { busy = false; }
  } guard{busy_};
  busy_ = true;
  Progress(kPbmStepIt, 0);
  if (RunStep()) {
    if (step_ > LS_CLOSE_COMPANIONS_AGAIN) {
      End(kIdOk);
    } else {
      Progress(kPbmStepIt, 0);
    }
  }
}

bool LoadingSequence::RunStep() {
  switch (step_) {
    case LS_RIGHTS:
      ++step_;
      if (platform_.IsUserAdmin()) return true;
      Fail(IDS_NOT_ADMINISTRATOR);
      return false;
    case LS_CLOSE_COMPANIONS:
      CloseCompanionPrograms(machine_);
      ++step_;
      return true;
    case LS_STOP_SPOOLER:
      // A refused stop is not reported: the start decides.
      if (platform_.IsWinNT()) StopSpoolerService(machine_);
      ++step_;
      return true;
    case LS_WAIT_FOR_STOP:
      if (stopWait_ != 0 && stopWait_ >= kStopWaitLimit) {
        step_ = LS_START_SPOOLER;
      } else {
        ++stopWait_;
      }
      return true;
    case LS_START_SPOOLER:
      ++step_;
      if (!platform_.IsWinNT() || StartSpoolerService(machine_)) return true;
      Fail(IDS_SPOOLER_UNSTABLE);
      return false;
    case LS_WAIT_FOR_START:
      if (startWait_ != 0 && startWait_ >= kStartWaitLimit) {
        step_ = LS_FIND_SCRIPTS;
      } else {
        ++startWait_;
      }
      return true;
    case LS_FIND_SCRIPTS:
      FindScripts();
      ++step_;
      return true;
    case LS_PARSE_SCRIPTS:
      // A script that cannot be read or declares nothing adds nothing; the
      // others still count.
      scriptResults_.clear();
      for (const FixedText& script : scripts_) {
        ScriptResult result{script.str(), false, {}};
        result.loaded = LoadUninstallScript(*database_, script.c_str(), machine_.files, machine_.profile, &result.failure);
        scriptResults_.push_back(std::move(result));
      }
      ++step_;
      return true;
    case LS_COMPLETE_PLAN:
      database_->PrepareCompletePlan(options_.HasOption("UNDISG"));
      ++step_;
      return true;
    case LS_PRINTERS:
      ListPrinters();
      return true;
    case LS_CLOSE_COMPANIONS_AGAIN:
      CloseCompanionPrograms(machine_);
      Progress(kPbmSetStep, 1);
      Progress(kPbmSetPos, kProgressEnd);
      ++step_;
      return true;
    default:
      machine_.ui.KillTimer(window_, IDT_LOADING);
      ++step_;
      return true;
  }
}

void LoadingSequence::FindScripts() {
  FindUninstallScripts(machine_, scripts_);
  if (scripts_.empty()) {
    // Without scripts the printers can still go, their files and traces not.
    const std::string caption = strings_.GetString(IDS_CAPTION);
    machine_.ui.MessageBox(window_, strings_.GetString(IDS_NO_SCRIPTS), caption.c_str(), kMbIconError);
  }
  Progress(kPbmSetPos, kProgressScriptsFound);
  const size_t count = scripts_.size();
  Progress(kPbmSetStep, static_cast<WParam>(count == 0 ? 10 : 10 / count));
}

void LoadingSequence::ListPrinters() {
  // Every pass lists the printers afresh: a first pass that failed part-way
  // has left records the second would otherwise add a second time.
  database_->printers.clear();
  database_->printersLeftOut.clear();
  InventoryContext context{machine_, window_, strings_, platform_, options_};
  const uint32_t opened = BuildListOfInstalledPrinters(context, database_->printers, database_->printersLeftOut);
  // A spooler that has only just started may list nothing yet: the whole
  // sequence runs once more, without its waits.
  if (opened == 0 && printerPasses_ == 0) {
    step_ = LS_RIGHTS;
    Progress(kPbmSetPos, kProgressRestart);
  }
  ++printerPasses_;
  ++step_;
}

LoadingRunResult RunLoadingToEnd(LoadingSequence& sequence, Machine& machine, const LoadingRunOptions& options) {
  LoadingRunResult run;
  const auto stopRequested = [&] { return options.stopRequested && options.stopRequested(); };
  while (!sequence.Ended() && run.ticks < options.maxTicks && !stopRequested()) {
    machine.system.Sleep(kLoadingTimerPeriodMs);
    const int32_t step = sequence.Step();
    sequence.OnTimer(IDT_LOADING);
    ++run.ticks;
    if (options.afterTick) options.afterTick(step);
  }
  run.ended = sequence.Ended();
  run.result = sequence.Result();
  run.stopped = stopRequested();
  if (const CProfileDatabase* database = sequence.Database()) {
    run.printers = static_cast<uint32_t>(database->printers.size());
  }
  run.scripts = sequence.ScriptResults();
  return run;
}

LoadingRunResult RunLoadingToEnd(Machine& machine, CProfileDatabase& database, const LoadingRunOptions& options) {
  LoadingSequence sequence(machine);
  sequence.SetDatabase(&database);
  sequence.Attach(options.window, machine.process.GetModuleHandle());
  return RunLoadingToEnd(sequence, machine, options);
}

}  // namespace prunex
