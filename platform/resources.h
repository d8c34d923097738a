// Resources: the program's string table and the version resource of a file.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

class IResources {
 public:
  virtual ~IResources() = default;

  // The string table entry `id` in the ANSI code page, cut to size - 1
  // bytes; returns the length (0 for a missing entry), as LoadStringA.
  virtual int LoadString(ModuleHandle module, uint32_t id, char* buffer, int size) = 0;

  // The four 16-bit parts of the file version in the version resource of
  // the file at `path`, most significant first.
  virtual WinError GetFileVersion(const std::string& path, uint16_t parts[4]) = 0;
};

}  // namespace prunex::platform
