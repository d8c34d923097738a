// The version record and the token, the folders the file system names,
// services and shell folders.
#include "tools/machine_description/sim_domains.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "tools/machine_description/description_values.h"

namespace prunex::machine {

namespace p = platform;

namespace {

// Returns the position of `state` in kServiceStates plus one, so the second entry gives 2. Text
// that matches none of the four entries falls back to kServiceStopped. DescribeServices maps
// numbers back to text the same way.
uint32_t ServiceStateValue(const std::string& state) {
  for (uint32_t i = 0; i < 4; ++i) {
    if (state == kServiceStates[i]) return i + 1;  // SERVICE_STOPPED is 1
  }
  return p::kServiceStopped;
}

}  // namespace

// Writes the described version, service pack and computer name into the simulated system. It then
// changes the token's Administrators group: "no" removes the group and "deny-only" marks it
// deny-only. Any other text leaves it as it is, and a token without the group never gains it. The
// printers and the spooler both get the same environment.
std::optional<DescriptionError> LoadSystem(const MachineDescription& d, SimMachine& sim) {
  // ResolveVersion turns the description's version kind and its overrides into the numbers the
  // setters need.
  const VersionRecord version = ResolveVersion(d.system);
  sim.system.SetVersion(version.platformId, version.major, version.minor, version.build);
  sim.system.SetServicePack(version.servicePack);
  sim.system.SetComputerName(d.system.computerName);
  auto& groups = sim.system.Groups();
  const p::Sid admins = p::sim::SimSystemInfo::AdministratorsSid();
  auto admin = std::find_if(groups.begin(), groups.end(), [&](const p::TokenGroup& g) { return g.sid == admins; });
  // The two texts exclude each other, so once the group is erased here, the next line never uses
  // the erased iterator.
  if (d.system.administrator == "no" && admin != groups.end()) groups.erase(admin);
  // This assignment replaces the group's whole attribute set; it does not add a flag to the
  // attributes already there.
  if (d.system.administrator == "deny-only" && admin != groups.end()) admin->attributes = p::kSeGroupUseForDenyOnly;
  sim.printers.SetRunningEnvironment(d.system.environment);
  sim.spooler.SetRunningEnvironment(d.system.environment);
  return std::nullopt;
}

// The version record: the first kind with the same platform and version
// numbers, with overrides for what differs from it.
void DescribeSystem(SimMachine& sim, SimMachine& /*reference*/, MachineDescription* out) {
  const p::OsVersionInfo& v = sim.system.Version();
  // The kind is the first entry that matches on platform, major and minor; the build number takes
  // no part in the match. If no kind matches, "7" is used, and each field that differs from the
  // chosen kind is written as an override.
  const VersionKind* kind = nullptr;
  for (const VersionKind& k : VersionKinds()) {
    if (!kind && k.platformId == v.platformId && k.major == v.majorVersion && k.minor == v.minorVersion) kind = &k;
  }
  if (!kind) kind = FindVersionKind("7");
  out->system.version = kind->name;
  if (v.platformId != kind->platformId) out->system.platformId = v.platformId;
  if (v.majorVersion != kind->major) out->system.major = v.majorVersion;
  if (v.minorVersion != kind->minor) out->system.minor = v.minorVersion;
  if (v.buildNumber != kind->build) out->system.build = v.buildNumber;
  // The service pack field is a fixed-size array. strnlen keeps the copy inside the array even
  // without a terminator, and an empty first character leaves the override unset.
  if (v.servicePack[0]) out->system.servicePack = std::string(v.servicePack, strnlen(v.servicePack, sizeof v.servicePack));
  std::string name;
  if (sim.system.GetComputerName(4096, &name) == p::kErrSuccess) out->system.computerName = name;
  const p::Sid admins = p::sim::SimSystemInfo::AdministratorsSid();
  const auto& groups = sim.system.Groups();
  auto admin = std::find_if(groups.begin(), groups.end(), [&](const p::TokenGroup& g) { return g.sid == admins; });
  // This maps the group back to the texts LoadSystem reads: absent gives "no", the deny-only flag
  // gives "deny-only", and anything else gives "yes".
  out->system.administrator = admin == groups.end() ? "no" : (admin->attributes & p::kSeGroupUseForDenyOnly) ? "deny-only" : "yes";
  const std::string env = CanonicalEnvironment(sim.printers.RunningEnvironment());
  // The canonical spelling is used when CanonicalEnvironment recognises the text; otherwise the
  // raw text is kept. Only the printers' copy is read, because LoadSystem gives the printers and
  // the spooler the same value.
  out->system.environment = env.empty() ? sim.printers.RunningEnvironment() : env;
}

// Each non-empty folder is first created in the simulated file system and then made the named
// directory. An empty field keeps the fresh machine's folder, which is how DescribeFolders writes
// "unchanged".
std::optional<DescriptionError> LoadFolders(const MachineDescription& d, SimMachine& sim) {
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
  return std::nullopt;
}

// Folders that differ from a fresh machine's.
void DescribeFolders(SimMachine& sim, SimMachine& fresh, MachineDescription* out) {
  const auto folder = [](p::IFileSystem& files, p::WinError (p::IFileSystem::*get)(uint32_t, std::string*)) {
    std::string path;
    (files.*get)(32768, &path);
    return path;
  };
  // Each output field is paired with its getter through a member-function pointer. A field is set
  // only when this machine's folder differs from the fresh one's, so an empty field round-trips
  // through LoadFolders.
  for (auto [target, get] : {std::pair{&out->folders.windows, &p::IFileSystem::GetWindowsDirectory},
                             {&out->folders.system, &p::IFileSystem::GetSystemDirectory},
                             {&out->folders.temp, &p::IFileSystem::GetTempPath},
                             {&out->folders.current, &p::IFileSystem::GetCurrentDirectory}}) {
    const std::string mine = folder(sim.files, get);
    if (mine != folder(fresh.files, get)) *target = mine;
  }
}

std::optional<DescriptionError> LoadServices(const MachineDescription& d, SimMachine& sim) {
  for (const ServiceDescription& service : d.services) {
    // A service described as absent is removed, and its other fields are ignored.
    if (!service.present) {
      sim.services.Remove(service.name);
      continue;
    }
    sim.services.AddService(service.name, ServiceStateValue(service.state));
    sim.services.SetStopDelay(service.name, static_cast<int>(service.stopDelay));
    sim.services.SetMarkedForDelete(service.name, service.markedForDelete);
  }
  return std::nullopt;
}

// Services that differ from a fresh machine's; those it has and this one
// lacks show as absent.
void DescribeServices(SimMachine& sim, SimMachine& fresh, MachineDescription* out) {
  const auto services = sim.services.Entries();
  const auto standardServices = fresh.services.Entries();
  // A service counts as standard only when the fresh machine has one with the same name and the
  // same state, stop delay and delete mark. Any difference writes the whole service.
  for (const auto& s : services) {
    const bool isStandard = std::any_of(standardServices.begin(), standardServices.end(), [&](const auto& f) {
      return f.name == s.name && f.state == s.state && f.stopDelay == s.stopDelay && f.markedForDelete == s.markedForDelete;
    });
    if (isStandard) continue;
    ServiceDescription service;
    service.name = s.name;
    // A state number outside 1 to 4 is written as "stopped", which ServiceStateValue reads back as
    // kServiceStopped.
    service.state = s.state >= 1 && s.state <= 4 ? kServiceStates[s.state - 1] : "stopped";
    // A negative stop delay is written as 0, because the description field is unsigned.
    service.stopDelay = static_cast<uint32_t>(std::max(0, s.stopDelay));
    service.markedForDelete = s.markedForDelete;
    out->services.push_back(std::move(service));
  }
  for (const auto& f : standardServices) {
    // A standard service missing here is written as absent. The state, delay and mark are fixed
    // fillers that LoadServices skips for absent entries.
    if (!sim.services.Exists(f.name)) out->services.push_back(ServiceDescription{f.name, false, "stopped", 0, false});
  }
}

std::optional<DescriptionError> LoadShellFolders(const MachineDescription& d, SimMachine& sim) {
  // A folder without a path is written as an empty path, which is how DescribeShellFolders' absent
  // entries come back.
  for (const ShellFolderDescription& folder : d.shellFolders) sim.shell.SetFolder(folder.csidl, folder.path.value_or(""));
  return std::nullopt;
}

// Shell folders that differ from a fresh machine's; those it has and this
// one lacks show as absent.
void DescribeShellFolders(SimMachine& sim, SimMachine& fresh, MachineDescription* out) {
  const auto& shell = sim.shell.Folders();
  const auto& standardShell = fresh.shell.Folders();
  for (const auto& [csidl, path] : shell) {
    auto it = standardShell.find(csidl);
    // A folder is written when the fresh machine lacks its CSIDL or has a different path for it.
    if (it == standardShell.end() || it->second != path) out->shellFolders.push_back(ShellFolderDescription{csidl, path});
  }
  for (const auto& [csidl, path] : standardShell) {
    if (!shell.count(csidl)) out->shellFolders.push_back(ShellFolderDescription{csidl, std::nullopt});
  }

}

}  // namespace prunex::machine
