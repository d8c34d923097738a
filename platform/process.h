// The running process: its module, command line, resources and the libraries
// it looks up at run time.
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
  virtual std::string GetCommandLine() = 0;

  // Loads "mscms.dll", looks up "GetColorDirectoryA", calls it with no
  // machine name and releases the library. kErrModNotFound or
  // kErrProcNotFound when the library or function is missing; otherwise the
  // call's own result.
  virtual WinError CallGetColorDirectory(uint32_t size, std::string* folder) = 0;

  // The string table entry `id` in the ANSI code page, cut to size - 1
  // bytes; returns the length (0 for a missing entry), as LoadStringA.
  virtual int LoadString(ModuleHandle module, uint32_t id, char* buffer, int size) = 0;

  // Steps over one character of a text in the ANSI code page, as CharNextA:
  // a double-byte character whole, never past the terminating NUL.
  virtual const char* CharNext(const char* text) = 0;

  // The four 16-bit parts of the file version in the version resource of
  // the file at `path`, most significant first.
  virtual WinError GetFileVersion(const std::string& path, uint16_t parts[4]) = 0;
};

}  // namespace prunex::platform
