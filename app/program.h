// The program's entry: the two run modes.
#pragma once

#include "platform/code_pages.h"
#include "platform/machine.h"

namespace prunex {

// The class of the main window; a second start looks for it.
inline constexpr const char* kMainWindowClass = "VTRUninstallWindowClass__";
// The name a run holds while it runs, the wizard and the unattended run
// alike, so that no two removals run at once. Machine-wide: a run as the
// system account in session 0 and one in a user's session see each other.
inline constexpr char kRemovalInstanceName[] = "Global\\PrunexRemoval";
// The wizard's exit code when the instance name cannot be claimed for any
// reason but another run holding it: nothing is shown and nothing changed.
inline constexpr int kWizardCouldNotClaim = 1603;

// Chooses the run mode from the argument text and returns the exit code.
// The bare word "RestartSpooler" (any case) is the spooler restart mode.
// Otherwise the wizard: a running main window (kMainWindowClass) is brought
// forward and the program ends with 0, as it does when another run holds
// kRemovalInstanceName (IProcess::ClaimInstanceName, a named mutex on
// Windows held until the process ends); then the class is registered as a
// copy of the dialog class and CMainDlg runs as the modal dialog
// "IDD_MAIN_NOBMP". An `int` thrown anywhere in that path ends the program
// with that exit code. With /LOG or /REPORT the wizard runs on an
// InstrumentedMachine whose user interface is the caller's behind a
// recording QuietUi (askUser), so the instruments' dialog trampolines do not
// stack on a machine already instrumented. The exit codes:
// 0 after the spooler restart mode or when another instance runs (a
// wizard's window, brought forward, or another run holding
// kRemovalInstanceName), 1 after every regular end of the wizard, -1 when
// its window cannot be created, kWizardCouldNotClaim when the instance name
// cannot be claimed.
// With /QUIET the unattended run (app/quiet_run.h) and its own exit codes.
// With /LOG:FILE or /REPORT:FILE the wizard also writes its log or report
// (app/run_record.h) when it ends; `codePages`, when given, turn the
// report's texts into UTF-8. Both files are resolved and checked first, in
// either mode: the wizard does not start, and says why in a message box,
// when one cannot be written (kOutputUnusable) or both name one file
// (kQuietBadOption); a write that fails when it ends turns 0 or 1 into
// kOutputIncomplete (app/quiet_run.h). However a wizard or unattended run ends, a
// spooler it stopped is running again before WinMain returns or an
// exception leaves it (printing/spooler_control.h).
int WinMain(platform::Machine& machine, platform::ModuleHandle instance, const char* argumentText,
            platform::ICodePages* codePages = nullptr);

// The spooler restart mode on its own: on NT 5 and later "Spooler" is
// stopped, awaited until its status says stopped (at most 30 s) and started
// again, a failed start shown as "Error starting Spooler Service."; then the
// one-time start value "Corvane" of HKLM's RunOnce key is deleted. Returns 0.
int RestartSpoolerMode(platform::Machine& machine);

// WinMain with the argument text taken from the process command line.
int RunProgram(platform::Machine& machine, platform::ICodePages* codePages = nullptr);

}  // namespace prunex
