// The running process: its own module and its command line.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

class IProcess {
 public:
  virtual ~IProcess() = default;

  // The instance handle of the program's own module.
  virtual ModuleHandle GetModuleHandle() = 0;
  // Full path of the module; kErrInsufficientBuffer when it does not fit
  // into `size` bytes with its NUL.
  virtual WinError GetModuleFileName(ModuleHandle module, uint32_t size, std::string* path) = 0;
  // The command line as GetCommandLineA gives it; null when it cannot be had.
  virtual const char* GetCommandLine() = 0;
};

}  // namespace prunex::platform
