/*
 * Wraps the ANSI winspool calls for printers, jobs and drivers behind IPrinters and
 * IPrinterDrivers. Handles cross the interface as plain integer values, and Native turns them back
 * into HANDLEs. Each reading method works the same way. It makes a local byte buffer of the
 * caller's requested size and lets the spooler fill it. It reports the spooler's required size
 * through `needed` whether or not the call succeeded. On success it copies the fixed records into
 * structures built on std::string, so nothing points into the buffer after the method returns. A
 * call with too small a size fails but still fills `needed`, so a second call with that size gets
 * the data.
 */
#include "platform/win32/win32_api.h"

#include "platform/win32/win32_printers.h"

#include <new>
#include <vector>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

// Null string fields in spooler records become empty strings, because constructing std::string
// from a null char* is undefined.
std::string Text(const char* s) { return s ? s : ""; }

// PrinterHandle stores the HANDLE as an integer; this turns it back for the winspool calls.
HANDLE Native(PrinterHandle h) { return AsPointer<void>(h.value); }

// A null environment passes NULL, which the spooler takes as the current environment. The
// const_cast is there only because the ANSI prototypes take a non-const LPSTR.
LPSTR Env(const std::string* environment) {
  return environment ? const_cast<LPSTR>(environment->c_str()) : nullptr;
}

// Copies every string of a level-2 record into owned text, so the result outlives the spooler
// buffer. The device mode and the security descriptor are not carried over.
PrinterInfo2 FromLevel2(const PRINTER_INFO_2A& p) {
  PrinterInfo2 out;
  out.serverName = Text(p.pServerName);
  out.printerName = Text(p.pPrinterName);
  out.shareName = Text(p.pShareName);
  out.portName = Text(p.pPortName);
  out.driverName = Text(p.pDriverName);
  out.comment = Text(p.pComment);
  out.location = Text(p.pLocation);
  out.sepFile = Text(p.pSepFile);
  out.printProcessor = Text(p.pPrintProcessor);
  out.datatype = Text(p.pDatatype);
  out.parameters = Text(p.pParameters);
  out.attributes = p.Attributes;
  out.priority = p.Priority;
  out.defaultPriority = p.DefaultPriority;
  out.startTime = p.StartTime;
  out.untilTime = p.UntilTime;
  out.status = p.Status;
  out.jobs = p.cJobs;
  out.averagePpm = p.AveragePPM;
  return out;
}

// Reads one entry of an EnumPrinters buffer at the given level. Levels 1, 4 and 5 fill only the
// fields their records have and leave the rest as a default-constructed PrinterInfo2 has them.
PrinterInfo2 FromEntry(const BYTE* entry, uint32_t level) {
  PrinterInfo2 out;
  switch (level) {
    case 1: {
      const auto* p = reinterpret_cast<const PRINTER_INFO_1A*>(entry);
      out.printerName = Text(p->pName);
      out.comment = Text(p->pComment);
      break;
    }
    case 4: {
      const auto* p = reinterpret_cast<const PRINTER_INFO_4A*>(entry);
      out.printerName = Text(p->pPrinterName);
      out.serverName = Text(p->pServerName);
      out.attributes = p->Attributes;
      break;
    }
    case 5: {
      const auto* p = reinterpret_cast<const PRINTER_INFO_5A*>(entry);
      out.printerName = Text(p->pPrinterName);
      out.portName = Text(p->pPortName);
      out.attributes = p->Attributes;
      break;
    }
    default:
      // Every other level is read as level 2. This must match EntrySize's default, so that the
      // stride and the layout agree.
      out = FromLevel2(*reinterpret_cast<const PRINTER_INFO_2A*>(entry));
  }
  return out;
}

// Gives the stride between fixed records in an EnumPrinters buffer. The spooler packs the fixed
// structs as an array at the start and puts the strings after them. On 64-bit, PRINTER_INFO_4A is
// two pointers plus a DWORD padded to 24 bytes, so entry 2 starts at byte 48.
size_t EntrySize(uint32_t level) {
  switch (level) {
    case 1: return sizeof(PRINTER_INFO_1A);
    case 4: return sizeof(PRINTER_INFO_4A);
    case 5: return sizeof(PRINTER_INFO_5A);
    default: return sizeof(PRINTER_INFO_2A);
  }
}

