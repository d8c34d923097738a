// One installed printer as the inventory records it, and the flags the
// selection and the removal steps change on it.
#pragma once

#include <cstdint>

#include "common/fixed_text.h"

namespace prunex {

struct InstalledPrinterInfo {
  FixedText printerName;
  FixedText driverName;
  FixedText aliasName;   // "DisgPrinter" printer data; empty when none
  FixedText serverName;  // empty for a local printer
  int32_t isVelaprint = 0;
  int32_t isDefault = 0;
  int32_t keepInstalled = 0;
  int32_t isForeign = 0;
  int32_t isRemoved = 0;
  int32_t isListed = 1;
};

}  // namespace prunex
