// The real machine: one adapter per platform interface, gathered as the
// Machine the program's logic runs on.
#pragma once

#include "platform/win32/win32_api.h"

#include "platform/machine.h"
#include "platform/win32/win32_files.h"
#include "platform/win32/win32_process.h"
#include "platform/win32/win32_profile.h"
#include "platform/win32/win32_registry.h"
#include "platform/win32/win32_services.h"
#include "platform/win32/win32_shell.h"
#include "platform/win32/win32_spooler.h"
#include "platform/win32/win32_system_info.h"
#include "platform/win32/win32_ui.h"

namespace prunex::platform::win32 {

class Win32Machine {
 public:
  // `instance` is the HINSTANCE that WinMain received (null: the
  // executable's own module).
  explicit Win32Machine(void* instance);
  Win32Machine(const Win32Machine&) = delete;
  Win32Machine& operator=(const Win32Machine&) = delete;

  Machine& machine() { return machine_; }

 private:
  Win32SystemInfo system_;
  Win32Process process_;
  Win32Files files_;
  Win32Registry registry_;
  Win32Services services_;
  Win32Shell shell_;
  Win32Spooler spooler_;
  Win32Profile profile_;
  Win32Ui ui_;
  Machine machine_;
};

}  // namespace prunex::platform::win32
