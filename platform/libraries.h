// Libraries looked up at run time and the functions they export.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

class ILibraries {
 public:
  virtual ~ILibraries() = default;

  // Loads "mscms.dll", looks up "GetColorDirectoryA", calls it with no
  // machine name and releases the library. kErrModNotFound or
  // kErrProcNotFound when the library or function is missing; otherwise the
  // call's own result.
  virtual WinError CallGetColorDirectory(uint32_t size, std::string* folder) = 0;
};

}  // namespace prunex::platform
