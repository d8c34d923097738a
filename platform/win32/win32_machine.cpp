#include "platform/win32/win32_api.h"

#include "platform/win32/win32_machine.h"

#include "platform/win32/win32_dde.h"
#include "platform/win32/win32_device_tree.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_graphics.h"
#include "platform/win32/win32_list_views.h"
#include "platform/win32/win32_menus.h"
#include "platform/win32/win32_print_monitors.h"
#include "platform/win32/win32_printers.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_profile.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_services.h"
#include "platform/win32/win32_setup_files.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_spooler.h"
#include "platform/win32/win32_system_info.h"
#include "platform/win32/win32_ui.h"

namespace prunex::platform::win32 {

struct Win32Machine::Adapters {
  explicit Adapters(void* instance)
      : process(instance),
        machine{system, process, process, process, process, files, registry, services, shell, spooler, printers, printers, devices, profile, ui,
                setup, monitors, dde, menus, graphics, listViews} {}

  Win32SystemInfo system;
  Win32Process process;
  Win32Files files;
  Win32Registry registry;
  Win32Services services;
  Win32Shell shell;
  Win32Spooler spooler;
  Win32Printers printers;
  Win32DeviceTree devices;
  Win32Profile profile;
  Win32Ui ui;
  Win32SetupFiles setup;
  Win32PrintMonitors monitors;
  Win32DdeClient dde;
  Win32Menus menus;
  Win32Graphics graphics;
  Win32ListViews listViews;
  Machine machine;
};

Win32Machine::Win32Machine(void* instance) : adapters_(std::make_unique<Adapters>(instance)) {}

Win32Machine::~Win32Machine() = default;

Machine& Win32Machine::machine() { return adapters_->machine; }

}  // namespace prunex::platform::win32
