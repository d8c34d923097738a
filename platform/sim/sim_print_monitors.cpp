#include "platform/sim/sim_print_monitors.h"

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

SimPrintMonitors::SimPrintMonitors() {
  AddMonitor("Windows x64", "Local Port", "localspl.dll");
  AddMonitor("Windows x64", "Standard TCP/IP Port", "tcpmon.dll");
  AddMonitor("Windows x64", "USB Monitor", "usbmon.dll");
  AddPrintProcessor("Windows x64", "winprint", "winprint.dll");
}

void SimPrintMonitors::AddMonitor(const std::string& environment, const std::string& name, const std::string& dll) {
  monitors_[NameKey(environment)][NameKey(name)] = Entry{environment, name, dll};
}

void SimPrintMonitors::AddPrintProcessor(const std::string& environment, const std::string& name,
                                         const std::string& dll) {
  processors_[NameKey(environment)][NameKey(name)] = Entry{environment, name, dll};
}

void SimPrintMonitors::RemoveMonitor(const std::string& environment, const std::string& name) {
  auto env = monitors_.find(NameKey(environment));
  if (env != monitors_.end()) env->second.erase(NameKey(name));
}

void SimPrintMonitors::RemovePrintProcessor(const std::string& environment, const std::string& name) {
  auto env = processors_.find(NameKey(environment));
  if (env != processors_.end()) env->second.erase(NameKey(name));
}

bool SimPrintMonitors::HasMonitor(const std::string& environment, const std::string& name) const {
  auto env = monitors_.find(NameKey(environment));
  return env != monitors_.end() && env->second.count(NameKey(name)) != 0;
}

bool SimPrintMonitors::HasPrintProcessor(const std::string& environment, const std::string& name) const {
  auto env = processors_.find(NameKey(environment));
  return env != processors_.end() && env->second.count(NameKey(name)) != 0;
}

std::vector<SimPrintMonitors::Entry> SimPrintMonitors::List(const Store& store) {
  std::vector<Entry> out;
  for (const auto& [env, list] : store) {
    for (const auto& [key, entry] : list) out.push_back(entry);
  }
  return out;
}

std::vector<SimPrintMonitors::Entry> SimPrintMonitors::Monitors() const { return List(monitors_); }
std::vector<SimPrintMonitors::Entry> SimPrintMonitors::PrintProcessors() const { return List(processors_); }

std::string SimPrintMonitors::Dump() const {
  std::string out;
  for (const Entry& e : Monitors()) out += "monitor " + e.environment + " " + e.name + " dll=" + e.dll + "\n";
  for (const Entry& e : PrintProcessors()) out += "print processor " + e.environment + " " + e.name + " dll=" + e.dll + "\n";
  return out;
}

}  // namespace prunex::platform::sim
