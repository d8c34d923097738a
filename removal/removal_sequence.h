// The removal itself: eighteen states, one per tick of the progress page's
// timer, that run the printing and cleanup steps in their fixed order and
// keep the page's nine progress rows up to date between them.
//
// The sequence is the progress page as the steps see it (IRemovalPage): the
// wizard's page owns one, hands it its window, routes WM_TIMER to
// OnRemovalTimer and paints its rows from RowIndex() and ProgressShown(). A
// tool can run one on any window it has (see removal_run.h).
//
// State 0 empties what the last removal left in the database (leftByRule,
// driverFilesThatStay, the spooler notes) and builds the removal plan.
// State 1 looks for the aliasing utility (FindAliasTool), starts it and
// waits while its exit code is 259 (on Win32s while its window is up, where
// a failed start keeps kAliasToolMarker); once it has run it is not started
// again, and its handle is closed. State 8 stops the spooler on NT and
// waits for it (StopSpoolerAndWait; a stop that timed out sets
// `spoolerStopTimedOut`), closes the spooler window on Windows 95 and sets
// `rebootNeeded` on the 9x family. State 10 brings the page forward after
// the shortcuts. State 16 starts the spooler on NT and waits for it; a
// spooler that ran and does not run at the end sets `spoolerNotBack` and
// `rebootNeeded`. The finish stops the timer, puts the cursor back, says
// IDS_REMOVAL_DONE, or IDS_SPOOLER_NOT_BACK with the spooler not back; on
// the 9x family, or with the spooler not back on any family, a needed
// restart is asked for (IDS_RESTART_QUESTION; Yes: RestartMachine,
// IDS_RESTART_FAILED when it fails). With the scanner going too it says
// nothing but the spooler's text (the main window asks after the scanner's
// uninstaller). Then it posts WM_CLOSE and UM_REMOVALDONE to the main
// window. The row index stops at kRemovalRowCount (every row done).
//
// Which step each state runs and which ticks repaint the page is one table,
// RemovalSequence::kStates in removal_sequence.cpp, in the order above.
#pragma once

#include <cstdint>

#include "cleanup/file_search_folders.h"
#include "foundation/machine_restart.h"
#include "foundation/platform_info.h"
#include "foundation/removal_page.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

enum RemovalState : int32_t {
  RS_BUILD_PLAN = 0,
  RS_ALIAS_TOOL = 1,
  RS_PRINTERS_ROW = 2,
  RS_PRINTERS = 3,
  RS_DRIVERS = 4,
  RS_MONITORS = 5,
  RS_PRINT_PROCESSORS = 6,
  RS_SERVICES = 7,
  RS_SPOOLER_STOP = 8,
  RS_OEM_PATHS = 9,
  RS_SHORTCUTS = 10,
  RS_SKIP = 11,
  RS_INI = 12,
  RS_LOAD_RUN = 13,
  RS_FILES = 14,
  RS_REGISTRY = 15,
  RS_SPOOLER_START = 16,
  RS_FINISH = 17,
};

// Rows 0 to 8 of the page; a row index of 9 paints every row as done.
inline constexpr int32_t kRemovalRowCount = 9;
inline constexpr uint32_t kRemovalTimerPeriodMs = 200;

// Where the maker's installer registers the folders its aliasing utility
// may sit in (not the OEM paths key the file step reads), the utility's
// program names in the order they are tried, how it is started, and the
// window it shows on Win32s, where its process cannot be waited for.
inline constexpr char kAliasToolPathsKey[] = "SOFTWARE\\VANTORIS\\OEM\\OEMPaths";
inline constexpr const char* kAliasToolPrograms[] = {"DISGAR32.EXE", "DISGARA.EXE"};
inline constexpr char kAliasToolArguments[] = " /d";
inline constexpr char kAliasToolWindowClass[] = "#32770";
inline constexpr char kAliasToolWindowTitle[] = "Disgara";
// The alias tool "process" kept on Win32s when the start failed: the wait
// then goes by the window alone.
inline constexpr platform::ProcessHandle kAliasToolMarker{1};

// Looks for `exeName` in each folder registered under kAliasToolPathsKey
// (HKLM), in the registry's order; true with the full path in `path` for
// the first that opens for reading. A value whose name does not fit 256
// bytes or whose data does not fit 260 is passed over, and so is an empty
// folder (it would name the current drive's root) and a path longer than
// 255 characters (the path's field is 256 bytes; cut, it would name another
// file).
bool FindAliasTool(platform::Machine& machine, FixedText* path, const char* exeName);

