// The unattended run (/QUIET): the loading and the removal of the wizard,
// with no window shown and no question asked, for deployment tools.
//
// Choices a person would make are taken by fixed defaults: the scanner
// driver stays unless /SCANNER is given; no restart unless /RESTART is
// given, and then a needed restart is started on every platform family;
// every message box is written to the log (/LOG:FILE) and answered at once
// (Yes/No with No, any other with OK, see QuietUi). The printers are chosen
// by /PRN:, /MFG: and /UNDISG as in the wizard; with none of them every
// printer offered is removed. The aliasing utility is waited for at most
// /ALIASWAIT:SECONDS (default 120; 0 does not wait), then the removal goes
// on and the log says so.
//
// The run is the wizard's own loading sequence and removal sequence
// (RemovalRunOptions), driven tick by tick on the machine's clock.
//
// In order: the options are read (ReadQuietOptions, 87 before anything
// changes), the recorder's check is answered (87 or 1622), a main window of
// the wizard or another run holding the instance name gives 1618, and a
// claim that fails otherwise 1603. The machine it runs on is the caller's
// behind an InstrumentedMachine (whose change log the log and the report
// are read from), with a QuietUi in front and libraries that log each hook
// export's start before the call and its return after it (a hook runs in
// this process and cannot be cut off). A loading that does not end with
// IDOK gives 1603 (no administrator, a spooler that does not start), and so
// do the printer inventory's end of a dialog that is not there (the spooler
// not answering), a loading that found no script, and a removal that did
// not finish within its ticks. The component question keeps the
// scanner driver unless /SCANNER; every printer the inventory offers under
// the options goes. The aliasing utility is given up after
// RemovalRunOptions::aliasWaitLimitMs (RemovalSequence::GiveUpAliasTool).
// A spooler not running again at the end is logged ("not running at the
// end") and needs the restart. A needed restart gives 3010 or, with
// /RESTART, is started on every family (ExitWindowsEx on the 9x kinds,
// RebootWithPrivilege otherwise): 1641 when accepted. With /SCANNER the
// restart first waits for the scanner's uninstaller (StartScannerUninstall
// hands its process over), asked once a second for at most kScannerWaitMs:
// still running, or not answering, means 3010 and no restart.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "app/run_record.h"
#include "foundation/cmd_line_options.h"
#include "platform/machine.h"

namespace prunex {

// Exit codes of the unattended run, as installers report them.
inline constexpr int kQuietDone = 0;
inline constexpr int kQuietRestartNeeded = 3010;
inline constexpr int kQuietRestartStarted = 1641;
// A wizard's window is there, or another run holds kRemovalInstanceName.
inline constexpr int kQuietAlreadyRunning = 1618;
// No administrator, no script, the spooler not answering or not starting,
// the instance name not claimed for another reason (the log says which).
inline constexpr int kQuietCouldNotRun = 1603;
// A malformed command line, also /LOG and /REPORT naming one file in any
// spelling; nothing was changed.
inline constexpr int kQuietBadOption = 87;
// The log or the report cannot be written (a folder, a missing folder or
// drive, a read-only file, a device, a name no file can have, a full disk
// at the log's first line): the run refused before it changed anything.
// The wizard ends so too. (ERROR_INSTALL_LOG_FAILURE)
inline constexpr int kOutputUnusable = 1622;
// The run went on, but a line of the log or the report could not be written
// later: in place of 0, 3010 and the wizard's 1. A failure keeps its own
// code, and so does 1641, as the restart is under way. What went and what
// a restart must finish is in whichever of the two was written, and on the
// error stream. (ERROR_WRITE_FAULT)
inline constexpr int kOutputIncomplete = 29;

// The exit code once the log and the report are written: kOutputIncomplete
// in place of a success when `writeFailed`.
int ExitCodeAfterOutput(int exitCode, bool writeFailed);

// With /SCANNER /RESTART the restart waits this long at most for the
// scanner's uninstaller to end; still running, the restart is not started.
inline constexpr uint32_t kScannerWaitMs = 10 * 60 * 1000;

inline constexpr uint32_t kDefaultAliasWaitSeconds = 120;
// One day: a longer wait is taken for a typing error.
inline constexpr uint32_t kMaxAliasWaitSeconds = 86400;

struct QuietOptions {
  bool scanner = false;  // /SCANNER: the scanner's uninstaller runs too
  bool restart = false;  // /RESTART: a needed restart is started
  uint32_t aliasWaitSeconds = kDefaultAliasWaitSeconds;
};

// The options of an unattended run. False, with the reason, for a word of
// the command line that is no option (PRN:X without its slash, say), an
// option the run does not know, a name or value too long to be kept, a
// value where none belongs, /PRN: or /MFG: without values or with an empty
// one, a missing or repeated value of /ALIASWAIT:, /LOG: or /REPORT:, or a
// wait that is not a whole number up to kMaxAliasWaitSeconds. (A log and a
// report in one file are the recorder's to find, as only the file system
// can tell all spellings of one file.)
bool ReadQuietOptions(const CCmdLineOptions& options, QuietOptions* quiet, std::string* error);

// An option a run mode knows, and how many values it takes: 0 none, 1
// exactly one and the option once, 2 one or more, none of them empty (an
// empty driver name or prefix would match too much or nothing).
struct KnownOption {
  const char* name;
  int values;
};
// False, with why in `error`, for a stray word, an option not in `known` or
// one whose values break its rule.
bool CheckKnownOptions(const CCmdLineOptions& options, std::span<const KnownOption> known, std::string* error);
// The first value of option `name`, or empty.
std::string OptionValue(const CCmdLineOptions& options, const char* name);

// How an unattended run (a removal or a restore) ends: the write failures
// told in the report and on the error stream, the report written, the log's
// end line; returns the exit code, 29 in place of a success when a write
// failed.
int EndRecordedRun(RunRecorder& recorder, RunReport& report, int exitCode);

// The whole unattended run on `argumentText` (the command line after the
// program's name), `recorder` having been started (RunRecorder::Start) with
// `check` as its answer; returns one of the exit codes above. A refusal and
// a write of the log or report that failed are also told on the error
// stream.
int RunQuiet(platform::Machine& machine, platform::ModuleHandle instance, const std::string& argumentText,
             RunRecorder& recorder, OutputCheck check);

}  // namespace prunex
