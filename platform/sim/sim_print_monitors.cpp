/*
 * Keeps port monitors and print processors in two stores, each keyed first by environment name key
 * and then by name key, plus a map of ports that point at their monitor by name key. The set-up
 * calls (AddMonitor, AddPort, the Remove calls) change the stores directly. The IPrintMonitors
 * calls first check that the "Spooler" service runs, then resolve the environment through
 * EnvironmentKey. They ask SimPrinters for the running environment and for whether a local printer
 * uses a port or a processor. The enumerations total the spooler's byte size before copying, and
 * report it in *needed even when the buffer is too small.
 */
#include "platform/sim/sim_print_monitors.h"

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace layout = spooler_layout;

namespace {
// Environments the spooler accepts by name besides the running one; EnvironmentKey checks against
// this list.
const char* const kEnvironments[] = {"Windows x64", "Windows NT x86", "Windows 4.0"};
}  // namespace

SimPrintMonitors::SimPrintMonitors(const SimServices& services, const SimPrinters& printers)
    : services_(services), printers_(printers) {
  // Seeded under "Windows x64" by name; EnumMonitors lists them only while the printers' running
  // environment has the same name key.
  AddMonitor("Windows x64", "Local Port", "localspl.dll");
  AddMonitor("Windows x64", "Standard TCP/IP Port", "tcpmon.dll");
  AddMonitor("Windows x64", "USB Monitor", "usbmon.dll");
  AddPrintProcessor("Windows x64", "winprint", "winprint.dll");
}

void SimPrintMonitors::AddMonitor(const std::string& environment, const std::string& name, const std::string& dll) {
  // Both levels are name keys, so "local port" lands on "Local Port"; adding again replaces the
  // entry, and the latest spelling is the one listed.
  monitors_[NameKey(environment)][NameKey(name)] = Entry{environment, name, dll};
}

void SimPrintMonitors::AddPrintProcessor(const std::string& environment, const std::string& name,
                                         const std::string& dll) {
  processors_[NameKey(environment)][NameKey(name)] = Entry{environment, name, dll};
}

void SimPrintMonitors::RemoveMonitor(const std::string& environment, const std::string& name) {
  // An unknown environment is a no-op; ports belong only to the running environment's monitors, so
  // only a removal there drops ports.
  auto env = monitors_.find(NameKey(environment));
  if (env == monitors_.end()) return;
  env->second.erase(NameKey(name));
  if (NameKey(environment) != NameKey(printers_.RunningEnvironment())) return;
  for (auto it = ports_.begin(); it != ports_.end();) {
    // erase hands back the next iterator, so the loop advances only when it keeps a port.
    it = it->second.monitor == NameKey(name) ? ports_.erase(it) : std::next(it);
  }
}

void SimPrintMonitors::AddPort(const std::string& monitor, const std::string& port) {
  // The monitor is kept as a name key and is not looked up here; a port of the same name key
  // replaces an earlier one, whatever its monitor.
  ports_[NameKey(port)] = Port{port, NameKey(monitor)};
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

// Both maps iterate in key order, so entries come by environment key, then by name key, which is
// the upper-case folded order.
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
  for (const auto& [key, port] : ports_) {
    std::string monitor = port.monitor;
    // Shows the monitor's stored spelling while the running environment still has it; otherwise
    // the port's name key, e.g. "USB MONITOR" rather than "USB Monitor".
    if (auto env = monitors_.find(NameKey(printers_.RunningEnvironment())); env != monitors_.end()) {
      if (auto m = env->second.find(port.monitor); m != env->second.end()) monitor = m->second.name;
    }
    out += "port " + port.name + " monitor " + monitor + "\n";
  }
  return out;
}

bool SimPrintMonitors::Running() const { return services_.State("Spooler") == kServiceRunning; }

// The running environment is accepted even if it is not listed; any other name must match a listed
// one. The "" result becomes kErrInvalidEnvironment at the callers.
std::string SimPrintMonitors::EnvironmentKey(const std::string* environment) const {
  const std::string key = NameKey(environment ? *environment : printers_.RunningEnvironment());
  if (key == NameKey(printers_.RunningEnvironment())) return key;
  for (const char* known : kEnvironments) {
    if (key == NameKey(known)) return key;
  }
  return std::string();
}

