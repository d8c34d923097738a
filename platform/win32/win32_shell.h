// Shell folders by CSIDL.
#pragma once

#include "platform/shell.h"

namespace prunex::platform::win32 {

class Win32Shell : public IShell {
 public:
  WinError GetSpecialFolderPath(int csidl, std::string* path) override;
};

}  // namespace prunex::platform::win32
