#include "removal/removal_sequence.h"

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

bool RebootWithPrivilege(Machine& machine) {
  TokenHandle token;
  if (machine.system.OpenProcessToken(kTokenAdjustPrivileges | kTokenQuery, &token) != kErrSuccess) return false;
  Luid luid;
  // A privilege that cannot be looked up leaves nothing to enable: the
  // restart would be refused anyway.
  const bool enabled = machine.system.LookupPrivilegeValue(kSeShutdownName, &luid) == kErrSuccess &&
                       machine.system.AdjustTokenPrivileges(token, luid, kSePrivilegeEnabled) == kErrSuccess;
  machine.system.CloseToken(token);
  return enabled && machine.system.ExitWindowsEx(kEwxReboot, 0) == kErrSuccess;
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

void RemovalSequence::OnRemovalTimer(uintptr_t timerId) {
  if (timerId != IDT_REMOVAL || busy_ || finished_) return;
  BusyScope busy(busy_);
  if (waitCursor_) machine_.ui.SetCursor(waitCursor_);

  switch (state_) {
    case RS_BUILD_PLAN:
      BuildPlan();  // repaints within its work
      return;
    case RS_ALIAS_TOOL:
      WaitForAliasTool();  // repaints at the start of every tick
      return;
    case RS_PRINTERS_ROW:
      rowIndex_ = 2;
      break;
    case RS_PRINTERS:
      RemovePrinters();
      break;
    case RS_DRIVERS:
      RemoveDrivers();
      break;
    case RS_MONITORS:
      RemoveMonitorsAndHooks();
      break;
    case RS_PRINT_PROCESSORS:
      RemovePrintProcessorsStep();
      break;
    case RS_SERVICES:
      RemoveServicesStep();
      state_ = RS_SPOOLER_STOP;
      return;
    case RS_SPOOLER_STOP:
      StopSpooler();
      break;
    case RS_OEM_PATHS:
      ReadOemPaths(machine_, database_);
      state_ = RS_SHORTCUTS;
      return;
    case RS_SHORTCUTS:
      RemoveShortcutsStep();
      state_ = RS_SKIP;
      return;
    case RS_SKIP:
      state_ = RS_INI;
      return;
    case RS_INI:
      RemoveIniStep();
      state_ = RS_LOAD_RUN;
      return;
    case RS_LOAD_RUN:
      RemoveLoadRunStep();
      break;
    case RS_FILES:
      RemoveFilesStep();
      state_ = RS_REGISTRY;
      return;
    case RS_REGISTRY:
      RemoveRegistryStep();
      break;
    case RS_SPOOLER_START:
      StartSpooler();
      state_ = RS_FINISH;
      return;
    case RS_FINISH:
      Finish();
      return;
    default:
      return;
  }
  RepaintAndAdvance();
  ++state_;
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
      const PlatformKind kind = platform_.GetPlatformKind();
      const bool restarted = (kind == PK_WIN95 || kind == PK_WIN98 || kind == PK_WINME)
                                 ? machine_.system.ExitWindowsEx(kEwxReboot, 0) == kErrSuccess
                                 : RebootWithPrivilege(machine_);
      if (!restarted) ShowMessage(IDS_RESTART_FAILED, kMbOk | kMbSetForeground);
    }
  } else if (!database_.uninstallScanner && !database_.spoolerNotBack) {
    ShowMessage(IDS_REMOVAL_DONE, kMbOk | kMbSetForeground);
  }
  machine_.ui.PostMessage(parent_, kWmClose, 0, 0);
  machine_.ui.PostMessage(parent_, UM_REMOVALDONE, 0, 0);
  finished_ = true;
}

}  // namespace prunex
