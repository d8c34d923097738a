#include "removal/removal_sequence.h"

#include <iterator>
#include <string>

#include "cleanup/component_removal.h"
#include "text/text.h"
#include "cleanup/file_removal.h"
#include "cleanup/hook_calls.h"
#include "cleanup/ini_entries.h"
#include "cleanup/load_run_entries.h"
#include "cleanup/monitor_removal.h"
#include "cleanup/oem_leftovers.h"
#include "cleanup/print_processor_removal.h"
#include "cleanup/registry_entries.h"
#include "cleanup/service_removal.h"
#include "cleanup/shortcut_removal.h"
#include "printing/driver_removal.h"
#include "printing/printer_removal.h"
#include "printing/spooler_control.h"
#include "resources/string_ids.h"
#include "resources/window_messages.h"
#include "script/script_discovery.h"

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kValueNameBufferSize = 256;
constexpr uint32_t kValueDataBufferSize = 260;
constexpr size_t kAliasToolPathMax = 255;  // a 256-byte field with its NUL

// Clears the flag on every way out of a tick, an exception included.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
};

// The three environments every spooler step passes, the running one first.
constexpr const char* kEnvironments[] = {nullptr, kEnvironmentNtX86, kEnvironmentWin40};

}  // namespace

bool FindAliasTool(Machine& machine, FixedText* path, const char* exeName) {
  KeyHandle key;
  if (machine.registry.OpenKey(kHkeyLocalMachine, kAliasToolPathsKey, kKeyAllAccess, &key) != kErrSuccess) return false;
  bool found = false;
  std::string name;
  // Read value by value as RegEnumValueA fills its two buffers: a value that
  // does not fit them is passed over, and any other failure ends the walk
  // (an index that keeps failing would otherwise be asked forever).
  for (uint32_t index = 0; !found && machine.registry.EnumValue(key, index, &name) == kErrSuccess; ++index) {
    if (name.size() >= kValueNameBufferSize) continue;
    RegistryValue value;
    if (machine.registry.QueryValue(key, name, &value) != kErrSuccess) continue;
    if (value.data.size() > kValueDataBufferSize) continue;
    std::string candidate = value.data.substr(0, value.data.find('\0'));
    if (candidate.empty()) continue;
    if (candidate.back() != '\\') candidate += '\\';
    candidate += exeName;
    if (candidate.size() > kAliasToolPathMax) continue;
    if (machine.files.OpenExisting(candidate, kGenericRead, kFileShareWrite) != kErrSuccess) continue;
    path->Assign(candidate);
    found = true;
  }
  machine.registry.CloseKey(key);
  return found;
}

ProcessHandle StartAliasTool(Machine& machine, const char* path) {
  ProcessHandle process;
  if (path == nullptr || machine.process.CreateProcess(path, kAliasToolArguments, &process) != kErrSuccess) {
    return ProcessHandle{};
  }
  return process;
}

RemovalSequence::RemovalSequence(Machine& machine, CProfileDatabase& database)
    : machine_(machine), database_(database), platform_(machine.system), strings_(machine) {
  strings_.SetModule(machine.process.GetModuleHandle());
}

RemovalSequence::~RemovalSequence() { ReleaseAliasTool(); }

void RemovalSequence::Attach(WindowHandle page, WindowHandle parent) {
  page_ = page;
  parent_ = parent;
}

void RemovalSequence::StartRemoval() {
  FillFileSearchFolders(machine_, platform_, folders_);
  state_ = RS_BUILD_PLAN;
  finished_ = false;
  ResetProgress();
  machine_.ui.SetTimer(page_, IDT_REMOVAL, kRemovalTimerPeriodMs);
}

void RemovalSequence::ResetProgress() {
  rowIndex_ = 0;
  progressShown_ = 0;
  machine_.ui.RedrawWindow(page_, kRdwInvalidate | kRdwUpdateNow | kRdwAllChildren);
  if (progressShown_ && rowIndex_ < kRemovalRowCount) ++rowIndex_;
}