// Keeps the version, names and paths of a level-2 driver record as owned strings.
DriverInfo2 FromDriver(const DRIVER_INFO_2A& d) {
  DriverInfo2 out;
  out.version = d.cVersion;
  out.name = Text(d.pName);
  out.environment = Text(d.pEnvironment);
  out.driverPath = Text(d.pDriverPath);
  out.dataFile = Text(d.pDataFile);
  out.configFile = Text(d.pConfigFile);
  return out;
}

// The dependent files come as one multi-string: texts ended by a NUL each,
// the list by one more.
std::vector<std::string> MultiString(const char* s) {
  std::vector<std::string> out;
  // A null list yields no files.
  if (!s) return out;
  while (*s) {
    out.emplace_back(s);
    // Steps past the text just copied and its NUL. For "a\0bc\0\0" this reads "a" and moves 2
    // bytes, then reads "bc" and moves 3, then stops at the final NUL.
    s += out.back().size() + 1;
  }
  return out;
}

// Same as FromDriver, plus the help file, the dependent files split from their multi-string, the
// monitor and the default data type.
DriverInfo3 FromDriver3(const DRIVER_INFO_3A& d) {
  DriverInfo3 out;
  out.version = d.cVersion;
  out.name = Text(d.pName);
  out.environment = Text(d.pEnvironment);
  out.driverPath = Text(d.pDriverPath);
  out.dataFile = Text(d.pDataFile);
  out.configFile = Text(d.pConfigFile);
  out.helpFile = Text(d.pHelpFile);
  out.dependentFiles = MultiString(d.pDependentFiles);
  out.monitorName = Text(d.pMonitorName);
  out.defaultDataType = Text(d.pDefaultDataType);
  return out;
}

