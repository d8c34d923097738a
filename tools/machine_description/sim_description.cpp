#include "tools/machine_description/sim_description.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>

#include "platform/sim/sim_names.h"

namespace prunex::machine {

namespace p = platform;
using platform::sim::NameKey;
using platform::sim::SimMachine;

namespace {

const char* const kServiceStates[] = {"stopped", "start pending", "stop pending", "running"};

uint32_t ServiceStateValue(const std::string& state) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (state == kServiceStates[i]) return i + 1;  // SERVICE_STOPPED is 1
  }
  return p::kServiceStopped;
}

std::string FullPrinterName(const PrinterDescription& printer) {
  return printer.server.empty() ? printer.name : "\\\\" + printer.server + "\\" + printer.name;
}

DescriptionError Error(std::string where, std::string message) { return DescriptionError{std::move(where), 0, 0, std::move(message)}; }

std::string Place(const char* section, const std::string& key) { return std::string(section) + "[\"" + key + "\"]"; }

p::KeyHandle RootHandle(const std::string& abbreviation) {
  if (abbreviation == "HKCR") return p::kHkeyClassesRoot;
  if (abbreviation == "HKCU") return p::kHkeyCurrentUser;
  if (abbreviation == "HKU") return p::kHkeyUsers;
  return p::kHkeyLocalMachine;
}

void SplitKeyPath(const std::string& path, p::KeyHandle* root, std::string* sub) {
  const size_t cut = path.find('\\');
  *root = RootHandle(path.substr(0, cut));
  *sub = cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

// Deletes a key with everything below it, deepest first. The keys are
// listed with a list of their own, not the stack: a program may have made
// keys deeper than the stack allows one call per level.
void DeleteKeyTree(p::IRegistry& registry, p::KeyHandle root, const std::string& sub) {
  std::vector<std::string> order;  // every key of the tree, each before those below it
  std::vector<std::string> pending{sub};
  while (!pending.empty()) {
    std::string path = std::move(pending.back());
    pending.pop_back();
    p::KeyHandle key;
    if (registry.OpenKey(root, path, p::kKeyRead, &key) != p::kErrSuccess) continue;
    std::string name;
    for (uint32_t i = 0; registry.EnumKey(key, i, &name) == p::kErrSuccess; ++i) pending.push_back(path + "\\" + name);
    registry.CloseKey(key);
    order.push_back(std::move(path));
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) registry.DeleteKey(root, *it);
}

std::string ParentPath(const std::string& path) {
  const size_t cut = path.find_last_of('\\');
  return cut == std::string::npos || cut <= 2 ? path.substr(0, 3) : path.substr(0, cut);
}

// Why the file or folder cannot be made at the path on this machine, or "".
std::string FileConflict(SimMachine& sim, const FileDescription& file) {
  if (sim.files.Exists(file.path) && sim.files.IsFolder(file.path) != file.folder) {
    return file.folder ? "a file is there, not a folder" : "a folder is there, not a file";
  }
  // Only the nearest folder or file above that is there counts: what is
  // missing above the path is made as folders, and a folder that is there
  // has folders above it, so a deep path is not walked level by level.
  const std::string up = sim.files.NearestAbove(file.path);
  if (up.size() > 3 && !sim.files.IsFolder(up)) return up + " is a file, not a folder";
  return {};
}

}  // namespace