void RemovalSequence::RepaintAndAdvance() {
  progressShown_ = 1;
  machine_.ui.RedrawWindow(page_, kRdwInvalidate | kRdwUpdateNow | kRdwAllChildren);
  // The painting may have reset the rows (the page shown again); then the
  // next repaint starts from the top.
  if (progressShown_ && rowIndex_ < kRemovalRowCount) ++rowIndex_;
}

int RemovalSequence::ShowMessage(uint32_t textId, uint32_t flags, const char* argument) {
  std::string text = strings_.GetString(textId);
  if (const size_t at = text.find("%s"); at != std::string::npos) {
    text.replace(at, 2, argument ? argument : "");
  }
  const std::string caption = strings_.GetString(IDS_CAPTION);
  return machine_.ui.MessageBox(page_, text.c_str(), caption.c_str(), flags);
}

void RemovalSequence::RestoreCursor() {
  if (cursorRemembered_) machine_.ui.SetCursor(previousCursor_);
}

// The removal's order, one tick per state (the header tells what each
// step does). The page's rows move on only at the repaints: a state that
// ends without one leaves the current row standing for the next state's
// work as well, so the nine rows cover eighteen states.
constexpr RemovalSequence::StateRow RemovalSequence::kStates[] = {
    // state               step                                        how the tick ends           row painted current
    {RS_BUILD_PLAN,        &RemovalSequence::BuildPlan,                 TickEnd::kStepDecides},     // 0, then 1
    {RS_ALIAS_TOOL,        &RemovalSequence::WaitForAliasTool,          TickEnd::kStepDecides},     // 1 on every tick
    {RS_PRINTERS_ROW,      &RemovalSequence::ShowPrintersRow,           TickEnd::kRepaintAndNext},  // 2
    {RS_PRINTERS,          &RemovalSequence::RemovePrinters,            TickEnd::kRepaintAndNext},  // 3
    {RS_DRIVERS,           &RemovalSequence::RemoveDrivers,             TickEnd::kRepaintAndNext},  // 4
    {RS_MONITORS,          &RemovalSequence::RemoveMonitorsAndHooks,    TickEnd::kRepaintAndNext},  // 5
    {RS_PRINT_PROCESSORS,  &RemovalSequence::RemovePrintProcessorsStep, TickEnd::kRepaintAndNext},  // 6
    {RS_SERVICES,          &RemovalSequence::RemoveServicesStep,        TickEnd::kNext},
    {RS_SPOOLER_STOP,      &RemovalSequence::StopSpooler,               TickEnd::kRepaintAndNext},  // 7
    {RS_OEM_PATHS,         &RemovalSequence::ReadOemPathsStep,          TickEnd::kNext},
    {RS_SHORTCUTS,         &RemovalSequence::RemoveShortcutsStep,       TickEnd::kNext},
    // An empty tick, kept: the numbers of the states after it and the
    // count of ticks a removal takes are what the log, the tests and the
    // page's 200 ms pace go by.
    {RS_SKIP,              nullptr,                                     TickEnd::kNext},
    {RS_INI,               &RemovalSequence::RemoveIniStep,             TickEnd::kNext},
    {RS_LOAD_RUN,          &RemovalSequence::RemoveLoadRunStep,         TickEnd::kRepaintAndNext},  // 8
    {RS_FILES,             &RemovalSequence::RemoveFilesStep,           TickEnd::kNext},
    {RS_REGISTRY,          &RemovalSequence::RemoveRegistryStep,        TickEnd::kRepaintAndNext},  // every row done
    {RS_SPOOLER_START,     &RemovalSequence::StartSpooler,              TickEnd::kNext},
    {RS_FINISH,            &RemovalSequence::Finish,                    TickEnd::kStepDecides},     // the last tick
};