// The buffer the caller offered, at least one byte so that its address is
// real even for a size query; false when that much memory is not to be had.
bool Allocate(uint32_t size, std::vector<BYTE>* buffer) {
  try {
    // assign throws bad_alloc for a size that cannot be had. The callers turn that into
    // kErrNotEnoughMemory instead of letting an exception cross the interface.
    buffer->assign(size == 0 ? 1 : size, 0);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace

// `flags` picks which printers the spooler lists. The name argument is always null.
WinError Win32Printers::EnumPrinters(uint32_t flags, uint32_t level, uint32_t bufferSize,
                                     std::vector<PrinterInfo2>* printers, uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD need = 0;
  DWORD returned = 0;
  // With bufferSize 0 the pointer is null, so the call only reports `need`. The one-byte buffer
  // from Allocate is not passed then.
  const BOOL ok = ::EnumPrintersA(flags, nullptr, level, bufferSize ? buffer.data() : nullptr, bufferSize, &need,
                                  &returned);
  *needed = need;
  // `needed` was already set before this, because a failed call with too small a buffer is how
  // callers learn the size to retry with.
  if (!ok) return LastError();
  std::vector<PrinterInfo2> list;
  // `returned` counts fixed records. Each one is located by stride instead of through a typed
  // array, so one loop serves every level.
  for (DWORD i = 0; i < returned; ++i) list.push_back(FromEntry(buffer.data() + i * EntrySize(level), level));
  *printers = std::move(list);
  return kErrSuccess;
}

WinError Win32Printers::OpenPrinter(const std::string& name, uint32_t access, PrinterHandle* printer) {
  // If `access` equals kPrinterDefaultAccess, no defaults are passed and the spooler chooses the
  // access. Any other value asks for exactly that access, with no data type or device mode.
  PRINTER_DEFAULTSA defaults{nullptr, nullptr, access};
  HANDLE h = nullptr;
  if (!::OpenPrinterA(const_cast<LPSTR>(name.c_str()), &h, access == kPrinterDefaultAccess ? nullptr : &defaults)) {
    return LastError();
  }
  *printer = PrinterHandle{AsValue(h)};
  return kErrSuccess;
}

WinError Win32Printers::ClosePrinter(PrinterHandle printer) { return BoolResult(::ClosePrinter(Native(printer))); }

// Always reads level 2; `info` is written only on success.
WinError Win32Printers::GetPrinter(PrinterHandle printer, uint32_t bufferSize, PrinterInfo2* info, uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD need = 0;
  const BOOL ok = ::GetPrinterA(Native(printer), 2, bufferSize ? buffer.data() : nullptr, bufferSize, &need);
  *needed = need;
  if (!ok) return LastError();
  *info = FromLevel2(*reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data()));
  return kErrSuccess;
}

WinError Win32Printers::SetPrinter(PrinterHandle printer, const PrinterInfo2& info) {
  // Level 2 carries the device mode and the security descriptor too: read
  // them as they are so that writing the names back leaves them unchanged.
  DWORD need = 0;
  ::GetPrinterA(Native(printer), 2, nullptr, 0, &need);
  // The size query fails with too small a buffer as expected; only a `need` of zero means the
  // printer could not be read.
  if (need == 0) return LastError();
  std::vector<BYTE> buffer;
  if (!Allocate(need, &buffer)) return kErrNotEnoughMemory;
  // The second read reuses `need`. If the record grew in the meantime, the call fails instead of
  // overflowing the buffer.
  if (!::GetPrinterA(Native(printer), 2, buffer.data(), need, &need)) return LastError();
  // Makes a copy of the fixed record. Its pointers, including the device mode and the security
  // descriptor, still point into `buffer`, which therefore stays alive until SetPrinterA returns.
  PRINTER_INFO_2A p = *reinterpret_cast<PRINTER_INFO_2A*>(buffer.data());
  // The new texts point into `info`'s strings, so `info` must outlive the call. The const_cast
  // only satisfies the ANSI prototypes.
  auto str = [](const std::string& s) { return const_cast<LPSTR>(s.c_str()); };
  // The server name, printer name, status, job count and average speed stay as read; only the
  // fields below are replaced.
  p.pShareName = str(info.shareName);
  p.pPortName = str(info.portName);
  p.pDriverName = str(info.driverName);
  p.pComment = str(info.comment);
  p.pLocation = str(info.location);
  p.pSepFile = str(info.sepFile);
  p.pPrintProcessor = str(info.printProcessor);
  p.pDatatype = str(info.datatype);
  p.pParameters = str(info.parameters);
  p.Attributes = info.attributes;
  p.Priority = info.priority;
  p.DefaultPriority = info.defaultPriority;
  p.StartTime = info.startTime;
  p.UntilTime = info.untilTime;
  // Command 0 applies the record as it is, without pausing, resuming or purging the printer.
  return BoolResult(::SetPrinterA(Native(printer), 2, reinterpret_cast<LPBYTE>(&p), 0));
}

// Marks the printer for deletion through an open handle. The handle still has to be closed with
// ClosePrinter.
WinError Win32Printers::DeletePrinter(PrinterHandle printer) { return BoolResult(::DeletePrinter(Native(printer))); }

// Removes a connection by name; no open handle is needed.
WinError Win32Printers::DeletePrinterConnection(const std::string& name) {
  return BoolResult(::DeletePrinterConnectionA(const_cast<LPSTR>(name.c_str())));
}

WinError Win32Printers::GetPrinterData(PrinterHandle printer, const std::string& valueName, uint32_t bufferSize,
                                       uint32_t* type, std::string* data, uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD t = 0;
  DWORD need = 0;
  // The buffer pointer is passed even for size 0, because Allocate gave it at least one byte, so
  // the spooler always gets a real address.
  const DWORD e = ::GetPrinterDataA(Native(printer), const_cast<LPSTR>(valueName.c_str()), &t, buffer.data(),
                                    bufferSize, &need);
  *needed = need;
  // GetPrinterDataA returns its error code directly, so `e` is returned as it is instead of being
  // read from LastError.
  if (e != ERROR_SUCCESS) return e;
  *type = t;
  // Copies at most bufferSize bytes, since `need` is how much the value holds. The length is given
  // explicitly, so binary data keeps any embedded NULs, and any terminating NUL stored with the
  // value is kept.
  data->assign(reinterpret_cast<const char*>(buffer.data()), need < bufferSize ? need : bufferSize);
  return kErrSuccess;
}

// Reads level-1 records only. `firstJob` is a zero-based position in the queue, and `count` is the
// most jobs to return.
WinError Win32Printers::EnumJobs(PrinterHandle printer, uint32_t firstJob, uint32_t count, uint32_t bufferSize,
                                 std::vector<JobInfo1>* jobs, uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD need = 0;
  DWORD returned = 0;
  const BOOL ok = ::EnumJobsA(Native(printer), firstJob, count, 1, bufferSize ? buffer.data() : nullptr, bufferSize,
                              &need, &returned);
  *needed = need;
  if (!ok) return LastError();
  std::vector<JobInfo1> list;
  // Job records are read as a typed array, which matches the spooler's layout of fixed records
  // placed first in the buffer.
  const auto* entries = reinterpret_cast<const JOB_INFO_1A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) {
    JobInfo1 j;
    j.jobId = entries[i].JobId;
    j.printerName = Text(entries[i].pPrinterName);
    j.machineName = Text(entries[i].pMachineName);
    j.userName = Text(entries[i].pUserName);
    j.document = Text(entries[i].pDocument);
    j.datatype = Text(entries[i].pDatatype);
    j.status = entries[i].Status;
    list.push_back(j);
  }
  *jobs = std::move(list);
  return kErrSuccess;
}

