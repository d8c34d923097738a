// The program's entry: the two run modes.
#pragma once

#include "platform/machine.h"

namespace prunex {

// The class of the main window; a second start looks for it.
inline constexpr const char* kMainWindowClass = "VTRUninstallWindowClass__";

// Chooses the run mode from the argument text and returns the exit code:
// 0 after the spooler restart mode or when another instance runs, 1 after
// every regular end of the wizard, -1 when its window cannot be created.
int WinMain(platform::Machine& machine, platform::ModuleHandle instance, const char* argumentText);

// The spooler restart mode on its own: restarts "Spooler" (NT 5 and later)
// and removes the one-time start value "Corvane". Returns 0.
int RestartSpoolerMode(platform::Machine& machine);

// WinMain with the argument text taken from the process command line.
int RunProgram(platform::Machine& machine);

}  // namespace prunex
