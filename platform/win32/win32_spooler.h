// The print spooler's folders.
#pragma once

#include "platform/spooler.h"

namespace prunex::platform::win32 {

// Implements ISpooler. Both queries take an optional environment, where null names none, and
// return the folder text in path.
class Win32Spooler : public ISpooler {
 public:
  WinError GetPrinterDriverDirectory(const std::string* environment, std::string* path) override;
  WinError GetPrintProcessorDirectory(const std::string* environment, std::string* path) override;
};

}  // namespace prunex::platform::win32
