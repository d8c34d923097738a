// The spooler: drivers, monitors and print processors, and the printers
// that use them with their data and jobs.
#include "tools/machine_description/sim_domains.h"

#include <algorithm>
#include <map>

#include "platform/sim/sim_names.h"

namespace prunex::machine {

namespace p = platform;
using platform::sim::NameKey;

namespace {

// A connection's full name is the server with two leading backslashes, a backslash and the printer
// name, so server "srv" and name "P1" give "\\srv\P1", while a local printer keeps its bare name;
// LoadPrinters uses this one string for the duplicate check, printer data, the default line and
// the job lookup.
std::string FullPrinterName(const PrinterDescription& printer) {
  return printer.server.empty() ? printer.name : "\\\\" + printer.server + "\\" + printer.name;
}

}  // namespace

std::optional<DescriptionError> LoadDrivers(const MachineDescription& d, SimMachine& sim) {
  for (const DriverDescription& driver : d.drivers) {
    p::DriverInfo3 info;
    // The DriverInfo2 part is filled through a base reference in DriverInfo2's own field order
    // (version, name, environment), which differs from DriverDescription's; only help file and
    // dependent files are level-3 additions.
    static_cast<p::DriverInfo2&>(info) = p::DriverInfo2{driver.version, driver.name, driver.environment,
                                                        driver.driverPath, driver.dataFile, driver.configFile};
    info.helpFile = driver.helpFile;
    info.dependentFiles = driver.dependentFiles;
    sim.printers.AddDriver(info);
  }
  return std::nullopt;
}

void DescribeDrivers(SimMachine& sim, SimMachine& /*reference*/, MachineDescription* out) {
  for (const p::DriverInfo3& driver : sim.printers.Drivers()) {
    // CanonicalEnvironment gives an empty string for an environment it does not recognise, and
    // then the stored text is kept as it stands.
    const std::string e = CanonicalEnvironment(driver.environment);
    out->drivers.push_back(DriverDescription{e.empty() ? driver.environment : e, driver.name, driver.version,
                                          driver.driverPath, driver.dataFile, driver.configFile, driver.helpFile,
                                          driver.dependentFiles});
  }
}

std::optional<DescriptionError> LoadSpoolerModules(const MachineDescription& d, SimMachine& sim) {
  for (const SpoolerModule& m : d.monitors) sim.monitors.AddMonitor(m.environment, m.name, m.dll);
  for (const SpoolerModule& m : d.printProcessors) sim.monitors.AddPrintProcessor(m.environment, m.name, m.dll);
  return std::nullopt;
}

// Monitors and processors other than a fresh machine's.
void DescribeSpoolerModules(SimMachine& sim, SimMachine& fresh, MachineDescription* out) {
  const auto modules = [](const std::vector<p::sim::SimPrintMonitors::Entry>& mine,
                          const std::vector<p::sim::SimPrintMonitors::Entry>& standard, std::vector<SpoolerModule>* list) {
    for (const auto& m : mine) {
      // A module is left out only when a fresh machine has one whose environment and name match
      // after NameKey and whose dll is byte for byte the same; a standard name with another dll is
      // still described.
      const bool isStandard = std::any_of(standard.begin(), standard.end(), [&](const auto& s) {
        return NameKey(s.environment) == NameKey(m.environment) && NameKey(s.name) == NameKey(m.name) && s.dll == m.dll;
      });
      const std::string e = CanonicalEnvironment(m.environment);
      if (!isStandard) list->push_back(SpoolerModule{e.empty() ? m.environment : e, m.name, m.dll});
    }
  };
  modules(sim.monitors.Monitors(), fresh.monitors.Monitors(), &out->monitors);
  modules(sim.monitors.PrintProcessors(), fresh.monitors.PrintProcessors(), &out->printProcessors);
}

std::optional<DescriptionError> LoadPrinters(const MachineDescription& d, SimMachine& sim) {
  // The pointers go into d.printers, which outlives this function's use of them, so the job loop
  // below can reach each printer's jobs by folded full name.
  std::map<std::string, const PrinterDescription*> byName;
  for (size_t i = 0; i < d.printers.size(); ++i) {
    const PrinterDescription& printer = d.printers[i];
    const std::string full = FullPrinterName(printer);
    // Two printers clash when their full names match after NameKey, so a local "P1" and a
    // connection "\\srv\P1" do not, but the same name given twice does.
    if (!byName.emplace(NameKey(full), &printer).second) {
      return LoadError("printers[" + std::to_string(i) + "].name", "the same printer as an earlier one");
    }
    if (printer.server.empty()) {
      p::PrinterInfo2 info;
      info.printerName = printer.name;
      info.driverName = printer.driver;
      info.portName = printer.port;
      info.shareName = printer.shareName;
      info.comment = printer.comment;
      info.location = printer.location;
      info.sepFile = printer.sepFile;
      info.printProcessor = printer.printProcessor;
      info.datatype = printer.datatype;
      info.parameters = printer.parameters;
      // The default flag travels as a printer attribute bit; DescribePrinters strips it from
      // attributes and reads it back as isDefault.
      info.attributes = printer.attributes | (printer.isDefault ? static_cast<uint32_t>(p::kPrinterAttributeDefault) : 0u);
      info.priority = printer.priority;
      info.defaultPriority = printer.defaultPriority;
      info.startTime = printer.startTime;
      info.untilTime = printer.untilTime;
      info.status = printer.status;
      info.averagePpm = printer.averagePpm;
      sim.printers.AddPrinter(info);
    } else {
      // Only server, name and driver are given here; the description's other local settings are
      // not used for a connection.
      sim.printers.AddConnection(printer.server, printer.name, printer.driver);
      if (printer.isDefault) {
        // A connection's settings are the spooler's; only the default flag
        // is the user's, set as a program would set it.
        p::PrinterHandle handle;
        if (sim.printers.OpenPrinter(full, p::kPrinterAllAccess, &handle) == p::kErrSuccess) {
          p::PrinterInfo2 info = *sim.printers.Printer(full);
          info.attributes |= p::kPrinterAttributeDefault;
          sim.printers.SetPrinter(handle, info);
          sim.printers.ClosePrinter(handle);
        }
      }
    }
    for (const NamedValue& data : printer.data) {
      // An entry without a value puts nothing on the printer.
      if (!data.value) continue;
      uint32_t type = 0;
      std::string bytes;
      EncodeValue(*data.value, &type, &bytes);
      sim.printers.SetPrinterData(full, data.name, type, bytes);
    }
    // For a local printer on port "LPT1:" this writes the WIN.INI line "P1,winspool,LPT1:" under
    // [windows] device; LoadDescription runs the files and INI loaders after this, so a
    // description's own WIN.INI text or entries replace it.
    if (printer.isDefault) {
      const std::string device = full + ",winspool," + sim.printers.Printer(full)->portName;
      sim.profile.WriteProfileString("windows", "device", device.c_str());
    }
  }
  // Job ids follow the spooler's listing order, whatever order the
  // description gives the printers in, so that a described machine loads
  // with the same ids.
  for (const auto& entry : sim.printers.Entries()) {
    // Printers the spooler lists that the description does not name take no jobs here.
    auto it = byName.find(NameKey(entry.info.printerName));
    if (it == byName.end()) continue;
    // Within one printer, jobs are added in the order the description gives them.
    for (const JobDescription& job : it->second->jobs) sim.printers.AddJob(entry.info.printerName, job.document);
  }
  return std::nullopt;
}

// The spooler holds nothing on a fresh machine but its monitors and processor.
void DescribePrinters(SimMachine& sim, SimMachine& /*reference*/, MachineDescription* out) {
  for (const auto& entry : sim.printers.Entries()) {
    PrinterDescription printer;
    const p::PrinterInfo2& i = entry.info;
    if (entry.connection) {
      // Server "\\srv" becomes "srv"; the prefix "\\srv\" is then cut from "\\srv\P1" to leave
      // "P1", and a name without that prefix is kept whole.
      printer.server = i.serverName.substr(i.serverName.rfind("\\\\", 0) == 0 ? 2 : 0);
      const std::string prefix = i.serverName + "\\";
      printer.name = i.printerName.rfind(prefix, 0) == 0 ? i.printerName.substr(prefix.size()) : i.printerName;
    } else {
      printer.name = i.printerName;
      printer.port = i.portName;
      printer.shareName = i.shareName;
      printer.comment = i.comment;
      printer.location = i.location;
      printer.sepFile = i.sepFile;
      printer.printProcessor = i.printProcessor;
      printer.datatype = i.datatype;
      printer.parameters = i.parameters;
      // The default bit is carried by isDefault instead, and the local and network bits are not
      // written into the description's attributes.
      printer.attributes = i.attributes & ~(p::kPrinterAttributeLocal | p::kPrinterAttributeDefault | p::kPrinterAttributeNetwork);
      printer.priority = i.priority;
      printer.defaultPriority = i.defaultPriority;
      printer.startTime = i.startTime;
      printer.untilTime = i.untilTime;
      printer.status = i.status;
      printer.averagePpm = i.averagePpm;
    }
    printer.driver = i.driverName;
    printer.isDefault = (i.attributes & p::kPrinterAttributeDefault) != 0;
    // Each data value is decoded from its type and bytes; LoadPrinters turns it back with
    // EncodeValue.
    for (const auto& data : entry.data) printer.data.push_back(NamedValue{data.name, DecodeValue(data.type, data.bytes)});
    for (const p::JobInfo1& job : entry.jobs) printer.jobs.push_back(JobDescription{job.document});
    out->printers.push_back(std::move(printer));
  }
}

}  // namespace prunex::machine
