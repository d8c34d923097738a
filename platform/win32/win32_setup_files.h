// INF file lists and the OEM INF uninstall through the setup API.
#pragma once

#include "platform/setup_files.h"

namespace prunex::platform::win32 {

class Win32SetupFiles : public ISetupFiles {
 public:
  WinError LoadSetupLibrary(LibraryHandle* library) override;
  WinError FreeSetupLibrary(LibraryHandle library) override;
  WinError GetInfFileList(uint32_t styles, uint32_t bufferSize, std::string* list, uint32_t* needed) override;
  WinError CallSetupUninstallOemInf(const std::string& infFileName, uint32_t flags) override;
};

}  // namespace prunex::platform::win32
