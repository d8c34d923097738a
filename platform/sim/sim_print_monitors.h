// Port monitors and print processors per printer environment, held as data
// so that a machine can be set up with them and its dump shows them. The
// calls that list and delete them come with the step that needs them.
//
// Out of the box the running environment has the monitors "Local Port",
// "Standard TCP/IP Port" and "USB Monitor" and the print processor
// "winprint", as a fresh installation has.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace prunex::platform::sim {

class SimPrintMonitors {
 public:
  struct Entry {
    std::string environment;
    std::string name;
    std::string dll;
  };

  SimPrintMonitors();
  void AddMonitor(const std::string& environment, const std::string& name, const std::string& dll);
  void AddPrintProcessor(const std::string& environment, const std::string& name, const std::string& dll);
  void RemoveMonitor(const std::string& environment, const std::string& name);
  void RemovePrintProcessor(const std::string& environment, const std::string& name);
  bool HasMonitor(const std::string& environment, const std::string& name) const;
  bool HasPrintProcessor(const std::string& environment, const std::string& name) const;
  // By environment, then by name, in the platform's order.
  std::vector<Entry> Monitors() const;
  std::vector<Entry> PrintProcessors() const;
  // One line each, in a stable order.
  std::string Dump() const;

 private:
  using Store = std::map<std::string, std::map<std::string, Entry>>;  // environment key -> name key
  static std::vector<Entry> List(const Store& store);
  Store monitors_;
  Store processors_;
};

}  // namespace prunex::platform::sim