void RemovalSequence::OnRemovalTimer(uintptr_t timerId) {
  if (timerId != IDT_REMOVAL || busy_ || finished_) return;
  BusyScope busy(busy_);
  if (waitCursor_) machine_.ui.SetCursor(waitCursor_);

  static_assert(std::size(kStates) == RS_FINISH + 1 && [] {
    for (size_t i = 0; i < std::size(kStates); ++i) {
      if (kStates[i].state != static_cast<int32_t>(i)) return false;
    }
    return true;
  }(), "one row per state, in state order");
  if (state_ < RS_BUILD_PLAN || state_ > RS_FINISH) return;
  const StateRow& row = kStates[state_];
  if (row.step != nullptr) (this->*row.step)();
  switch (row.end) {
    case TickEnd::kRepaintAndNext:
      RepaintAndAdvance();
      ++state_;
      break;
    case TickEnd::kNext:
      ++state_;
      break;
    case TickEnd::kStepDecides:
      break;
  }
}

void RemovalSequence::BuildPlan() {
  rowIndex_ = 0;
  RepaintAndAdvance();
  // A wait cursor that cannot be had leaves the pointer as it is: making a
  // null cursor current would hide it.
  waitCursor_ = machine_.ui.LoadCursor(kIdcWait);
  if (waitCursor_) {
    previousCursor_ = machine_.ui.SetCursor(waitCursor_);
    cursorRemembered_ = static_cast<bool>(previousCursor_);
  }
  database_.leftByRule.Clear();
  database_.driverFilesThatStay.Clear();
  database_.spoolerStopTimedOut = 0;
  database_.spoolerNotBack = 0;
  spoolerWasRunning_ = false;
  database_.BuildRemovalPlan();
  state_ = RS_ALIAS_TOOL;
  rowIndex_ = 1;
  RepaintAndAdvance();
}

void RemovalSequence::ReleaseAliasTool() {
  if (aliasTool_ && aliasTool_ != kAliasToolMarker) machine_.process.CloseHandle(aliasTool_);
  aliasTool_ = ProcessHandle{};
}

bool RemovalSequence::GiveUpAliasTool() {
  if (state_ != RS_ALIAS_TOOL || !waiting_) return false;
  waiting_ = false;
  ReleaseAliasTool();
  state_ = RS_PRINTERS_ROW;
  return true;
}

void RemovalSequence::WaitForAliasTool() {
  waiting_ = false;
  rowIndex_ = 1;
  RepaintAndAdvance();

  if (!database_.aliasToolStays) {
    if (aliasTool_) {
      if (platform_.IsWin32s()) {
        if (machine_.ui.FindWindow(kAliasToolWindowClass, kAliasToolWindowTitle)) {
          waiting_ = true;
          return;
        }
      } else {
        uint32_t exitCode = 0;
        if (machine_.process.GetExitCodeProcess(aliasTool_, &exitCode) == kErrSuccess && exitCode == kStillActive) {
          waiting_ = true;
          return;
        }
      }
      // It has run: once is enough. Looking for it again here would start
      // it anew on every tick after it ended.
    } else {
      bool found = false;
      for (const char* program : kAliasToolPrograms) {
        if ((found = FindAliasTool(machine_, &aliasToolPath_, program))) break;
      }
      if (found) {
        const ProcessHandle started = StartAliasTool(machine_, aliasToolPath_.c_str());
        if (started) {
          aliasTool_ = started;
          waiting_ = true;
          return;
        }
        if (platform_.IsWin32s()) {
          aliasTool_ = kAliasToolMarker;
          waiting_ = true;
          return;
        }
      }
    }
  }
  ReleaseAliasTool();
  state_ = RS_PRINTERS_ROW;
}

void RemovalSequence::ShowPrintersRow() { rowIndex_ = 2; }

void RemovalSequence::RemovePrinters() {
  rowIndex_ = 2;
  PrinterRemovalContext context{machine_, *this, platform_, database_, DefaultScriptPath(machine_)};
  RemoveSelectedPrinters(context);
  rowIndex_ = 3;
}

void RemovalSequence::RemoveDrivers() {
  DriverRemovalContext context{machine_, platform_, database_};
  RemovePrinterDrivers(context);
}

void RemovalSequence::RemoveMonitorsAndHooks() {
  ComponentRemovalContext context{machine_, *this, platform_, database_, {}};
  for (const char* environment : kEnvironments) RemoveMonitors(context, environment);
  CallHooks(context);
}

