// An in-memory print spooler: printers with their settings, printer data and
// jobs, printer connections, and drivers per environment. It answers only
// while the "Spooler" service runs, as the real one does.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/printer_drivers.h"
#include "platform/printers.h"
#include "platform/sim/sim_services.h"

namespace prunex::platform::sim {

class SimPrinters : public IPrinters, public IPrinterDrivers {
 public:
  explicit SimPrinters(const SimServices& services);

  // --- set-up and inspection for tests ---
  // The environment the machine runs ("Windows x64" by default); the others
  // the spooler knows are "Windows NT x86" and "Windows 4.0".
  void SetRunningEnvironment(const std::string& environment) { running_ = environment; }
  void AddDriver(const DriverInfo2& driver);  // an empty environment: the running one
  void AddDriver(const DriverInfo3& driver);  // with the files only level 3 lists
  // A local printer; `info.printerName` names it. Its driver need not exist.
  void AddPrinter(const PrinterInfo2& info);
  // This user's connection to `\\server\share`.
  void AddConnection(const std::string& server, const std::string& share, const std::string& driver);
  void SetPrinterData(const std::string& printer, const std::string& valueName, uint32_t type,
                      const std::string& data);
  // Appends a job; returns its id.
  uint32_t AddJob(const std::string& printer, const std::string& document);
  bool HasPrinter(const std::string& name) const;
  bool HasDriver(const std::string& environment, const std::string& name) const;
  const PrinterInfo2* Printer(const std::string& name) const;
  std::vector<JobInfo1> Jobs(const std::string& printer) const;
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }
  // Whether a local printer prints to the port, or through the processor:
  // what keeps a monitor or a print processor from being deleted.
  bool LocalPrinterUsesPort(const std::string& port) const;
  bool LocalPrinterUsesPrintProcessor(const std::string& processor) const;
  // Everything the spooler holds, in listing order, for describing the machine.
  struct DataEntry {
    std::string name;
    uint32_t type = 0;
    std::string bytes;
  };
  struct PrinterEntry {
    PrinterInfo2 info;
    bool connection = false;
    std::vector<DataEntry> data;
    std::vector<JobInfo1> jobs;
  };
  std::vector<PrinterEntry> Entries() const;
  std::vector<DriverInfo3> Drivers() const;  // every environment
  const std::string& RunningEnvironment() const { return running_; }
  // Printers, their data and jobs, and the drivers, one line each.
  std::string Dump() const;

  // --- IPrinters ---
  WinError EnumPrinters(uint32_t flags, uint32_t level, uint32_t bufferSize, std::vector<PrinterInfo2>* printers,
                        uint32_t* needed) override;
  WinError OpenPrinter(const std::string& name, uint32_t access, PrinterHandle* printer) override;
  WinError ClosePrinter(PrinterHandle printer) override;
  WinError GetPrinter(PrinterHandle printer, uint32_t bufferSize, PrinterInfo2* info, uint32_t* needed) override;
  WinError SetPrinter(PrinterHandle printer, const PrinterInfo2& info) override;
  WinError DeletePrinter(PrinterHandle printer) override;
  WinError DeletePrinterConnection(const std::string& name) override;
  WinError GetPrinterData(PrinterHandle printer, const std::string& valueName, uint32_t bufferSize, uint32_t* type,
                          std::string* data, uint32_t* needed) override;
  WinError EnumJobs(PrinterHandle printer, uint32_t firstJob, uint32_t count, uint32_t bufferSize,
                    std::vector<JobInfo1>* jobs, uint32_t* needed) override;
  WinError SetJob(PrinterHandle printer, uint32_t jobId, uint32_t command) override;

  // --- IPrinterDrivers ---
  WinError EnumPrinterDrivers(const std::string* environment, uint32_t bufferSize, std::vector<DriverInfo2>* drivers,
                              uint32_t* needed) override;
  WinError EnumPrinterDriversLevel3(const std::string* environment, uint32_t bufferSize,
                                    std::vector<DriverInfo3>* drivers, uint32_t* needed) override;
  WinError GetPrinterDriver(PrinterHandle printer, uint32_t bufferSize, DriverInfo2* driver,
                            uint32_t* needed) override;
  WinError DeletePrinterDriver(const std::string* environment, const std::string& name) override;

 private:
  struct Data {
    uint32_t type = 0;
    std::string bytes;
    std::string name;  // as it was set
  };
  struct Job {
    JobInfo1 info;
    bool cancelled = false;
  };
  struct Entry {
    PrinterInfo2 info;
    bool connection = false;
    std::map<std::string, Data> data;  // by name key
    std::vector<Job> jobs;
  };
  struct Open {
    std::string printer;  // name key
    uint32_t access = 0;
    Entry* entry = nullptr;  // null once the printer is gone
  };

  bool Running() const;
  // The name key of a known environment, or "" for an unknown one.
  std::string Environment(const std::string* environment) const;
  Entry* Lookup(PrinterHandle h, uint32_t needAccess, WinError* error);
  // Keeps the counts of local printers per driver and per print processor
  // that the in-use tests of a driver's or a processor's deletion read, so
  // that they do not walk every printer.
  void CountDriverUse(const Entry& entry, int delta);
  // Removes a printer; handles still open on it lead nowhere from then on.
  void ErasePrinter(std::map<std::string, Entry>::iterator it);

  const SimServices& services_;
  std::string running_ = "Windows x64";
  std::map<std::string, Entry> printers_;                        // by name key, in listing order
  std::map<std::string, std::map<std::string, DriverInfo3>> drivers_;  // environment -> name key -> driver
  std::map<uintptr_t, Open> handles_;
  std::map<std::string, int> driverUse_;  // driver name key -> local printers using it
  std::map<std::string, int> processorUse_;  // print processor name key -> local printers using it
  uintptr_t nextHandle_ = 0x3000;
  uint32_t nextJob_ = 1;
};

}  // namespace prunex::platform::sim
