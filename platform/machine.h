// The one door to the operating system: every interface of the platform
// layer, gathered so that the logic receives a single argument.
#pragma once

#include "platform/ansi_text.h"
#include "platform/dde.h"
#include "platform/device_tree.h"
#include "platform/files.h"
#include "platform/graphics.h"
#include "platform/libraries.h"
#include "platform/list_views.h"
#include "platform/menus.h"
#include "platform/print_monitors.h"
#include "platform/printer_drivers.h"
#include "platform/printers.h"
#include "platform/process.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/resources.h"
#include "platform/services.h"
#include "platform/setup_files.h"
#include "platform/shell.h"
#include "platform/spooler.h"
#include "platform/system_info.h"
#include "platform/ui.h"

namespace prunex::platform {

struct Machine {
  ISystemInfo& system;
  IProcess& process;
  IResources& resources;
  IAnsiText& text;
  ILibraries& libraries;
  IFileSystem& files;
  IRegistry& registry;
  IServiceManager& services;
  IShell& shell;
  ISpooler& spooler;
  IPrinters& printers;
  IPrinterDrivers& drivers;
  IDeviceTree& devices;
  IProfile& profile;
  IUserInterface& ui;
  ISetupFiles& setup;
  IPrintMonitors& monitors;
  IDdeClient& dde;
  IMenus& menus;
  IGraphics& graphics;
  IListViews& listViews;
};

}  // namespace prunex::platform