std::optional<DescriptionError> LoadDescription(const MachineDescription& d, SimMachine& sim) {
  p::IRegistry& registry = sim.registry;

  // The version record and the token.
  const VersionRecord version = ResolveVersion(d.system);
  sim.system.SetVersion(version.platformId, version.major, version.minor, version.build);
  sim.system.SetServicePack(version.servicePack);
  sim.system.SetComputerName(d.system.computerName);
  auto& groups = sim.system.Groups();
  const p::Sid admins = p::sim::SimSystemInfo::AdministratorsSid();
  auto admin = std::find_if(groups.begin(), groups.end(), [&](const p::TokenGroup& g) { return g.sid == admins; });
  if (d.system.administrator == "no" && admin != groups.end()) groups.erase(admin);
  if (d.system.administrator == "deny-only" && admin != groups.end()) admin->attributes = p::kSeGroupUseForDenyOnly;
  sim.printers.SetRunningEnvironment(d.system.environment);
  sim.spooler.SetRunningEnvironment(d.system.environment);

  // The folders the file system names.
  if (!d.folders.windows.empty()) {
    sim.files.AddFolder(d.folders.windows);
    sim.files.SetWindowsDirectory(d.folders.windows);
  }
  if (!d.folders.system.empty()) {
    sim.files.AddFolder(d.folders.system);
    sim.files.SetSystemDirectory(d.folders.system);
  }
  if (!d.folders.temp.empty()) {
    sim.files.AddFolder(d.folders.temp);
    sim.files.SetTempPathText(d.folders.temp);
  }
  if (!d.folders.current.empty()) {
    sim.files.AddFolder(d.folders.current);
    sim.files.SetCurrentDirectory(d.folders.current);
  }

  // The spooler: drivers, monitors and processors, then the printers that use them.
  for (const DriverDescription& driver : d.drivers) {
    p::DriverInfo3 info;
    static_cast<p::DriverInfo2&>(info) = p::DriverInfo2{driver.version, driver.name, driver.environment,
                                                        driver.driverPath, driver.dataFile, driver.configFile};
    info.helpFile = driver.helpFile;
    info.dependentFiles = driver.dependentFiles;
    sim.printers.AddDriver(info);
  }
  for (const SpoolerModule& m : d.monitors) sim.monitors.AddMonitor(m.environment, m.name, m.dll);
  for (const SpoolerModule& m : d.printProcessors) sim.monitors.AddPrintProcessor(m.environment, m.name, m.dll);
  std::map<std::string, const PrinterDescription*> byName;
  for (size_t i = 0; i < d.printers.size(); ++i) {
    const PrinterDescription& printer = d.printers[i];
    const std::string full = FullPrinterName(printer);
    if (!byName.emplace(NameKey(full), &printer).second) {
      return Error("printers[" + std::to_string(i) + "].name", "the same printer as an earlier one");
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
      info.attributes = printer.attributes | (printer.isDefault ? static_cast<uint32_t>(p::kPrinterAttributeDefault) : 0u);
      info.priority = printer.priority;
      info.defaultPriority = printer.defaultPriority;
      info.startTime = printer.startTime;
      info.untilTime = printer.untilTime;
      info.status = printer.status;
      info.averagePpm = printer.averagePpm;
      sim.printers.AddPrinter(info);
    } else {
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
      if (!data.value) continue;
      uint32_t type = 0;
      std::string bytes;
      EncodeValue(*data.value, &type, &bytes);
      sim.printers.SetPrinterData(full, data.name, type, bytes);
    }
    if (printer.isDefault) {
      const std::string device = full + ",winspool," + sim.printers.Printer(full)->portName;
      sim.profile.WriteProfileString("windows", "device", device.c_str());
    }
  }
  // Job ids follow the spooler's listing order, whatever order the
  // description gives the printers in, so that a described machine loads
  // with the same ids.
  for (const auto& entry : sim.printers.Entries()) {
    auto it = byName.find(NameKey(entry.info.printerName));
    if (it == byName.end()) continue;
    for (const JobDescription& job : it->second->jobs) sim.printers.AddJob(entry.info.printerName, job.document);
  }

  for (const ServiceDescription& service : d.services) {
    if (!service.present) {
      sim.services.Remove(service.name);
      continue;
    }
    sim.services.AddService(service.name, ServiceStateValue(service.state));
    sim.services.SetStopDelay(service.name, static_cast<int>(service.stopDelay));
    sim.services.SetMarkedForDelete(service.name, service.markedForDelete);
  }
  for (const ShellFolderDescription& folder : d.shellFolders) sim.shell.SetFolder(folder.csidl, folder.path.value_or(""));

  // Devices go in parents first, otherwise in the order given: each time the
  // first device (in that order) whose parent is in. A parent that never
  // comes is an error. The devices that wait for each parent are listed
  // once, so a long chain given children first costs its length.
  std::map<std::string, p::DeviceNode> nodes;
  std::map<std::string, size_t> given;                      // NameKey of the id -> index
  std::multimap<std::string, size_t> waitingFor;            // NameKey of the parent -> index
  std::set<size_t> ready;
  for (size_t i = 0; i < d.devices.size(); ++i) {
    const DeviceDescription& device = d.devices[i];
    if (!given.emplace(NameKey(device.instanceId), i).second) {
      return Error("devices", "the instance id " + device.instanceId + " is given twice");
    }
    if (device.parent.empty()) {
      ready.insert(i);
    } else {
      waitingFor.emplace(NameKey(device.parent), i);
    }
  }
  std::vector<bool> added(d.devices.size(), false);
  while (!ready.empty()) {
    const size_t i = *ready.begin();
    ready.erase(ready.begin());
    const DeviceDescription& device = d.devices[i];
    const p::DeviceNode parent = device.parent.empty() ? 0 : nodes.at(NameKey(device.parent));
    const std::string id = NameKey(device.instanceId);
    nodes[id] = sim.devices.AddDevice(device.instanceId, device.hardwareIds, parent);
    added[i] = true;
    const auto [from, to] = waitingFor.equal_range(id);
    for (auto it = from; it != to; ++it) ready.insert(it->second);
  }
  for (size_t i = 0; i < d.devices.size(); ++i) {
    if (!added[i]) {
      return Error("devices", "the parent of " + d.devices[i].instanceId +
                                  " is no device of the description, or the parents make a loop");
    }
  }

  // Files: what is taken away first, then what is there.
  for (const FileDescription& file : d.files) {
    if (!file.present) sim.files.Remove(file.path);
  }
  for (const FileDescription& file : d.files) {
    if (!file.present) continue;
    if (const std::string conflict = FileConflict(sim, file); !conflict.empty()) return Error(Place("files", file.path), conflict);
    if (file.folder) {
      sim.files.AddFolder(file.path);
    } else {
      sim.files.AddFile(file.path, file.bytes);
    }
  }
  for (const IniFileDescription& ini : d.ini) {
    if (ini.path.find('\\') != std::string::npos) {
      FileDescription file;
      file.path = ini.path;
      if (const std::string conflict = FileConflict(sim, file); !conflict.empty()) return Error(Place("ini", ini.path), conflict);
      sim.files.AddFolder(ParentPath(ini.path));
    }
    std::vector<p::sim::SimProfile::Entry> entries;
    for (const IniSection& section : ini.sections) {
      for (const IniEntry& entry : section.entries) entries.push_back({section.name, entry.key, entry.value});
    }
    const p::WinError error = sim.profile.WritePrivateProfileStrings(ini.path.c_str(), entries);
    if (error != p::kErrSuccess) return Error(Place("ini", ini.path), "cannot write the file (error " + std::to_string(error) + ")");
  }
  // Attributes and holders last: a read-only or held file takes no INI entries.
  for (const FileDescription& file : d.files) {
    if (!file.present) continue;
    if (file.attributes) sim.files.SetFileAttributes(file.path, *file.attributes);
    if (file.heldOpenSharing) sim.files.HoldOpen(file.path, *file.heldOpenSharing);
  }

  for (const RegistryKeyDescription& key : d.registry) {
    if (key.present) continue;
    p::KeyHandle root;
    std::string sub;
    SplitKeyPath(key.path, &root, &sub);
    DeleteKeyTree(registry, root, sub);
  }
  for (const RegistryKeyDescription& key : d.registry) {
    if (!key.present) continue;
    p::KeyHandle root, handle;
    std::string sub;
    SplitKeyPath(key.path, &root, &sub);
    if (registry.CreateKey(root, sub, p::kKeyAllAccess, &handle) != p::kErrSuccess) {
      return Error(Place("registry", key.path), "cannot make the key");
    }
    for (const NamedValue& value : key.values) {
      if (!value.value) {
        registry.DeleteValue(handle, value.name);
        continue;
      }
      p::RegistryValue raw;
      EncodeValue(*value.value, &raw.type, &raw.data);
      registry.SetValue(handle, value.name, raw);
    }
    registry.CloseKey(handle);
  }
  return std::nullopt;
}

