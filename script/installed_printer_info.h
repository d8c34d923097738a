// One installed printer as the inventory records it, and the flags the
// selection and the removal steps change on it.
#pragma once

#include <cstdint>
#include <string>

#include "text/fixed_text.h"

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

// A printer whose name, driver name, server name or alias is longer than a
// record holds. It gets no record: a cut text would name another printer or
// driver (a printer named by the cut name's prefix would be deleted in its
// place). It stays, and counts as a printer of the family that stays when it
// carries the maker's marker or an alias. Texts are whole, as the spooler
// gave them.
struct PrinterLeftOut {
  std::string printerName;
  std::string driverName;
  std::string serverName;  // empty for a local printer
  std::string what;        // the text that does not fit: "name", "driver name" ...
  bool isFamily = false;
};

}  // namespace prunex