void RemovalSequence::RemovePrintProcessorsStep() {
  ComponentRemovalContext context{machine_, *this, platform_, database_, {}};
  for (const char* environment : kEnvironments) RemovePrintProcessors(context, environment);
}

void RemovalSequence::RemoveServicesStep() {
  ComponentRemovalContext context{machine_, *this, platform_, database_, {}};
  RemoveServices(context);
}

void RemovalSequence::StopSpooler() {
  if (platform_.IsWin9x()) {
    if (platform_.GetPlatformKind() == PK_WIN95) CloseSpoolerWindow(machine_);
    database_.rebootNeeded = 1;
  } else if (platform_.IsWinNT()) {
    // The steps after this one delete files the spooler holds open while it
    // runs. A spooler that does not stop within the wait is not waited for
    // further: those files are then scheduled for the restart.
    const SpoolerStop stop = StopSpoolerAndWait(machine_);
    spoolerWasRunning_ = stop.wasRunning;
    database_.spoolerStopTimedOut = stop.wasRunning && !stop.stopped ? 1 : 0;
  }
}

void RemovalSequence::ReadOemPathsStep() { ReadOemPaths(machine_, database_); }

void RemovalSequence::RemoveShortcutsStep() {
  CleanupContext cleanup{machine_, platform_, strings_, database_};
  RemoveShortcuts(cleanup);
  machine_.ui.ShowWindow(page_, kSwShowDefault);
  machine_.ui.BringWindowToTop(page_);
  machine_.ui.SetForegroundWindow(page_);
}

void RemovalSequence::RemoveIniStep() {
  CleanupContext context{machine_, platform_, strings_, database_};
  RemoveIniEntries(context);
}

void RemovalSequence::RemoveLoadRunStep() {
  CleanupContext context{machine_, platform_, strings_, database_};
  RemoveLoadRunEntries(context);
}

void RemovalSequence::RemoveFilesStep() {
  FileRemovalContext context{machine_, platform_, database_, folders_};
  RemoveFiles(context);
}

void RemovalSequence::RemoveRegistryStep() {
  CleanupContext context{machine_, platform_, strings_, database_};
  RemoveRegistryEntries(context);
}

void RemovalSequence::StartSpooler() {
  if (!platform_.IsWinNT()) return;
  const SpoolerStart start = StartSpoolerAndWait(machine_);
  // A spooler that could not be reached now was not ours to bring back,
  // unless this removal stopped it.
  if (start == SpoolerStart::kNotRunning || (start == SpoolerStart::kUnknown && spoolerWasRunning_)) {
    database_.spoolerNotBack = 1;
    database_.rebootNeeded = 1;
  }
}

void RemovalSequence::Finish() {
  machine_.ui.KillTimer(page_, IDT_REMOVAL);
  RestoreCursor();
  // A spooler that did not come back is said whatever else follows; the
  // restart that brings it back is offered on any family. With the
  // scanner's uninstaller still to run, the main window asks after it.
  if (database_.spoolerNotBack) {
    ShowMessage(IDS_SPOOLER_NOT_BACK, kMbOk | kMbIconWarning | kMbSetForeground);
  }
  const bool offerRestart = database_.isWin9x || database_.spoolerNotBack;
  if (offerRestart && database_.rebootNeeded && !database_.uninstallScanner) {
    const int answer = ShowMessage(IDS_RESTART_QUESTION, kMbYesNo | kMbIconQuestion | kMbSetForeground);
    if (answer == kIdYes) {
      if (!RestartMachine(machine_, platform_.GetPlatformKind()).started) ShowMessage(IDS_RESTART_FAILED, kMbOk | kMbSetForeground);
    }
  } else if (!database_.uninstallScanner && !database_.spoolerNotBack) {
    ShowMessage(IDS_REMOVAL_DONE, kMbOk | kMbSetForeground);
  }
  machine_.ui.PostMessage(parent_, kWmClose, 0, 0);
  machine_.ui.PostMessage(parent_, UM_REMOVALDONE, 0, 0);
  finished_ = true;
}

}  // namespace prunex
