// Printer drivers, installed per printer environment ("Windows x64",
// "Windows NT x86", "Windows 4.0").
#pragma once

#include <vector>

#include "platform/printers.h"

namespace prunex::platform {

// A driver as level 2 describes it.
struct DriverInfo2 {
  uint32_t version = 3;
  std::string name;
  std::string environment;
  std::string driverPath;
  std::string dataFile;
  std::string configFile;
  friend bool operator==(const DriverInfo2&, const DriverInfo2&) = default;
};

// A driver as level 3 describes it: level 2 and the other files it uses.
// The spooler gives the dependent files as one multi-string; here they are
// its texts in order.
struct DriverInfo3 : DriverInfo2 {
  std::string helpFile;
  std::vector<std::string> dependentFiles;
  std::string monitorName;
  std::string defaultDataType;
  friend bool operator==(const DriverInfo3&, const DriverInfo3&) = default;
};

class IPrinterDrivers {
 public:
  virtual ~IPrinterDrivers() = default;

  // The drivers of one environment (null: the running one), level 2, with
  // the spooler's two-call protocol. kErrInvalidEnvironment for an
  // environment the spooler does not know.
  virtual WinError EnumPrinterDrivers(const std::string* environment, uint32_t bufferSize,
                                      std::vector<DriverInfo2>* drivers, uint32_t* needed) = 0;
  // The same list at level 3, which alone names a driver's help and
  // dependent files.
  virtual WinError EnumPrinterDriversLevel3(const std::string* environment, uint32_t bufferSize,
                                            std::vector<DriverInfo3>* drivers, uint32_t* needed) = 0;
  // The driver of an open printer, level 2.
  virtual WinError GetPrinterDriver(PrinterHandle printer, uint32_t bufferSize, DriverInfo2* driver,
                                    uint32_t* needed) = 0;
  // kErrUnknownPrinterDriver when the environment has no such driver,
  // kErrPrinterDriverInUse while a printer uses it.
  virtual WinError DeletePrinterDriver(const std::string* environment, const std::string& name) = 0;
};

}  // namespace prunex::platform
