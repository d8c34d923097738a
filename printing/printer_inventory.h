// The installed printers as the rest of the program sees them: one record a
// printer, classified (the maker's driver, an alias, the default, a
// connection, offered for removal or not), and the printer-settings changes
// the print-processor step needs.
#pragma once

#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "foundation/cmd_line_options.h"
#include "foundation/platform_info.h"
#include "foundation/string_loader.h"
#include "platform/machine.h"
#include "script/installed_printer_info.h"

namespace prunex {

// What the loading dialog lends the inventory.
struct InventoryContext {
  platform::Machine& machine;
  platform::WindowHandle dialog;  // owner of the message box; ended when the spooler is gone
  CStringLoader& strings;
  const CPlatformInfo& platform;
  const CCmdLineOptions& options;
};

// The failure record the inventory raises and catches inside itself.
struct QuickExceptionInfo {
  uint32_t lastError = 0;
  const char* functionName = "";
  const char* description = "";
  const char* label1 = "";
  uint64_t value1 = 0;
  const char* label2 = nullptr;  // absent for the allocation failure
  uint32_t value2 = 0;
};

// Appends a record for every printer that can be opened and returns how
// many could be opened; 0 when the spooler listed none, could not be reached
// (the user is told and the loading dialog ends with 0), a failure record
// ended the enumeration, or the list is incomplete: a printer could not be
// opened, its printer data could not be read (an error other than "not
// there") or it gave no settings size. Records appended before stay; the
// loading lists again from empty lists once. A printer whose name, driver
// name, recorded server name or alias does not fit a record goes to
// `leftOut` instead, with a debugger line, and still counts.
uint32_t BuildListOfInstalledPrinters(InventoryContext& context, std::list<InstalledPrinterInfo>& printers,
                                      std::vector<PrinterLeftOut>& leftOut);

// The diagnostic text of a failure record, as written for a debugger.
std::string DescribeInventoryFailure(const QuickExceptionInfo& failure);

// Moves every local printer that uses `printProcessor` to "WinPrint" with
// datatype "RAW"; the server and environment are accepted and not used.
// True when no printer failed to move.
bool MovePrintersToWinPrint(platform::Machine& machine, const char* server, const char* environment,
                            const char* printProcessor);
// The local printers with their settings, or none when they cannot be
// listed.
std::vector<platform::PrinterInfo2> ListLocalPrinters(platform::Machine& machine);
// MovePrintersToWinPrint over a listing the caller keeps, which is updated
// with each move: a step that moves the printers of many print processors
// lists them once rather than once per processor.
bool MoveListedPrintersToWinPrint(platform::Machine& machine, std::vector<platform::PrinterInfo2>& local,
                                  const char* printProcessor);
// Replace one field of a printer's settings; true when the spooler accepted
// the changed settings.
bool SetPrinterPrintProcessor(platform::Machine& machine, const char* printer, const char* printProcessor);
bool SetPrinterDatatype(platform::Machine& machine, const char* printer, const char* datatype);

}  // namespace prunex