std::optional<DescriptionError> LoadDescriptionText(std::string_view text, SimMachine& sim) {
  MachineDescription description;
  if (auto error = ReadDescription(text, &description)) return error;
  return LoadDescription(description, sim);
}

namespace {

struct RegistryKeyState {
  std::string path;
  bool hasSubKeys = false;
  std::vector<std::pair<std::string, p::RegistryValue>> values;
};

// Every key below the root in the order a walk down the tree meets them
// (each key, then its sub-keys in listing order). The walk keeps its own
// list of the keys open on the way down, not the stack, and opens each key
// below its parent's handle: a key of any depth can be described.
void CollectKeys(p::IRegistry& registry, p::KeyHandle root, const std::string& rootName,
                 std::vector<RegistryKeyState>* out) {
  struct Open {
    p::KeyHandle key;
    std::string sub;
    std::vector<std::string> children;
    size_t next = 0;
  };
  std::vector<Open> open;
  const auto visit = [&](p::KeyHandle parent, const std::string& name, std::string sub) {
    p::KeyHandle key;
    if (registry.OpenKey(parent, name, p::kKeyRead, &key) != p::kErrSuccess) return;
    RegistryKeyState state;
    state.path = sub.empty() ? rootName : rootName + "\\" + sub;
    std::string found;
    for (uint32_t i = 0; registry.EnumValue(key, i, &found) == p::kErrSuccess; ++i) {
      p::RegistryValue value;
      if (registry.QueryValue(key, found, &value) == p::kErrSuccess) state.values.emplace_back(found, value);
    }
    std::vector<std::string> children;
    for (uint32_t i = 0; registry.EnumKey(key, i, &found) == p::kErrSuccess; ++i) children.push_back(found);
    state.hasSubKeys = !children.empty();
    if (!sub.empty()) out->push_back(std::move(state));
    open.push_back(Open{key, std::move(sub), std::move(children)});
  };
  visit(root, "", "");
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.children.size()) {
      registry.CloseKey(top.key);
      open.pop_back();
      continue;
    }
    const std::string child = top.children[top.next++];
    const p::KeyHandle parent = top.key;
    std::string sub = top.sub.empty() ? child : top.sub + "\\" + child;
    visit(parent, child, std::move(sub));
  }
}

