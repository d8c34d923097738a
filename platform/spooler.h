// The print spooler.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

class ISpooler {
 public:
  virtual ~ISpooler() = default;

  // `environment` null means the running one; an unknown environment gives
  // kErrInvalidEnvironment.
  virtual WinError GetPrinterDriverDirectory(const std::string* environment, std::string* path) = 0;
  virtual WinError GetPrintProcessorDirectory(const std::string* environment, std::string* path) = 0;
};

}  // namespace prunex::platform