// Level 0 with no record sends only `command`, such as pause, resume or cancel, to the job.
WinError Win32Printers::SetJob(PrinterHandle printer, uint32_t jobId, uint32_t command) {
  return BoolResult(::SetJobA(Native(printer), jobId, 0, nullptr, command));
}

// Lists level-2 driver records on the local machine, for the named environment or for the current
// one when it is null.
WinError Win32Printers::EnumPrinterDrivers(const std::string* environment, uint32_t bufferSize,
                                           std::vector<DriverInfo2>* drivers, uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD need = 0;
  DWORD returned = 0;
  const BOOL ok = ::EnumPrinterDriversA(nullptr, Env(environment), 2, bufferSize ? buffer.data() : nullptr,
                                        bufferSize, &need, &returned);
  *needed = need;
  if (!ok) return LastError();
  std::vector<DriverInfo2> list;
  const auto* entries = reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) list.push_back(FromDriver(entries[i]));
  *drivers = std::move(list);
  return kErrSuccess;
}

// Same as EnumPrinterDrivers but at level 3, which adds the help file, dependent files, monitor
// and default data type.
WinError Win32Printers::EnumPrinterDriversLevel3(const std::string* environment, uint32_t bufferSize,
                                                 std::vector<DriverInfo3>* drivers, uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD need = 0;
  DWORD returned = 0;
  const BOOL ok = ::EnumPrinterDriversA(nullptr, Env(environment), 3, bufferSize ? buffer.data() : nullptr,
                                        bufferSize, &need, &returned);
  *needed = need;
  if (!ok) return LastError();
  std::vector<DriverInfo3> list;
  const auto* entries = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
  for (DWORD i = 0; i < returned; ++i) list.push_back(FromDriver3(entries[i]));
  *drivers = std::move(list);
  return kErrSuccess;
}

// Reads the driver of an open printer at level 2, for the current environment because the
// environment argument is null.
WinError Win32Printers::GetPrinterDriver(PrinterHandle printer, uint32_t bufferSize, DriverInfo2* driver,
                                         uint32_t* needed) {
  std::vector<BYTE> buffer;
  if (!Allocate(bufferSize, &buffer)) return kErrNotEnoughMemory;
  DWORD need = 0;
  const BOOL ok = ::GetPrinterDriverA(Native(printer), nullptr, 2, bufferSize ? buffer.data() : nullptr, bufferSize,
                                      &need);
  *needed = need;
  if (!ok) return LastError();
  *driver = FromDriver(*reinterpret_cast<const DRIVER_INFO_2A*>(buffer.data()));
  return kErrSuccess;
}

// Removes the named driver entry for that environment on the local machine. DeletePrinterDriver
// leaves the driver files themselves in place.
WinError Win32Printers::DeletePrinterDriver(const std::string* environment, const std::string& name) {
  return BoolResult(::DeletePrinterDriverA(nullptr, Env(environment), const_cast<LPSTR>(name.c_str())));
}

}  // namespace prunex::platform::win32
