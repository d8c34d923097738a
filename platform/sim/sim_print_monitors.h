// Port monitors and print processors per printer environment, and the
// ports of the running environment's monitors. They answer only while the
// "Spooler" service runs; a monitor whose port a local printer uses, and a
// processor a local printer uses, cannot be deleted, as the spooler refuses
// both.
//
// Out of the box the running environment has the monitors "Local Port",
// "Standard TCP/IP Port" and "USB Monitor" and the print processor
// "winprint", as a fresh installation has.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/print_monitors.h"
#include "platform/sim/sim_printers.h"
#include "platform/sim/sim_services.h"

namespace prunex::platform::sim {

class SimPrintMonitors : public IPrintMonitors {
 public:
  struct Entry {
    std::string environment;
    std::string name;
    std::string dll;
  };

  SimPrintMonitors(const SimServices& services, const SimPrinters& printers);
  void AddMonitor(const std::string& environment, const std::string& name, const std::string& dll);
  void AddPrintProcessor(const std::string& environment, const std::string& name, const std::string& dll);
  void RemoveMonitor(const std::string& environment, const std::string& name);
  void RemovePrintProcessor(const std::string& environment, const std::string& name);
  bool HasMonitor(const std::string& environment, const std::string& name) const;
  bool HasPrintProcessor(const std::string& environment, const std::string& name) const;
  // By environment, then by name, in the platform's order.
  std::vector<Entry> Monitors() const;
  std::vector<Entry> PrintProcessors() const;
  // A port of a monitor of the running environment; it goes with its monitor.
  void AddPort(const std::string& monitor, const std::string& port);
  // One line each, in a stable order.
  std::string Dump() const;

  WinError EnumMonitors(uint32_t bufferSize, std::vector<MonitorInfo2>* monitors, uint32_t* needed) override;
  WinError DeleteMonitor(const std::string* environment, const std::string& name) override;
  WinError EnumPrintProcessors(const std::string* environment, uint32_t bufferSize, std::vector<std::string>* names,
                               uint32_t* needed) override;
  WinError DeletePrintProcessor(const std::string* environment, const std::string& name) override;

 private:
  using Store = std::map<std::string, std::map<std::string, Entry>>;  // environment key -> name key
  struct Port {
    std::string name;
    std::string monitor;  // name key
  };
  static std::vector<Entry> List(const Store& store);
  bool Running() const;
  // The name key of an environment the spooler knows (null: the running
  // one), or "" for an unknown one.
  std::string EnvironmentKey(const std::string* environment) const;

  const SimServices& services_;
  const SimPrinters& printers_;
  Store monitors_;
  Store processors_;
  std::map<std::string, Port> ports_;  // by name key
};

}  // namespace prunex::platform::sim