WinError SimPrintMonitors::EnumMonitors(uint32_t bufferSize, std::vector<MonitorInfo2>* monitors, uint32_t* needed) {
  *needed = 0;
  if (!Running()) return kErrRpcServerUnavailable;
  // The spooler loads the monitors of the environment it runs in.
  std::vector<MonitorInfo2> list;
  uint32_t size = 0;
  // Takes no environment: only the running one's monitors. With none, the size is 0 and any buffer
  // gets an empty list.
  if (auto env = monitors_.find(NameKey(printers_.RunningEnvironment())); env != monitors_.end()) {
    for (const auto& [key, m] : env->second) {
      list.push_back(MonitorInfo2{m.name, m.environment, m.dll});
      size += layout::kMonitorInfo2 + layout::Text(m.name) + layout::Text(m.environment) + layout::Text(m.dll);
    }
  }
  *needed = size;
  // On a short buffer *monitors is left as it was; only *needed is set.
  if (bufferSize < size) return kErrInsufficientBuffer;
  *monitors = std::move(list);
  return kErrSuccess;
}

WinError SimPrintMonitors::DeleteMonitor(const std::string* environment, const std::string& name) {
  if (!Running()) return kErrRpcServerUnavailable;
  const std::string env = EnvironmentKey(environment);
  if (env.empty()) return kErrInvalidEnvironment;
  auto list = monitors_.find(env);
  // A listed environment with no monitors at all answers unknown monitor, not invalid environment.
  if (list == monitors_.end() || list->second.count(NameKey(name)) == 0) return kErrUnknownPrintMonitor;
  // Only the running environment has ports, so only there can a monitor be in use; printer
  // connections do not count.
  if (env == NameKey(printers_.RunningEnvironment())) {
    for (const auto& [key, port] : ports_) {
      if (port.monitor == NameKey(name) && printers_.LocalPrinterUsesPort(port.name)) return kErrPrintMonitorInUse;
    }
  }
  const std::string stored = list->second.at(NameKey(name)).environment;  // a copy: the entry goes
  // Besides the entry, this drops the monitor's ports; it is reached only after the in-use check
  // found no local printer on them.
  RemoveMonitor(stored, name);
  return kErrSuccess;
}

WinError SimPrintMonitors::EnumPrintProcessors(const std::string* environment, uint32_t bufferSize,
                                               std::vector<std::string>* names, uint32_t* needed) {
  *needed = 0;
  if (!Running()) return kErrRpcServerUnavailable;
  const std::string env = EnvironmentKey(environment);
  if (env.empty()) return kErrInvalidEnvironment;
  std::vector<std::string> list;
  uint32_t size = 0;
  if (auto it = processors_.find(env); it != processors_.end()) {
    for (const auto& [key, p] : it->second) {
      list.push_back(p.name);
      // Each processor costs its fixed record plus its name text.
      size += layout::kPrintProcessorInfo1 + layout::Text(p.name);
    }
  }
  *needed = size;
  if (bufferSize < size) return kErrInsufficientBuffer;
  *names = std::move(list);
  return kErrSuccess;
}

WinError SimPrintMonitors::DeletePrintProcessor(const std::string* environment, const std::string& name) {
  if (!Running()) return kErrRpcServerUnavailable;
  const std::string env = EnvironmentKey(environment);
  if (env.empty()) return kErrInvalidEnvironment;
  auto list = processors_.find(env);
  if (list == processors_.end() || list->second.count(NameKey(name)) == 0) return kErrUnknownPrintProcessor;
  // Printers here run the running environment's processors.
  if (env == NameKey(printers_.RunningEnvironment()) && printers_.LocalPrinterUsesPrintProcessor(name)) {
    return kErrCanNotComplete;
  }
  // Erased directly: processors have no ports to drop.
  list->second.erase(NameKey(name));
  return kErrSuccess;
}

}  // namespace prunex::platform::sim
