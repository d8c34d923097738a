/*
 * Builds the program's list of installed printers from the spooler, and changes one printer
 * setting at a time for the print-processor step. BuildListOfInstalledPrinters lists local
 * printers and connections, opens each, reads two printer-data markers and then the full settings,
 * and turns each printer into a record marked by ApplyOfferRules, or into a leftOut entry when a
 * text is too long. Failures inside the enumeration are thrown as QuickExceptionInfo and caught in
 * the same function, which writes DescribeInventoryFailure's text to the debugger and returns 0.
 * ChangePrinterSettings follows a fixed order: open with every right, query the size, read, edit,
 * SetPrinter, close. The WinPrint moves are built on it.
 */
#include "printing/printer_inventory.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "text/fixed_text.h"
#include "text/text.h"
#include "resources/string_ids.h"

namespace prunex {

using namespace platform;

namespace {

constexpr const char* kVendorDataName = "VantorDriver7K";
constexpr const char* kAliasDataName = "DisgPrinter";
constexpr uint32_t kDataBufferSize = 256;
constexpr uint32_t kDefaultPrinterSize = 256;
constexpr uint32_t kComputerNameSize = 16;
constexpr uint32_t kOptionBufferSize = 256;

uint32_t EnumerationLevel(PlatformFamily family) {
  switch (family) {
    case PF_WINNT: return 4;
    case PF_WIN9X: return 5;
    default: return 2;
  }
}

// The values of an option with their quotes removed. An option whose values
// do not fit the buffer finds no match; so does one given with no value at
// all, which names no driver: a bare "/MFG" must not offer every printer for
// removal.
std::vector<std::string> OptionValues(const CCmdLineOptions& options, const char* name) {
  char buffer[kOptionBufferSize] = {};
  uint32_t length = sizeof buffer;
  // A failed read or a zero length returns no values, so in ApplyOfferRules nothing matches and
  // the printer stays not offered.
  if (!options.GetOptionValues(name, buffer, &length) || length == 0) return {};
  std::vector<std::string> values;
  // The buffer holds NUL-terminated values and ends with an empty one. For example,
  // `"Vantor"\0PX\0\0` yields "Vantor" and "PX". Each value is copied with snprintf, which caps it
  // at 255 characters, before its quotes are trimmed.
  for (const char* p = buffer; *p != '\0' && p < buffer + sizeof buffer; p += std::strlen(p) + 1) {
    char value[kOptionBufferSize];
    std::snprintf(value, sizeof value, "%s", p);
    TrimChar(value, '"');
    values.emplace_back(value);
  }
  return values;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // An example of a match: the prefix "VAN" matches the driver "Vantor 7K", because case is
  // ignored.
  return prefix.size() <= text.size() && EqualsNoCase(text.substr(0, prefix.size()), prefix);
}

// Marks a printer that the command line does not offer for removal.
void ApplyOfferRules(const CCmdLineOptions& options, InstalledPrinterInfo& record) {
  // UNDISG comes first and offers only printers with an alias. Otherwise, MFG or PRN offers a
  // printer when any MFG prefix or any exact PRN name matches its driver. With none of these
  // options, every printer is offered.
  bool offered = true;
  if (options.HasOption("UNDISG")) {
    offered = !record.aliasName.empty();
  } else if (options.HasOption("MFG") || options.HasOption("PRN")) {
    offered = false;
    for (const std::string& prefix : OptionValues(options, "MFG")) {
      if (StartsWithNoCase(record.driverName.view(), prefix)) offered = true;
    }
    for (const std::string& driver : OptionValues(options, "PRN")) {
      if (EqualsNoCase(record.driverName.view(), driver)) offered = true;
    }
  }
  if (!offered) {
    // A printer that is not offered is kept installed and hidden from the list.
    record.keepInstalled = 1;
    record.isListed = 0;
  }
}

enum class DataRead { kAbsent, kRead, kTooLong };

// `unreadable` is set when the spooler failed to answer rather than said
// the value is not there.
DataRead ReadPrinterData(IPrinters& printers, PrinterHandle printer, const char* name, std::string* text,
                         bool* unreadable) {
  uint32_t type = 0;
  uint32_t needed = 0;
  std::string data;
  const WinError error = printers.GetPrinterData(printer, name, kDataBufferSize, &type, &data, &needed);
  // The value is larger than the 256-byte buffer. This counts as kTooLong, not as a failure, so
  // `unreadable` stays unset.
  if (error == kErrMoreData) return DataRead::kTooLong;
  if (error != kErrSuccess) {
    if (error != kErrFileNotFound) *unreadable = true;
    return DataRead::kAbsent;
  }
  *text = std::string(data.c_str());
  return DataRead::kRead;
}

// Which text of the printer a record cannot hold whole, or null when every
// one fits. The server name counts only where it would be recorded; an alias
// counts when its data is too large for the buffer it is read into, since
// what it names cannot be told.
const char* TextThatDoesNotFit(const PrinterInfo2& settings, bool serverRecorded, DataRead alias) {
  // The checks run in a fixed order, so a printer whose name and driver name are both too long is
  // reported for its "name".
  if (settings.printerName.size() > FixedText::kMaxLength) return "name";
  if (settings.driverName.size() > FixedText::kMaxLength) return "driver name";
  if (serverRecorded && settings.serverName.size() > FixedText::kMaxLength) return "server name";
  if (alias == DataRead::kTooLong) return "alias";
  return nullptr;
}

void LeaveOut(Machine& machine, const PrinterInfo2& settings, const char* what, bool isFamily,
              std::vector<PrinterLeftOut>& leftOut) {
  std::string line = "BuildListOfInstalledPrinters: printer left out, its ";
  line += what;
  line += " is too long for a record: ";
  line += settings.printerName;
  machine.system.OutputDebugString(line.c_str());
  // One name is noted once, however often the spooler lists it.
  for (const PrinterLeftOut& known : leftOut) {
    // The debugger line is still written each time the printer is seen; only the leftOut entry is
    // not repeated.
    if (known.printerName == settings.printerName) return;
  }
  leftOut.push_back({settings.printerName, settings.driverName, settings.serverName, what, isFamily});
}

std::string DefaultPrinterName(Machine& machine) {
  char device[kDefaultPrinterSize] = {};
  machine.profile.GetProfileString("windows", "device", "", device, sizeof device);
  // The device value has the form "name,driver,port", so cutting it at the first comma leaves the
  // printer's name.
  if (char* comma = std::strchr(device, ',')) *comma = '\0';
  return device;
}

}  // namespace

std::string DescribeInventoryFailure(const QuickExceptionInfo& f) {
  char text[1024];
  // value1 is cut to its low 32 bits before printing. A null label2 prints as empty text.
  std::snprintf(text, sizeof text, "%s \n%s%s \n%s%i \n%s%s \n%s: %i \n%s: %i",
                "CLoadingDlg::BuildListOfInstalledPrinters failed", "Function: ", f.functionName,
                "Last Error Code: ", static_cast<int>(f.lastError), "Desc: ", f.description, f.label1,
                static_cast<int>(static_cast<uint32_t>(f.value1)), f.label2 ? f.label2 : "",
                static_cast<int>(f.value2));
  return text;
}

uint32_t BuildListOfInstalledPrinters(InventoryContext& context, std::list<InstalledPrinterInfo>& printers,
                                      std::vector<PrinterLeftOut>& leftOut) {
  Machine& machine = context.machine;
  IPrinters& spooler = machine.printers;
  const PlatformFamily family = context.platform.GetPlatformFamily();
  const uint32_t flags = kPrinterEnumLocal | kPrinterEnumConnections;
  const uint32_t level = EnumerationLevel(family);
  uint32_t count = 0;
  // A printer the spooler listed but would not let be read is a printer the
  // run knows nothing of: the list is not complete.
  bool incomplete = false;

  std::vector<PrinterInfo2> entries;
  uint32_t needed = 0;
  // This first call passes a buffer size of 0 and only asks for the size. When needed is still 0,
  // the spooler either lists no printers or failed. RPC-server-unavailable is the one failure that
  // is shown to the user.
  const WinError sizeError = spooler.EnumPrinters(flags, level, 0, &entries, &needed);
  if (needed == 0) {
    if (sizeError == kErrRpcServerUnavailable) {
      const std::string text = context.strings.GetString(IDS_SPOOLER_NOT_RESPONDING);
      machine.ui.MessageBox(context.dialog, text.c_str(), context.strings.GetString(IDS_CAPTION), kMbIconError);
      machine.ui.EndDialog(context.dialog, 0);
    }
    return 0;
  }

  try {
    uint32_t returned = 0;
    const WinError e = spooler.EnumPrinters(flags, level, needed, &entries, &needed);
    // Only five fields are given, so label2 stays null.
    if (e == kErrNotEnoughMemory) throw QuickExceptionInfo{e, "_alloca", "FAILED to ALLOCA!!!", "Bytes needed", needed};
    if (e != kErrSuccess) {
      throw QuickExceptionInfo{e, "EnumPrinters", "failed to enum printers", "Bytes needed", needed,
                               "bytes returned", returned};
    }

    const std::string defaultPrinter = DefaultPrinterName(machine);
    std::string computerName;
    // The name stays empty on Win32s or when it cannot be read. In that case no non-empty server
    // name matches it.
    if (family != PF_WIN32S && machine.system.GetComputerName(kComputerNameSize, &computerName) != kErrSuccess) {
      computerName.clear();
    }

    // The level-2 buffer of one printer serves the next unless that needs more.
    uint32_t settingsBuffer = 0;
    for (const PrinterInfo2& entry : entries) {
      PrinterHandle printer;
      if (spooler.OpenPrinter(entry.printerName, kPrinterRead, &printer) != kErrSuccess) {
        incomplete = true;
        continue;
      }

      InstalledPrinterInfo record;
      std::string data;
      // A marker too large for the buffer counts as absent.
      record.isVelaprint = ReadPrinterData(spooler, printer, kVendorDataName, &data, &incomplete) == DataRead::kRead ||
                           family == PF_WIN32S;
      const DataRead alias = ReadPrinterData(spooler, printer, kAliasDataName, &data, &incomplete);
      if (alias == DataRead::kRead) record.aliasName.Assign(data);

      PrinterInfo2 settings;
      uint32_t size = 0;
      spooler.GetPrinter(printer, 0, &settings, &size);
      // settingsBuffer keeps the largest size seen so far. It is 0 only when every size query in
      // this run has returned 0.
      if (size > settingsBuffer) settingsBuffer = size;
      if (settingsBuffer == 0) {
        incomplete = true;
        ++count;
        spooler.ClosePrinter(printer);
        continue;
      }
      // A failed read closes the handle and then throws, which ends the whole enumeration with 0.
      if (const WinError error = spooler.GetPrinter(printer, settingsBuffer, &settings, &size); error != kErrSuccess) {
        spooler.ClosePrinter(printer);
        throw QuickExceptionInfo{error, "GetPrinter", "unable to GetPrinter level 2 data", "hPrinter", printer.value,
                                 "Buffer", settingsBuffer};
      }

      // The server name is recorded only for a connection to another machine: the name is
      // non-empty and is not this computer's name, with case ignored.
      const bool serverRecorded = family != PF_WIN32S && !settings.serverName.empty() &&
                                  !EqualsNoCase(settings.serverName, computerName);
      if (const char* what = TextThatDoesNotFit(settings, serverRecorded, alias)) {
        // The printer counts as part of the family when it has the maker's marker, or any alias
        // data, even data too long to read.
        LeaveOut(machine, settings, what, record.isVelaprint || alias != DataRead::kAbsent, leftOut);
        ++count;
        spooler.ClosePrinter(printer);
        continue;
      }

      // The printer is the default when the attribute is set or when its name equals the profile's
      // device name exactly.
      record.isDefault = (settings.attributes & kPrinterAttributeDefault) != 0 ||
                         (!defaultPrinter.empty() && settings.printerName == defaultPrinter);
      record.printerName.Assign(settings.printerName);
      record.driverName.Assign(settings.driverName);
      if (serverRecorded) record.serverName.Assign(settings.serverName);
      // A printer with neither the maker's marker nor an alias is another maker's.
      if (!record.isVelaprint && record.aliasName.empty()) record.isForeign = 1;
      ApplyOfferRules(context.options, record);

      printers.push_back(record);
      ++count;
      spooler.ClosePrinter(printer);
    }
  } catch (const QuickExceptionInfo& failure) {
    machine.system.OutputDebugString(DescribeInventoryFailure(failure).c_str());
    return 0;
  }
  // An incomplete list returns 0 even though `count` records were appended; those records stay in
  // `printers`.
  if (incomplete) {
    machine.system.OutputDebugString("BuildListOfInstalledPrinters: a printer could not be read; the list is incomplete");
    return 0;
  }
  return count;
}

namespace {

// Opens the printer for every right, reads its settings, lets `change` edit
// them and writes them back.
template <typename Change>
bool ChangePrinterSettings(Machine& machine, const char* name, Change change) {
  IPrinters& spooler = machine.printers;
  PrinterHandle printer;
  // A null name returns false without opening anything.
  if (name == nullptr || spooler.OpenPrinter(name, kPrinterAllAccess, &printer) != kErrSuccess) return false;
  bool done = false;
  PrinterInfo2 settings;
  uint32_t needed = 0;
  spooler.GetPrinter(printer, 0, &settings, &needed);
  // Any failed query leaves `done` false. The handle is closed on both paths.
  if (needed != 0 && spooler.GetPrinter(printer, needed, &settings, &needed) == kErrSuccess) {
    change(settings);
    done = spooler.SetPrinter(printer, settings) == kErrSuccess;
  }
  spooler.ClosePrinter(printer);
  return done;
}

}  // namespace

bool SetPrinterPrintProcessor(Machine& machine, const char* printer, const char* printProcessor) {
  // A null processor is written as an empty text.
  return ChangePrinterSettings(machine, printer, [&](PrinterInfo2& s) { s.printProcessor = printProcessor ? printProcessor : ""; });
}

bool SetPrinterDatatype(Machine& machine, const char* printer, const char* datatype) {
  return ChangePrinterSettings(machine, printer, [&](PrinterInfo2& s) { s.datatype = datatype ? datatype : ""; });
}

std::vector<PrinterInfo2> ListLocalPrinters(Machine& machine) {
  std::vector<PrinterInfo2> local;
  uint32_t needed = 0;
  machine.printers.EnumPrinters(kPrinterEnumLocal, 2, 0, &local, &needed);
  if (needed == 0 || machine.printers.EnumPrinters(kPrinterEnumLocal, 2, needed, &local, &needed) != kErrSuccess) {
    return {};
  }
  return local;
}

bool MoveListedPrintersToWinPrint(Machine& machine, std::vector<PrinterInfo2>& local, const char* printProcessor) {
  bool allMoved = true;
  for (PrinterInfo2& p : local) {
    // A null processor matches only printers whose processor is empty.
    if (!EqualsNoCase(p.printProcessor, printProcessor ? printProcessor : "")) continue;
    if (SetPrinterPrintProcessor(machine, p.printerName.c_str(), "WinPrint")) {
      // The datatype result is ignored. Only a failed processor change clears allMoved.
      SetPrinterDatatype(machine, p.printerName.c_str(), "RAW");
      // The listing is updated, so a later call with the same listing for this processor no longer
      // matches the printer.
      p.printProcessor = "WinPrint";
      p.datatype = "RAW";
    } else {
      allMoved = false;
    }
  }
  return allMoved;
}

// The server and environment arguments are ignored.
bool MovePrintersToWinPrint(Machine& machine, const char*, const char*, const char* printProcessor) {
  std::vector<PrinterInfo2> local = ListLocalPrinters(machine);
  return MoveListedPrintersToWinPrint(machine, local, printProcessor);
}

}  // namespace prunex
