// Texts in the ANSI code page, which may be double-byte (code page 936).
#pragma once

#include "platform/types.h"

namespace prunex::platform {

class IAnsiText {
 public:
  virtual ~IAnsiText() = default;

  // Steps over one character, as CharNextA: a double-byte character whole,
  // never past the terminating NUL.
  virtual const char* CharNext(const char* text) = 0;
};

}  // namespace prunex::platform
