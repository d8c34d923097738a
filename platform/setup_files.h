// INF files of the system's INF folder, and the setup library's uninstall
// of an OEM INF file, which is looked up at run time.
#pragma once

#include "platform/libraries.h"

namespace prunex::platform {

// INF styles as the setup API numbers them.
enum : uint32_t {
  kInfStyleOldNt = 0x1,
  kInfStyleWin4 = 0x2,
};

enum : uint32_t { kSuoiForceDelete = 0x1 };

class ISetupFiles {
 public:
  virtual ~ISetupFiles() = default;

  // LoadLibraryA("setupapi.dll") and its FreeLibrary: the library held for
  // the length of a piece of INF work. kErrModNotFound when it is missing.
  virtual WinError LoadSetupLibrary(LibraryHandle* library) = 0;
  virtual WinError FreeSetupLibrary(LibraryHandle library) = 0;

  // SetupGetInfFileListA with no folder (the system's INF folder): the file
  // names, without folder, of the INF files of the given styles, as a
  // multi-string. Sizes count characters with the list's closing NUL. A
  // `bufferSize` of 0 asks for the size only: success, `needed` set, `list`
  // untouched. A buffer too small gives kErrInsufficientBuffer and `needed`.
  virtual WinError GetInfFileList(uint32_t styles, uint32_t bufferSize, std::string* list, uint32_t* needed) = 0;

  // Loads "setupapi.dll", looks up "SetupUninstallOEMInfA", calls it with
  // the file name (no folder), the flags and no reserved argument, and frees
  // the library. kErrModNotFound or kErrProcNotFound when the library or the
  // function is missing; otherwise the call's own result.
  virtual WinError CallSetupUninstallOemInf(const std::string& infFileName, uint32_t flags) = 0;
};

}  // namespace prunex::platform
