// A whole simulated Windows machine: every interface of the platform layer
// over in-memory state. Faults and the log of changes are not in here: the
// instrumented wrapper (platform/instrumented) adds them in front of this
// machine or of the real one.
//
// Out of the box it looks like a 64-bit NT 6.1 machine with an administrator
// logged on, the "Spooler" service running, the usual folders and the
// program at "C:\Program Files\Prunex\prunex.exe".
#pragma once

#include "platform/machine.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_dde.h"
#include "platform/sim/sim_device_tree.h"
#include "platform/sim/sim_files.h"
#include "platform/sim/sim_graphics.h"
#include "platform/sim/sim_list_views.h"
#include "platform/sim/sim_menus.h"
#include "platform/sim/sim_print_monitors.h"
#include "platform/sim/sim_printers.h"
#include "platform/sim/sim_process.h"
#include "platform/sim/sim_profile.h"
#include "platform/sim/sim_registry.h"
#include "platform/sim/sim_services.h"
#include "platform/sim/sim_setup_files.h"
#include "platform/sim/sim_shell_spooler.h"
#include "platform/sim/sim_system_info.h"
#include "platform/sim/sim_ui.h"

namespace prunex::platform::sim {

class SimMachine {
 public:
  SimMachine();
  SimMachine(const SimMachine&) = delete;
  SimMachine& operator=(const SimMachine&) = delete;

  Machine& machine() { return machine_; }
  // Lets simulated time pass: due timers and posted messages reach their
  // windows in order, as a message loop would deliver them.
  void AdvanceTime(uint64_t milliseconds) { ui.AdvanceTime(milliseconds); }

  // A restart of the machine as far as files go: held files are free, the
  // delayed moves are carried out, and on the 9x line the [rename] list of
  // WININIT.INI in the Windows folder is too ("NUL=path" deletes, "new=old"
  // renames), after which the file becomes WININIT.BAK.
  void Restart();

  // Every domain's dump: what a test compares before and after a piece of
  // work. INI profiles keep their state in their files, so they show there.
  std::string Dump() const;

  SimClock clock;
  SimSystemInfo system;
  SimFiles files;
  SimProcess process;
  SimRegistry registry;
  SimServices services;
  SimShell shell;
  SimSpooler spooler;
  SimPrinters printers;
  SimPrintMonitors monitors;
  SimDeviceTree devices;
  SimProfile profile;
  SimUi ui;
  SimSetupFiles setup;
  SimDde dde;
  SimMenus menus;
  SimGraphics graphics;
  SimListViews listViews;

 private:
  Machine machine_;
};

}  // namespace prunex::platform::sim
