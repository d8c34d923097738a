// Shell folders.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

class IShell {
 public:
  virtual ~IShell() = default;

  // Looks the folder up by its CSIDL (through the shell's item list and its
  // task allocator) and returns the path as the shell gives it.
  virtual WinError GetSpecialFolderPath(int csidl, std::string* path) = 0;
};

}  // namespace prunex::platform
