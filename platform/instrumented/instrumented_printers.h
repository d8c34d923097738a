// The spooler's printers and drivers, instrumented; the subject is the
// printer's name (the one it was opened by, for calls on a handle) or the
// environment and driver.
#pragma once

#include <map>

#include "platform/instrumented/forwarding.h"
#include "platform/printer_drivers.h"
#include "platform/printers.h"

namespace prunex::platform::instrumented {

class InstrumentedPrinters : public IPrinters, Forwarding {
 public:
  InstrumentedPrinters(IPrinters& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError EnumPrinters(uint32_t flags, uint32_t level, uint32_t bufferSize, std::vector<PrinterInfo2>* printers,
                        uint32_t* needed) override {
    return Coded(Operation::kEnumPrinters, Cat("level ", level, " flags ", flags),
                 [&] { return inner_.EnumPrinters(flags, level, bufferSize, printers, needed); });
  }
  WinError OpenPrinter(const std::string& name, uint32_t access, PrinterHandle* printer) override {
    WinError e = Coded(Operation::kOpenPrinter, name, [&] { return inner_.OpenPrinter(name, access, printer); });
    if (e == kErrSuccess) {
      in_.Opened(HandleKind::kPrinter, printer->value, name);
      names_[printer->value] = name;
    }
    return e;
  }
  WinError ClosePrinter(PrinterHandle printer) override {
    in_.Closed(HandleKind::kPrinter, printer.value);
    const std::string name = NameOf(printer);
    names_.erase(printer.value);
    return Coded(Operation::kClosePrinter, name, [&] { return inner_.ClosePrinter(printer); });
  }
  WinError GetPrinter(PrinterHandle printer, uint32_t bufferSize, PrinterInfo2* info, uint32_t* needed) override {
    return Coded(Operation::kGetPrinter, NameOf(printer),
                 [&] { return inner_.GetPrinter(printer, bufferSize, info, needed); });
  }
  WinError SetPrinter(PrinterHandle printer, const PrinterInfo2& info) override {
    return Coded(Operation::kSetPrinter, NameOf(printer), [&] { return inner_.SetPrinter(printer, info); });
  }
  WinError DeletePrinter(PrinterHandle printer) override {
    return Coded(Operation::kDeletePrinter, NameOf(printer), [&] { return inner_.DeletePrinter(printer); });
  }
  WinError DeletePrinterConnection(const std::string& name) override {
    return Coded(Operation::kDeletePrinterConnection, name, [&] { return inner_.DeletePrinterConnection(name); });
  }
  WinError GetPrinterData(PrinterHandle printer, const std::string& valueName, uint32_t bufferSize, uint32_t* type,
                          std::string* data, uint32_t* needed) override {
    return Coded(Operation::kGetPrinterData, Cat(NameOf(printer), " ", valueName),
                 [&] { return inner_.GetPrinterData(printer, valueName, bufferSize, type, data, needed); });
  }
  WinError EnumJobs(PrinterHandle printer, uint32_t firstJob, uint32_t count, uint32_t bufferSize,
                    std::vector<JobInfo1>* jobs, uint32_t* needed) override {
    return Coded(Operation::kEnumJobs, NameOf(printer),
                 [&] { return inner_.EnumJobs(printer, firstJob, count, bufferSize, jobs, needed); });
  }
  WinError SetJob(PrinterHandle printer, uint32_t jobId, uint32_t command) override {
    return Coded(Operation::kSetJob, Cat(NameOf(printer), " job ", jobId, " command ", command),
                 [&] { return inner_.SetJob(printer, jobId, command); });
  }

 private:
  std::string NameOf(PrinterHandle printer) const {
    auto it = names_.find(printer.value);
    return it == names_.end() ? Hex(printer.value) : it->second;
  }

  IPrinters& inner_;
  std::map<uintptr_t, std::string> names_;
};

class InstrumentedPrinterDrivers : public IPrinterDrivers, Forwarding {
 public:
  InstrumentedPrinterDrivers(IPrinterDrivers& inner, Instruments& instruments)
      : Forwarding(instruments), inner_(inner) {}

  WinError EnumPrinterDrivers(const std::string* environment, uint32_t bufferSize, std::vector<DriverInfo2>* drivers,
                              uint32_t* needed) override {
    return Coded(Operation::kEnumPrinterDrivers, Environment(environment),
                 [&] { return inner_.EnumPrinterDrivers(environment, bufferSize, drivers, needed); });
  }
  WinError EnumPrinterDriversLevel3(const std::string* environment, uint32_t bufferSize,
                                    std::vector<DriverInfo3>* drivers, uint32_t* needed) override {
    return Coded(Operation::kEnumPrinterDriversLevel3, Environment(environment),
                 [&] { return inner_.EnumPrinterDriversLevel3(environment, bufferSize, drivers, needed); });
  }
  WinError GetPrinterDriver(PrinterHandle printer, uint32_t bufferSize, DriverInfo2* driver,
                            uint32_t* needed) override {
    return Coded(Operation::kGetPrinterDriver, Hex(printer.value),
                 [&] { return inner_.GetPrinterDriver(printer, bufferSize, driver, needed); });
  }
  WinError DeletePrinterDriver(const std::string* environment, const std::string& name) override {
    return Coded(Operation::kDeletePrinterDriver, Cat(Environment(environment), " ", name),
                 [&] { return inner_.DeletePrinterDriver(environment, name); });
  }

 private:
  static std::string Environment(const std::string* environment) {
    return environment ? *environment : "(running)";
  }

  IPrinterDrivers& inner_;
};

}  // namespace prunex::platform::instrumented
