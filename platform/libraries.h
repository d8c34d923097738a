// Libraries looked up at run time and the functions they export.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

using LibraryHandle = Handle<struct LibraryTag>;
using ProcAddress = Handle<struct ProcTag>;

class ILibraries {
 public:
  virtual ~ILibraries() = default;

  // Loads "mscms.dll", looks up "GetColorDirectoryA", calls it with no
  // machine name and releases the library. kErrModNotFound or
  // kErrProcNotFound when the library or function is missing; otherwise the
  // call's own result.
  virtual WinError CallGetColorDirectory(uint32_t size, std::string* folder) = 0;

  // LoadLibraryA of a library file: kErrModNotFound when there is no such
  // file. The library stays loaded until FreeLibrary.
  virtual WinError LoadLibrary(const std::string& path, LibraryHandle* library) = 0;
  // GetProcAddress by name: kErrProcNotFound when the library does not
  // export it.
  virtual WinError GetProcAddress(LibraryHandle library, const std::string& name, ProcAddress* proc) = 0;
  // Calls an export with the four arguments of a library entry point run as
  // a command: a window, a module instance, a command-line text and a show
  // state. What the export returns is not kept; the text it receives is a
  // writable copy of at least 260 bytes.
  virtual void CallCommandExport(ProcAddress proc, WindowHandle window, ModuleHandle instance,
                                 const std::string& commandLine, int show) = 0;
  virtual WinError FreeLibrary(LibraryHandle library) = 0;
};

}  // namespace prunex::platform
