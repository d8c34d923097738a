// The print spooler's printers: enumeration, settings, printer data, jobs
// and printer connections.
//
// Calls that fill a spooler buffer keep the spooler's two-call protocol:
// the caller offers `bufferSize` bytes; when the answer needs more, the call
// gives kErrInsufficientBuffer (printer data: kErrMoreData) and the byte
// count in `needed`, which the simulated machine computes from the layout the
// 64-bit spooler uses. A caller asks with 0 bytes first, then with `needed`;
// a buffer of that size that cannot be had gives kErrNotEnoughMemory.
#pragma once

#include <vector>

#include "platform/types.h"

namespace prunex::platform {

using PrinterHandle = Handle<struct PrinterTag>;

enum : uint32_t {
  kPrinterEnumLocal = 0x2,
  kPrinterEnumConnections = 0x4,
};

// Access rights of an open printer; the default access is an open without
// printer defaults.
enum : uint32_t {
  kPrinterDefaultAccess = 0,
  kPrinterAccessUse = 0x8,
  kPrinterAccessAdminister = 0x4,
  kPrinterRead = 0x20008,
  kPrinterAllAccess = 0xF000C,
};

enum : uint32_t {
  kPrinterAttributeDefault = 0x4,
  kPrinterAttributeNetwork = 0x10,
  kPrinterAttributeLocal = 0x40,
};

enum : uint32_t {
  kJobControlCancel = 3,
  kJobControlDelete = 5,
};

// The settings of a printer (level 2, without device mode and security
// descriptor). Enumerations at other levels fill only that level's fields:
// level 1 `printerName` (its name) and `comment`; level 4 `printerName`,
// `serverName` and `attributes`; level 5 `printerName`, `portName` and
// `attributes`.
struct PrinterInfo2 {
  std::string serverName;  // empty for a local printer
  std::string printerName;
  std::string shareName;
  std::string portName;
  std::string driverName;
  std::string comment;
  std::string location;
  std::string sepFile;
  std::string printProcessor;
  std::string datatype;
  std::string parameters;
  uint32_t attributes = 0;
  uint32_t priority = 1;
  uint32_t defaultPriority = 0;
  uint32_t startTime = 0;
  uint32_t untilTime = 0;
  uint32_t status = 0;
  uint32_t jobs = 0;
  uint32_t averagePpm = 0;
  friend bool operator==(const PrinterInfo2&, const PrinterInfo2&) = default;
};

// A print job as level 1 describes it.
struct JobInfo1 {
  uint32_t jobId = 0;
  std::string printerName;
  std::string machineName;
  std::string userName;
  std::string document;
  std::string datatype;
  uint32_t status = 0;
  friend bool operator==(const JobInfo1&, const JobInfo1&) = default;
};

// Byte counts of the spooler's records on 64-bit Windows; a string adds its
// length and a NUL.
namespace spooler_layout {
inline constexpr uint32_t kPrinterInfo1 = 32;
inline constexpr uint32_t kPrinterInfo2 = 136;
inline constexpr uint32_t kPrinterInfo4 = 24;
inline constexpr uint32_t kPrinterInfo5 = 32;
inline constexpr uint32_t kJobInfo1 = 96;
inline constexpr uint32_t kDriverInfo2 = 48;
inline constexpr uint32_t kDriverInfo3 = 80;
inline uint32_t Text(const std::string& s) { return s.empty() ? 0 : static_cast<uint32_t>(s.size() + 1); }
}  // namespace spooler_layout

class IPrinters {
 public:
  virtual ~IPrinters() = default;

  // Printers at level 1, 2, 4 or 5, on the local machine (no server name).
  // kErrInvalidLevel for another level; kErrRpcServerUnavailable while the
  // spooler does not run.
  virtual WinError EnumPrinters(uint32_t flags, uint32_t level, uint32_t bufferSize,
                                std::vector<PrinterInfo2>* printers, uint32_t* needed) = 0;

  // kErrInvalidPrinterName for a name the spooler does not know.
  virtual WinError OpenPrinter(const std::string& name, uint32_t access, PrinterHandle* printer) = 0;
  virtual WinError ClosePrinter(PrinterHandle printer) = 0;

  virtual WinError GetPrinter(PrinterHandle printer, uint32_t bufferSize, PrinterInfo2* info,
                              uint32_t* needed) = 0;
  // Writes the settings back (level 2, command 0); the handle needs
  // administer access.
  virtual WinError SetPrinter(PrinterHandle printer, const PrinterInfo2& info) = 0;
  virtual WinError DeletePrinter(PrinterHandle printer) = 0;
  // Removes this user's connection to a printer on another machine.
  virtual WinError DeletePrinterConnection(const std::string& name) = 0;

  // A printer data value: kErrFileNotFound when absent, kErrMoreData and
  // the size when it does not fit `bufferSize`.
  virtual WinError GetPrinterData(PrinterHandle printer, const std::string& valueName, uint32_t bufferSize,
                                  uint32_t* type, std::string* data, uint32_t* needed) = 0;

  // At most `count` jobs starting with the `firstJob`-th (0-based), level 1.
  virtual WinError EnumJobs(PrinterHandle printer, uint32_t firstJob, uint32_t count, uint32_t bufferSize,
                            std::vector<JobInfo1>* jobs, uint32_t* needed) = 0;
  virtual WinError SetJob(PrinterHandle printer, uint32_t jobId, uint32_t command) = 0;
};

}  // namespace prunex::platform
