// The real machine: one adapter per platform interface, gathered as the
// Machine the program's logic runs on. The adapters stay behind this header,
// so whoever builds the real machine needs no Windows header of its own.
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