std::vector<RegistryKeyState> RegistryState(SimMachine& sim) {
  std::vector<RegistryKeyState> out;
  for (const char* root : {"HKCR", "HKCU", "HKLM", "HKU"}) CollectKeys(sim.registry, RootHandle(root), root, &out);
  return out;
}

bool IsBelow(const std::string& key, const std::string& ancestorKey) {
  return key.size() > ancestorKey.size() && key.compare(0, ancestorKey.size(), ancestorKey) == 0 &&
         key[ancestorKey.size()] == '\\';
}

// An INI file's entries in order, first of each section and key only, with
// blanks around names and values removed: what the profile functions read.
std::vector<IniSection> ReadIni(const std::string& text) {
  std::vector<IniSection> sections;
  std::map<std::string, size_t> sectionAt;          // folded name -> index
  std::vector<std::set<std::string>> keysOf;        // the folded keys of each section
  IniSection* current = nullptr;
  std::set<std::string>* currentKeys = nullptr;
  size_t pos = 0;
  const auto trim = [](std::string s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.erase(0, 1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    return s;
  };
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = trim(text.substr(pos, end - pos));
    pos = end;
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      const std::string name = trim(line.substr(1, line.find(']') == std::string::npos ? std::string::npos : line.find(']') - 1));
      const auto [at, fresh] = sectionAt.emplace(FoldAscii(name), sections.size());
      if (fresh) {
        sections.push_back(IniSection{name, {}});
        keysOf.emplace_back();
      }
      current = &sections[at->second];
      currentKeys = &keysOf[at->second];
      continue;
    }
    const size_t eq = line.find('=');
    if (!current || eq == std::string::npos) continue;
    const std::string key = trim(line.substr(0, eq));
    if (key.empty()) continue;
    if (currentKeys->insert(FoldAscii(key)).second) current->entries.push_back(IniEntry{key, trim(line.substr(eq + 1))});
  }
  return sections;
}

}  // namespace

