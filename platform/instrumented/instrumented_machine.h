// Any Machine with fault injection and a change log in front of it: one
// instrumented interface per platform interface, sharing one set of
// instruments, gathered into a Machine of their own. The program is handed
// machine(); the test keeps instruments() and the wrapped machine.
//
// A new domain: its operations in operations.h, its Instrumented... class
// beside the others, a member here and its place in the Machine below.
#pragma once

#include "platform/instrumented/instrumented_dde.h"
#include "platform/instrumented/instrumented_device_tree.h"
#include "platform/instrumented/instrumented_files.h"
#include "platform/instrumented/instrumented_graphics.h"
#include "platform/instrumented/instrumented_list_views.h"
#include "platform/instrumented/instrumented_menus.h"
#include "platform/instrumented/instrumented_print_monitors.h"
#include "platform/instrumented/instrumented_printers.h"
#include "platform/instrumented/instrumented_process.h"
#include "platform/instrumented/instrumented_profile.h"
#include "platform/instrumented/instrumented_registry.h"
#include "platform/instrumented/instrumented_services.h"
#include "platform/instrumented/instrumented_setup_files.h"
#include "platform/instrumented/instrumented_shell.h"
#include "platform/instrumented/instrumented_spooler.h"
#include "platform/instrumented/instrumented_system_info.h"
#include "platform/instrumented/instrumented_ui.h"
#include "platform/machine.h"

namespace prunex::platform::instrumented {

class InstrumentedMachine {
 public:
  explicit InstrumentedMachine(Machine& inner)
      : system_(inner.system, instruments_),
        process_(inner.process, instruments_),
        resources_(inner.resources, instruments_),
        text_(inner.text, instruments_),
        libraries_(inner.libraries, instruments_),
        files_(inner.files, instruments_),
        registry_(inner.registry, instruments_),
        services_(inner.services, instruments_),
        shell_(inner.shell, instruments_),
        spooler_(inner.spooler, instruments_),
        printers_(inner.printers, instruments_),
        drivers_(inner.drivers, instruments_),
        devices_(inner.devices, instruments_),
        profile_(inner.profile, instruments_),
        ui_(inner.ui, instruments_),
        setup_(inner.setup, instruments_),
        monitors_(inner.monitors, instruments_),
        dde_(inner.dde, instruments_),
        menus_(inner.menus, instruments_),
        graphics_(inner.graphics, instruments_),
        listViews_(inner.listViews, instruments_, ui_),
        machine_{system_,   process_, resources_, text_,    libraries_, files_, registry_,
                 services_, shell_,   spooler_,   printers_, drivers_,   devices_, profile_, ui_,
                 setup_,    monitors_, dde_,       menus_,   graphics_, listViews_} {}
  InstrumentedMachine(const InstrumentedMachine&) = delete;
  InstrumentedMachine& operator=(const InstrumentedMachine&) = delete;

  Machine& machine() { return machine_; }
  Instruments& instruments() { return instruments_; }

 private:
  Instruments instruments_;
  InstrumentedSystemInfo system_;
  InstrumentedProcess process_;
  InstrumentedResources resources_;
  InstrumentedAnsiText text_;
  InstrumentedLibraries libraries_;
  InstrumentedFiles files_;
  InstrumentedRegistry registry_;
  InstrumentedServices services_;
  InstrumentedShell shell_;
  InstrumentedSpooler spooler_;
  InstrumentedPrinters printers_;
  InstrumentedPrinterDrivers drivers_;
  InstrumentedDeviceTree devices_;
  InstrumentedProfile profile_;
  InstrumentedUi ui_;
  InstrumentedSetupFiles setup_;
  InstrumentedPrintMonitors monitors_;
  InstrumentedDdeClient dde_;
  InstrumentedMenus menus_;
  InstrumentedGraphics graphics_;
  InstrumentedListViews listViews_;
  Machine machine_;
};

}  // namespace prunex::platform::instrumented