// Starts the utility with " /d"; the process handle, or a null one.
platform::ProcessHandle StartAliasTool(platform::Machine& machine, const char* path);

class RemovalSequence : public IRemovalPage {
 public:
  RemovalSequence(platform::Machine& machine, CProfileDatabase& database);
  // A utility still waited for is the caller's no longer: its handle goes.
  ~RemovalSequence() override;
  RemovalSequence(const RemovalSequence&) = delete;
  RemovalSequence& operator=(const RemovalSequence&) = delete;

  // The page's window (owner of every message box, its timer, what state 10
  // brings forward) and its parent, the main window, which the finish tells
  // that the removal is over.
  void Attach(platform::WindowHandle page, platform::WindowHandle parent);

  // Fills the file search folders, starts at state 0 with every row pending,
  // repaints and starts the timer (IDT_REMOVAL, every 200 ms).
  void StartRemoval();
  // One state's work per tick of IDT_REMOVAL; any other timer, or a tick
  // arriving while an earlier one is still running (inside a message box of
  // a step), does nothing.
  void OnRemovalTimer(uintptr_t timerId);
  // rowIndex 0 and nothing shown as progress, repainted: what the page does
  // when it is shown again.
  void ResetProgress();
  // Puts back the cursor found when the removal started, if any; the page
  // calls it as it goes.
  void RestoreCursor();
  // Stops waiting for the aliasing utility: its handle goes, the utility is
  // left running, and the next tick goes on with the printers. False when
  // the sequence was not waiting for it.
  bool GiveUpAliasTool();

  // --- IRemovalPage ---
  platform::WindowHandle Window() override { return page_; }
  // Repaints at once; then, while progress is shown, the next row becomes
  // current (never beyond kRemovalRowCount).
  void RepaintAndAdvance() override;
  int ShowMessage(uint32_t textId, uint32_t flags, const char* argument = nullptr) override;

  // --- what the page paints from, and what tests read ---
  int32_t State() const { return state_; }
  int32_t RowIndex() const { return rowIndex_; }
  bool ProgressShown() const { return progressShown_ != 0; }
  // The finish has posted its messages; no tick does anything any more.
  bool Finished() const { return finished_; }
  bool Busy() const { return busy_; }
  bool Waiting() const { return waiting_; }
  platform::ProcessHandle AliasToolProcess() const { return aliasTool_; }
  const FileSearchFolders& SearchFolders() const { return folders_; }
  const CPlatformInfo& Platform() const { return platform_; }

 private:
  // How a state's tick ends; kStates (removal_sequence.cpp) gives each
  // state's.
  enum class TickEnd {
    kRepaintAndNext,  // RepaintAndAdvance, then the next state
    kNext,            // the next state, without a repaint
    kStepDecides,     // the step repaints and sets the next state itself
  };
  struct StateRow {
    RemovalState state;
    void (RemovalSequence::*step)();  // null: the tick only moves on
    TickEnd end;
  };
  // One row per state, in state order.
  static const StateRow kStates[];

  void BuildPlan();
  void WaitForAliasTool();
  void ShowPrintersRow();
  void RemovePrinters();
  void RemoveDrivers();
  void RemoveMonitorsAndHooks();
  void RemovePrintProcessorsStep();
  void RemoveServicesStep();
  void StopSpooler();
  void ReadOemPathsStep();
  void RemoveShortcutsStep();
  void RemoveIniStep();
  void RemoveLoadRunStep();
  void RemoveFilesStep();
  void RemoveRegistryStep();
  void StartSpooler();
  void Finish();
  void ReleaseAliasTool();

  platform::Machine& machine_;
  CProfileDatabase& database_;
  CPlatformInfo platform_;
  CStringLoader strings_;
  FileSearchFolders folders_;
  platform::WindowHandle page_;
  platform::WindowHandle parent_;

  int32_t state_ = RS_BUILD_PLAN;
  int32_t rowIndex_ = 0;
  int32_t progressShown_ = 0;
  platform::ProcessHandle aliasTool_;
  FixedText aliasToolPath_;  // held to 255 characters: a 256-byte field
  platform::CursorHandle previousCursor_;
  platform::CursorHandle waitCursor_;
  bool cursorRemembered_ = false;
  // A tick is being handled: a nested message loop (a step's message box)
  // must not start the next state inside this one.
  bool busy_ = false;
  // State 1 waits for the aliasing utility.
  bool waiting_ = false;
  bool finished_ = false;
  // The spooler ran when state 8 stopped it: state 16 owes it a start.
  bool spoolerWasRunning_ = false;
};

}  // namespace prunex
