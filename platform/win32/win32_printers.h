// The print spooler's printers and drivers through winspool.
#pragma once

#include "platform/printer_drivers.h"
#include "platform/printers.h"

namespace prunex::platform::win32 {

// One stateless object serves both the printer and the driver interfaces. Each call stands alone,
// and the handles it returns are the caller's to close.
class Win32Printers : public IPrinters, public IPrinterDrivers {
 public:
  // `level` picks the record shape: 1, 4, 5, or 2 for anything else. Every level comes back as
  // PrinterInfo2, with only that level's fields filled.
  WinError EnumPrinters(uint32_t flags, uint32_t level, uint32_t bufferSize, std::vector<PrinterInfo2>* printers,
                        uint32_t* needed) override;
  // A handle from OpenPrinter is released with ClosePrinter; DeletePrinter does not close it.
  WinError OpenPrinter(const std::string& name, uint32_t access, PrinterHandle* printer) override;
  WinError ClosePrinter(PrinterHandle printer) override;
  WinError GetPrinter(PrinterHandle printer, uint32_t bufferSize, PrinterInfo2* info, uint32_t* needed) override;
  // Writes level 2 back, keeping the server and printer names, the device mode and the security
  // descriptor as the printer already has them.
  WinError SetPrinter(PrinterHandle printer, const PrinterInfo2& info) override;
  WinError DeletePrinter(PrinterHandle printer) override;
  WinError DeletePrinterConnection(const std::string& name) override;
  // `data` holds the value's raw bytes rather than text, and `type` tells how to read them.
  WinError GetPrinterData(PrinterHandle printer, const std::string& valueName, uint32_t bufferSize, uint32_t* type,
                          std::string* data, uint32_t* needed) override;
  WinError EnumJobs(PrinterHandle printer, uint32_t firstJob, uint32_t count, uint32_t bufferSize,
                    std::vector<JobInfo1>* jobs, uint32_t* needed) override;
  WinError SetJob(PrinterHandle printer, uint32_t jobId, uint32_t command) override;

  WinError EnumPrinterDrivers(const std::string* environment, uint32_t bufferSize, std::vector<DriverInfo2>* drivers,
                              uint32_t* needed) override;
  WinError EnumPrinterDriversLevel3(const std::string* environment, uint32_t bufferSize,
                                    std::vector<DriverInfo3>* drivers, uint32_t* needed) override;
  WinError GetPrinterDriver(PrinterHandle printer, uint32_t bufferSize, DriverInfo2* driver,
                            uint32_t* needed) override;
  WinError DeletePrinterDriver(const std::string* environment, const std::string& name) override;
};

}  // namespace prunex::platform::win32