MachineDescription DescribeSimMachine(SimMachine& sim) {
  MachineDescription d;
  SimMachine fresh;

  // The version record: the first kind with the same platform and version
  // numbers, with overrides for what differs from it.
  const p::OsVersionInfo& v = sim.system.Version();
  const VersionKind* kind = nullptr;
  for (const VersionKind& k : VersionKinds()) {
    if (!kind && k.platformId == v.platformId && k.major == v.majorVersion && k.minor == v.minorVersion) kind = &k;
  }
  if (!kind) kind = FindVersionKind("7");
  d.system.version = kind->name;
  if (v.platformId != kind->platformId) d.system.platformId = v.platformId;
  if (v.majorVersion != kind->major) d.system.major = v.majorVersion;
  if (v.minorVersion != kind->minor) d.system.minor = v.minorVersion;
  if (v.buildNumber != kind->build) d.system.build = v.buildNumber;
  if (v.servicePack[0]) d.system.servicePack = std::string(v.servicePack, strnlen(v.servicePack, sizeof v.servicePack));
  std::string name;
  if (sim.system.GetComputerName(4096, &name) == p::kErrSuccess) d.system.computerName = name;
  const p::Sid admins = p::sim::SimSystemInfo::AdministratorsSid();
  const auto& groups = sim.system.Groups();
  auto admin = std::find_if(groups.begin(), groups.end(), [&](const p::TokenGroup& g) { return g.sid == admins; });
  d.system.administrator = admin == groups.end() ? "no" : (admin->attributes & p::kSeGroupUseForDenyOnly) ? "deny-only" : "yes";
  const std::string env = CanonicalEnvironment(sim.printers.RunningEnvironment());
  d.system.environment = env.empty() ? sim.printers.RunningEnvironment() : env;

  // Folders that differ from a fresh machine's.
  const auto folder = [](p::IFileSystem& files, p::WinError (p::IFileSystem::*get)(uint32_t, std::string*)) {
    std::string path;
    (files.*get)(32768, &path);
    return path;
  };
  for (auto [target, get] : {std::pair{&d.folders.windows, &p::IFileSystem::GetWindowsDirectory},
                             {&d.folders.system, &p::IFileSystem::GetSystemDirectory},
                             {&d.folders.temp, &p::IFileSystem::GetTempPath},
                             {&d.folders.current, &p::IFileSystem::GetCurrentDirectory}}) {
    const std::string mine = folder(sim.files, get);
    if (mine != folder(fresh.files, get)) *target = mine;
  }

  // The spooler holds nothing on a fresh machine but its monitors and processor.
  for (const auto& entry : sim.printers.Entries()) {
    PrinterDescription printer;
    const p::PrinterInfo2& i = entry.info;
    if (entry.connection) {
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
    for (const auto& data : entry.data) printer.data.push_back(NamedValue{data.name, DecodeValue(data.type, data.bytes)});
    for (const p::JobInfo1& job : entry.jobs) printer.jobs.push_back(JobDescription{job.document});
    d.printers.push_back(std::move(printer));
  }
  for (const p::DriverInfo3& driver : sim.printers.Drivers()) {
    const std::string e = CanonicalEnvironment(driver.environment);
    d.drivers.push_back(DriverDescription{e.empty() ? driver.environment : e, driver.name, driver.version,
                                          driver.driverPath, driver.dataFile, driver.configFile, driver.helpFile,
                                          driver.dependentFiles});
  }
  const auto modules = [](const std::vector<p::sim::SimPrintMonitors::Entry>& mine,
                          const std::vector<p::sim::SimPrintMonitors::Entry>& standard, std::vector<SpoolerModule>* out) {
    for (const auto& m : mine) {
      const bool isStandard = std::any_of(standard.begin(), standard.end(), [&](const auto& s) {
        return NameKey(s.environment) == NameKey(m.environment) && NameKey(s.name) == NameKey(m.name) && s.dll == m.dll;
      });
      const std::string e = CanonicalEnvironment(m.environment);
      if (!isStandard) out->push_back(SpoolerModule{e.empty() ? m.environment : e, m.name, m.dll});
    }
  };
  modules(sim.monitors.Monitors(), fresh.monitors.Monitors(), &d.monitors);
  modules(sim.monitors.PrintProcessors(), fresh.monitors.PrintProcessors(), &d.printProcessors);

  // Services and shell folders that differ from a fresh machine's; those it
  // has and this one lacks show as absent.
  const auto services = sim.services.Entries();
  const auto standardServices = fresh.services.Entries();
  for (const auto& s : services) {
    const bool isStandard = std::any_of(standardServices.begin(), standardServices.end(), [&](const auto& f) {
      return f.name == s.name && f.state == s.state && f.stopDelay == s.stopDelay && f.markedForDelete == s.markedForDelete;
    });
    if (isStandard) continue;
    ServiceDescription service;
    service.name = s.name;
    service.state = s.state >= 1 && s.state <= 4 ? kServiceStates[s.state - 1] : "stopped";
    service.stopDelay = static_cast<uint32_t>(std::max(0, s.stopDelay));
    service.markedForDelete = s.markedForDelete;
    d.services.push_back(std::move(service));
  }
  for (const auto& f : standardServices) {
    if (!sim.services.Exists(f.name)) d.services.push_back(ServiceDescription{f.name, false, "stopped", 0, false});
  }
  const auto& shell = sim.shell.Folders();
  const auto& standardShell = fresh.shell.Folders();
  for (const auto& [csidl, path] : shell) {
    auto it = standardShell.find(csidl);
    if (it == standardShell.end() || it->second != path) d.shellFolders.push_back(ShellFolderDescription{csidl, path});
  }
  for (const auto& [csidl, path] : standardShell) {
    if (!shell.count(csidl)) d.shellFolders.push_back(ShellFolderDescription{csidl, std::nullopt});
  }

  std::map<p::DeviceNode, std::string> ids;
  for (const auto& node : sim.devices.Entries()) ids[node.node] = node.instanceId;
  for (const auto& node : sim.devices.Entries()) {
    auto parent = ids.find(node.parent);
    d.devices.push_back(DeviceDescription{node.instanceId, node.hardwareIds, parent == ids.end() ? "" : parent->second});
  }

  // Files, INI files and the registry against a machine loaded with all of
  // the above, so that what it implies (the default printer's WIN.INI line)
  // is not repeated.
  SimMachine baseline;
  LoadDescription(d, baseline);

  std::map<std::string, p::sim::SimFiles::Entry> before;
  for (auto& e : baseline.files.Entries()) before.emplace(NameKey(e.path), std::move(e));
  std::vector<FileDescription> files;
  std::vector<std::string> keys;  // NameKey of each entry of `files`
  for (const auto& e : sim.files.Entries()) {
    const std::string key = NameKey(e.path);
    auto old = before.find(key);
    const uint32_t standardAttributes = e.folder ? p::kFileAttributeDirectory : p::kFileAttributeArchive;
    const bool same = old != before.end() && old->second.folder == e.folder && old->second.attributes == e.attributes &&
                      old->second.bytes == e.bytes && old->second.heldOpen == e.heldOpen &&
                      (!e.heldOpen || old->second.heldShare == e.heldShare);
    if (same) continue;
    FileDescription file;
    file.path = e.path;
    file.folder = e.folder;
    file.bytes = e.bytes;
    // Loading gives a file the archive bit and a folder none.
    if (e.attributes != standardAttributes) file.attributes = e.attributes & ~p::kFileAttributeDirectory;
    if (e.heldOpen) file.heldOpenSharing = e.heldShare;
    files.push_back(std::move(file));
    keys.push_back(key);
  }
  // A new folder with nothing to say of its own is implied by what is below it.
  // The keys in order: whatever lies below a folder comes first among the
  // keys from its key and a backslash on.
  std::vector<std::string> sortedKeys = keys;
  std::sort(sortedKeys.begin(), sortedKeys.end());
  const auto hasBelow = [&sortedKeys](const std::string& folder) {
    const auto it = std::lower_bound(sortedKeys.begin(), sortedKeys.end(), folder + "\\");
    return it != sortedKeys.end() && IsBelow(*it, folder);
  };
  std::vector<FileDescription> kept;
  for (size_t i = 0; i < files.size(); ++i) {
    const bool implied = files[i].folder && !files[i].attributes && !files[i].heldOpenSharing && !before.count(keys[i]) &&
                         hasBelow(keys[i]);
    if (!implied) kept.push_back(std::move(files[i]));
  }
  std::set<std::string> gone;
  for (const auto& [key, e] : before) {
    if (sim.files.Exists(e.path)) continue;
    gone.insert(key);
  }
  for (const auto& [key, e] : before) {
    if (!gone.count(key)) continue;
    const bool parentGone = gone.count(NameKey(ParentPath(e.path))) && NameKey(ParentPath(e.path)) != key;
    if (!parentGone) {
      FileDescription file;
      file.path = e.path;
      file.present = false;
      kept.push_back(std::move(file));
    }
  }

  // INI files by their entries where that gives their text exactly.
  std::vector<bool> asIni(kept.size(), false);
  for (size_t i = 0; i < kept.size(); ++i) {
    const FileDescription& f = kept[i];
    const bool iniName = f.path.size() > 4 && SameNameAscii(f.path.substr(f.path.size() - 4), ".ini");
    if (!f.present || f.folder || !iniName || f.attributes || f.heldOpenSharing || !IsUtf8(f.bytes) ||
        f.bytes.find('\0') != std::string::npos) {
      continue;
    }
    auto old = before.find(NameKey(f.path));
    const std::vector<IniSection> now = ReadIni(f.bytes);
    const std::vector<IniSection> was = old == before.end() ? std::vector<IniSection>{} : ReadIni(old->second.bytes);
    // What the file held before, by folded section and key (each once: the
    // reader keeps the first).
    std::map<std::string, std::map<std::string, std::string>> previous;
    for (const IniSection& w : was) {
      auto& entries = previous[FoldAscii(w.name)];
      for (const IniEntry& e : w.entries) entries.emplace(FoldAscii(e.key), e.value);
    }
    IniFileDescription ini;
    ini.path = f.path;
    for (const IniSection& s : now) {
      IniSection changed{s.name, {}};
      const auto section = previous.find(FoldAscii(s.name));
      for (const IniEntry& e : s.entries) {
        bool same = false;
        if (section != previous.end()) {
          const auto entry = section->second.find(FoldAscii(e.key));
          same = entry != section->second.end() && entry->second == e.value;
        }
        if (!same) changed.entries.push_back(e);
      }
      if (!changed.entries.empty()) ini.sections.push_back(std::move(changed));
    }
    if (ini.sections.empty()) continue;
    d.ini.push_back(std::move(ini));
    asIni[i] = true;
  }

  // The registry: new keys with their values, changed values of old keys,
  // and what is gone.
  const std::vector<RegistryKeyState> now = RegistryState(sim);
  const std::vector<RegistryKeyState> was = RegistryState(baseline);
  std::map<std::string, const RegistryKeyState*> wasByKey;
  for (const RegistryKeyState& k : was) wasByKey[NameKey(k.path)] = &k;
  std::set<std::string> nowKeys;
  for (const RegistryKeyState& k : now) {
    nowKeys.insert(NameKey(k.path));
    auto old = wasByKey.find(NameKey(k.path));
    RegistryKeyDescription key;
    key.path = k.path;
    if (old == wasByKey.end()) {
      if (k.values.empty() && k.hasSubKeys) continue;  // implied by the keys below
      for (const auto& [valueName, value] : k.values) key.values.push_back(NamedValue{valueName, DecodeValue(value.type, value.data)});
      d.registry.push_back(std::move(key));
      continue;
    }
    // The values on both sides by name, so that a key of many values costs
    // their number.
    std::map<std::string, const p::RegistryValue*> oldByName;
    for (const auto& entry : old->second->values) oldByName.emplace(entry.first, &entry.second);
    std::set<std::string> nowNames;
    for (const auto& entry : k.values) {
      nowNames.insert(NameKey(entry.first));
      const auto o = oldByName.find(entry.first);
      const bool same = o != oldByName.end() && o->second->type == entry.second.type && o->second->data == entry.second.data;
      if (!same) key.values.push_back(NamedValue{entry.first, DecodeValue(entry.second.type, entry.second.data)});
    }
    for (const auto& entry : old->second->values) {
      if (!nowNames.count(NameKey(entry.first))) key.values.push_back(NamedValue{entry.first, std::nullopt});
    }
    if (!key.values.empty()) d.registry.push_back(std::move(key));
  }
  for (const RegistryKeyState& k : was) {
    if (nowKeys.count(NameKey(k.path))) continue;
    const size_t cut = k.path.find_last_of('\\');
    const std::string parent = k.path.substr(0, cut);
    const bool parentGone = parent.find('\\') != std::string::npos && wasByKey.count(NameKey(parent)) && !nowKeys.count(NameKey(parent));
    if (!parentGone) d.registry.push_back(RegistryKeyDescription{k.path, false, {}});
  }

  // Whatever INI form does not write the file's exact text goes back to its text.
  const auto gatherFiles = [&] {
    d.files.clear();
    for (size_t i = 0; i < kept.size(); ++i) {
      if (!asIni[i]) d.files.push_back(kept[i]);
    }
  };
  gatherFiles();
  if (!d.ini.empty()) {
    SimMachine check;
    LoadDescription(d, check);
    std::multimap<std::string, size_t> givenAsIni;  // NameKey of the path -> index in `kept`
    for (size_t i = 0; i < kept.size(); ++i) {
      if (asIni[i]) givenAsIni.emplace(NameKey(kept[i].path), i);
    }
    std::vector<IniFileDescription> exact;
    for (IniFileDescription& ini : d.ini) {
      if (check.files.Exists(ini.path) && check.files.Contents(ini.path) == sim.files.Contents(ini.path)) {
        exact.push_back(std::move(ini));
        continue;
      }
      const auto [from, to] = givenAsIni.equal_range(NameKey(ini.path));
      for (auto it = from; it != to; ++it) asIni[it->second] = false;
    }
    d.ini = std::move(exact);
    gatherFiles();
  }
  return d;
}

}  // namespace prunex::machine
