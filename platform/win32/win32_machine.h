// The real machine: one adapter per platform interface, gathered as the
// Machine the program's logic runs on. The adapters stay behind this header,
// so whoever builds the real machine needs no Windows header of its own.
// The adapters are thin: one Windows call per method, its error code mapped,
// no decisions; constants keep their Windows values. Besides this folder,
// only Windows-only test code (tests/wine, the Win32 side of tests/platform)
// and the stager include <windows.h>.
#pragma once

#include <memory>

#include "platform/machine.h"

namespace prunex::platform::win32 {

class Win32Machine {
 public:
  // `instance` is the program's module handle (null: the executable's own
  // module).
  explicit Win32Machine(void* instance = nullptr);
  ~Win32Machine();
  Win32Machine(const Win32Machine&) = delete;
  Win32Machine& operator=(const Win32Machine&) = delete;

  Machine& machine();

 private:
  struct Adapters;
  std::unique_ptr<Adapters> adapters_;
};

}  // namespace prunex::platform::win32
