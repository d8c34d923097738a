// What this machine is (version, token, folders, shell folders: only read),
// its services and its device nodes.
#include "tools/stager/stager.h"  // first: the Windows headers

#include <setupapi.h>
#include <shlobj.h>


namespace prunex::stager {

using machine::DeviceDescription;
using machine::MachineDescription;
using machine::ServiceDescription;

namespace {

// Device setup class under which StageDevices creates each node and its info list.
const GUID kPrinterClass = {0x4d36e979, 0xe325, 0x11ce, {0xbf, 0xc1, 0x08, 0x00, 0x2b, 0xe1, 0x03, 0x18}};
// Indexed by a service state minus one, so 1 is "stopped" and 4 is "running".
const char* const kStates[] = {"stopped", "start pending", "stop pending", "running"};

// Facts in this file are only read, so a match is staged as already so and a mismatch is reported
// as not here, together with the value found.
void Check(Report& report, const std::string& what, bool same, const std::string& here) {
  if (same) {
    report.Staged(what + " (already so)");
  } else {
    report.NotHere(what, std::string("this machine has ") + here + ", and it cannot be changed");
  }
}

// Both calls return 0 on failure and the required size when the buffer is too small, so either
// case yields an empty string.
std::string WindowsFolder(bool system) {
  char path[MAX_PATH] = {};
  const UINT n = system ? ::GetSystemDirectoryA(path, MAX_PATH) : ::GetWindowsDirectoryA(path, MAX_PATH);
  return std::string(path, n < MAX_PATH ? n : 0);
}

// GetTempPathA returns the length without the NUL, so any length up to MAX_PATH fits the
// MAX_PATH+1 buffer, and a larger one means it did not fit.
std::string TempFolder() {
  char path[MAX_PATH + 1] = {};
  const DWORD n = ::GetTempPathA(MAX_PATH + 1, path);
  return std::string(path, n <= MAX_PATH ? n : 0);
}

std::string CurrentFolder() {
  char path[MAX_PATH] = {};
  const DWORD n = ::GetCurrentDirectoryA(MAX_PATH, path);
  return std::string(path, n < MAX_PATH ? n : 0);
}

// "yes", "no" or "deny-only", as the description says it.
std::string AdministratorState() {
  // Builds the builtin Administrators group SID, then looks for it among the process token's
  // groups. If the SID cannot be built, the answer is "no".
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (!::AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0,
                                  &admins)) {
    return "no";
  }
  std::string state = "no";
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token)) {
    DWORD needed = 0;
    ::GetTokenInformation(token, TokenGroups, nullptr, 0, &needed);
    std::vector<char> buffer(needed + sizeof(TOKEN_GROUPS));
    if (::GetTokenInformation(token, TokenGroups, buffer.data(), static_cast<DWORD>(buffer.size()), &needed)) {
      const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buffer.data());
      for (DWORD i = 0; i < groups->GroupCount; ++i) {
        if (!::EqualSid(groups->Groups[i].Sid, admins)) continue;
        const DWORD a = groups->Groups[i].Attributes;
        // Deny-only wins over enabled, and a group that is present but neither gives "no". Should
        // the SID appear twice, the last entry decides.
        state = (a & SE_GROUP_USE_FOR_DENY_ONLY) ? "deny-only" : (a & SE_GROUP_ENABLED) ? "yes" : "no";
      }
    }
    ::CloseHandle(token);
  }
  ::FreeSid(admins);
  return state;
}

// The result of GetVersionExA is not checked, so on failure the fields stay zero.
machine::VersionRecord RealVersion() {
  OSVERSIONINFOEXA info{};
  info.dwOSVersionInfoSize = sizeof info;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  ::GetVersionExA(reinterpret_cast<OSVERSIONINFOA*>(&info));
#pragma GCC diagnostic pop
  return machine::VersionRecord{info.dwPlatformId, info.dwMajorVersion, info.dwMinorVersion, info.dwBuildNumber,
                                info.szCSDVersion};
}

// size goes in as the buffer length with the NUL and comes back as the name length without it.
// Failure gives an empty name.
std::string ComputerName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  return ::GetComputerNameA(name, &size) ? std::string(name, size) : std::string();
}

// The native architecture is used, so a 32-bit process on 64-bit Windows still reports "Windows
// x64". Every architecture other than AMD64 reports "Windows NT x86".
std::string Environment() {
  SYSTEM_INFO info{};
  ::GetNativeSystemInfo(&info);
  return info.wProcessorArchitecture == PROCESSOR_ARCHITECTURE_AMD64 ? "Windows x64" : "Windows NT x86";
}

// nullopt, as opposed to a path, is how a missing folder is told apart when it is compared or
// described.
std::optional<std::string> ShellFolder(int csidl) {
  char path[MAX_PATH] = {};
  if (FAILED(::SHGetFolderPathA(nullptr, csidl, nullptr, 0, path))) return std::nullopt;
  return ToDescriptionPath(path);
}

// 4 gives "running". A state outside 1 to 4, such as 7 (SERVICE_PAUSED), gives "state 7".
std::string ServiceState(DWORD state) {
  return state >= 1 && state <= 4 ? kStates[state - 1] : std::string("state ") + std::to_string(state);
}

// Polls up to 100 times, 100 ms apart, which is about ten seconds. A failed query uses up an
// attempt like a wrong state.
bool WaitForState(SC_HANDLE service, DWORD want) {
  for (int i = 0; i < 100; ++i) {
    SERVICE_STATUS status{};
    if (::QueryServiceStatus(service, &status) && status.dwCurrentState == want) return true;
    ::Sleep(100);
  }
  return false;
}

void StageService(SC_HANDLE manager, const ServiceDescription& d, Report& report) {
  const std::string what = std::string("service ") + Quoted(d.name);
  // Any failure to open, not only a missing service, is treated as absence below.
  SC_HANDLE service = ::OpenServiceA(manager, d.name.c_str(), SERVICE_ALL_ACCESS);
  if (!d.present) {
    if (!service) {
      report.Staged(what + " (not there)");
      return;
    }
    SERVICE_STATUS status{};
    ::ControlService(service, SERVICE_CONTROL_STOP, &status);
    const bool deleted = ::DeleteService(service);
    const DWORD error = ::GetLastError();
    ::CloseServiceHandle(service);
    if (deleted) {
      report.Staged(what + " (taken away)");
    } else {
      report.Failed(what, std::string("DeleteService: ") + ErrorText(error));
    }
    return;
  }
  // Only a service created here runs this program, and so only it is handed the state to report
  // when started.
  const bool ours = !service;
  if (!service) {
    // The created service runs this program with "service" and the name. It is demand-start, so
    // nothing starts it until StageService does.
    const std::string binary = QuoteArgument(SelfPath()) + " service " + QuoteArgument(d.name);
    service = ::CreateServiceA(manager, d.name.c_str(), d.name.c_str(), SERVICE_ALL_ACCESS, SERVICE_WIN32_OWN_PROCESS,
                               SERVICE_DEMAND_START, SERVICE_ERROR_IGNORE, binary.c_str(), nullptr, nullptr, nullptr,
                               nullptr, nullptr);
    if (!service) {
      report.Failed(what, std::string("CreateService: ") + ErrorText(::GetLastError()));
      return;
    }
  }
  SERVICE_STATUS status{};
  ::QueryServiceStatus(service, &status);
  const std::string now = ServiceState(status.dwCurrentState);
  // The comparison is by the words ServiceState produces, so the description's state must use
  // those same words.
  bool done = now == d.state;
  if (!done && d.state == "stopped") {
    ::ControlService(service, SERVICE_CONTROL_STOP, &status);
    done = WaitForState(service, SERVICE_STOPPED);
  } else if (!done && now == "stopped" && !ours && d.state != "running") {
    report.NotHere(what, "a service of another program can be started, not left " + d.state);
    ::CloseServiceHandle(service);
    return;
  } else if (!done && now == "stopped") {
    // A service made here runs this program, which reports the state it is
    // started for; another program's service is only started.
    const char* args[] = {d.name.c_str(), d.state.c_str()};
    // A service made here gets its name and wanted state as start arguments. For example, "start
    // pending" makes this call wait for SERVICE_START_PENDING, while any state other than
    // "running" or "start pending" waits for SERVICE_STOP_PENDING.
    if (::StartServiceA(service, ours ? 2 : 0, ours ? args : nullptr)) {
      const DWORD want = d.state == "running" ? SERVICE_RUNNING
                         : d.state == "start pending" ? SERVICE_START_PENDING
                                                      : SERVICE_STOP_PENDING;
      done = WaitForState(service, want);
    }
  }
  // The state is queried again so the report names where the service actually ended up.
  if (!done) {
    ::QueryServiceStatus(service, &status);
    report.Failed(what, std::string("it is ") + ServiceState(status.dwCurrentState) + ", not " + d.state);
  } else {
    report.Staged(what + " (" + d.state + ")");
  }
  // These two fields are reported as not reproducible even when the state itself was staged.
  if (d.stopDelay > 0) {
    report.NotHere(what + " stopDelay", "a stop that stays pending for a number of status queries is the simulation's");
  }
  if (d.markedForDelete) report.NotHere(what + " markedForDelete", "no other program holds the service open here");
  ::CloseServiceHandle(service);
}

}  // namespace

// Only fields that differ from a default-constructed description are checked, because this
// machine's identity can be read but not changed.
void StageSystem(const MachineDescription& d, Report& report) {
  const MachineDescription standard;
  const machine::SystemDescription& s = d.system;
  const machine::SystemDescription& o = standard.system;
  // Any explicit version field triggers the check. The service pack is compared only when the
  // description names one.
  if (s.version != o.version || s.platformId || s.major || s.minor || s.build || s.servicePack) {
    const machine::VersionRecord want = machine::ResolveVersion(s);
    const machine::VersionRecord here = RealVersion();
    const bool same = want.platformId == here.platformId && want.major == here.major && want.minor == here.minor &&
                      want.build == here.build && (!s.servicePack || want.servicePack == here.servicePack);
    Check(report, "system version", same,
          std::to_string(here.major) + "." + std::to_string(here.minor) + "." + std::to_string(here.build));
  }
  if (s.computerName != o.computerName) {
    const std::string here = ComputerName();
    Check(report, "system computerName", SameName(here, s.computerName), here);
  }
  if (s.administrator != o.administrator) {
    const std::string here = AdministratorState();
    Check(report, "system administrator", here == s.administrator, here);
  }
  if (s.environment != o.environment) {
    const std::string here = Environment();
    Check(report, "system environment", here == s.environment, here);
  }
  // All four real folders are read up front, but entries the description leaves empty are skipped.
  // Real paths are converted to description form before SameName compares them.
  const std::pair<const char*, std::pair<const std::string*, std::string>> folders[] = {
      {"windows", {&d.folders.windows, WindowsFolder(false)}},
      {"system", {&d.folders.system, WindowsFolder(true)}},
      {"temp", {&d.folders.temp, TempFolder()}},
      {"current", {&d.folders.current, CurrentFolder()}},
  };
  for (const auto& [name, folder] : folders) {
    if (folder.first->empty()) continue;
    const std::string here = ToDescriptionPath(folder.second);
    Check(report, std::string("folder ") + name, SameName(here, *folder.first), here);
  }
}

void StageShellFolders(const MachineDescription& d, Report& report) {
  for (const auto& folder : d.shellFolders) {
    const std::string name = machine::ShellFolderName(folder.csidl);
    const std::string what = std::string("shell folder ") + Quoted(name.empty() ? std::to_string(folder.csidl) : name);
    const std::optional<std::string> here = ShellFolder(folder.csidl);
    // Both absent counts as a match, while one present and one absent is a mismatch.
    const bool same = here.has_value() == folder.path.has_value() && (!here || SameName(*here, *folder.path));
    Check(report, what, same, here ? *here : "no such folder");
  }
}

void StageServices(const MachineDescription& d, Report& report) {
  if (d.services.empty()) return;
  // Nothing is opened when there are no services. If the manager cannot be opened, one failure
  // stands for every service.
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
  if (!manager) {
    report.Failed("services", std::string("OpenSCManager: ") + ErrorText(::GetLastError()));
    return;
  }
  for (const ServiceDescription& service : d.services) StageService(manager, service, report);
  ::CloseServiceHandle(manager);
}

// Each device gets its own info list under the class above, and the list is destroyed after every
// attempt, whether it succeeded or not.
void StageDevices(const MachineDescription& d, Report& report) {
  for (const DeviceDescription& device : d.devices) {
    const std::string what = std::string("device ") + Quoted(device.instanceId);
    HDEVINFO set = ::SetupDiCreateDeviceInfoList(&kPrinterClass, nullptr);
    if (set == INVALID_HANDLE_VALUE) {
      report.Failed(what, std::string("SetupDiCreateDeviceInfoList: ") + ErrorText(::GetLastError()));
      continue;
    }
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    bool ok = ::SetupDiCreateDeviceInfoA(set, device.instanceId.c_str(), &kPrinterClass, nullptr, nullptr, 0, &data);
    DWORD error = ok ? 0 : ::GetLastError();
    if (ok) {
      std::string ids;
      // The hardware ids form a multi-string, each followed by a NUL plus one final NUL. {"A","B"}
      // gives "A\0B\0\0", 5 bytes, and with no ids the property is not set.
      for (const std::string& id : device.hardwareIds) ids += id + std::string(1, '\0');
      ids += '\0';
      if (!device.hardwareIds.empty()) {
        ok = ::SetupDiSetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, reinterpret_cast<const BYTE*>(ids.data()),
                                                 static_cast<DWORD>(ids.size()));
      }
      // Registering is what keeps the node after the info list is destroyed. It runs only if the
      // earlier steps worked.
      ok = ok && ::SetupDiRegisterDeviceInfo(set, &data, 0, nullptr, nullptr, nullptr);
      if (!ok) error = ::GetLastError();
    }
    ::SetupDiDestroyDeviceInfoList(set);
    if (!ok) {
      report.Failed(what, ErrorText(error));
      continue;
    }
    report.Staged(what);
    if (!device.parent.empty()) {
      // The description's parent is never applied, so naming one is always reported, even after a
      // successful staging.
      report.NotHere(what + " parent", "a device node made here has no parent but the root");
    }
  }
}

void DescribeServices(const MachineDescription& scope, MachineDescription* out) {
  if (scope.services.empty()) return;
  // Connect and query-status rights are enough for reading. If the manager cannot be opened, no
  // services are described at all.
  SC_HANDLE manager = ::OpenSCManagerA(nullptr, nullptr, SC_MANAGER_CONNECT);
  if (!manager) return;
  for (const ServiceDescription& want : scope.services) {
    ServiceDescription got;
    got.name = want.name;
    SC_HANDLE service = ::OpenServiceA(manager, want.name.c_str(), SERVICE_QUERY_STATUS);
    SERVICE_STATUS status{};
    if (!service) {
      got.present = false;
    } else {
      // A service that opens but cannot be queried is described as stopped.
      got.state = ::QueryServiceStatus(service, &status) ? ServiceState(status.dwCurrentState) : "stopped";
      ::CloseServiceHandle(service);
    }
    out->services.push_back(got);
  }
  ::CloseServiceHandle(manager);
}

void DescribeDevices(const MachineDescription& scope, MachineDescription* out) {
  for (const DeviceDescription& want : scope.devices) {
    // A null class lets the device be found whatever its class. A device that cannot be opened
    // adds nothing, not even an absent entry.
    HDEVINFO set = ::SetupDiCreateDeviceInfoList(nullptr, nullptr);
    if (set == INVALID_HANDLE_VALUE) continue;
    SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    if (::SetupDiOpenDeviceInfoA(set, want.instanceId.c_str(), nullptr, 0, &data)) {
      DeviceDescription got;
      char id[512] = {};
      // The instance id is the one the system reports, falling back on the requested one.
      got.instanceId = ::SetupDiGetDeviceInstanceIdA(set, &data, id, sizeof id, nullptr) ? id : want.instanceId;
      DWORD type = 0, needed = 0;
      ::SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type, nullptr, 0, &needed);
      std::string ids(needed, '\0');
      if (needed > 0 && ::SetupDiGetDeviceRegistryPropertyA(set, &data, SPDRP_HARDWAREID, &type,
                                                             reinterpret_cast<BYTE*>(ids.data()), needed, &needed)) {
        // Walks the multi-string until an empty entry or a missing NUL. "A\0B\0\0" yields "A" at 0
        // and "B" at 2, then stops at 4.
        for (size_t at = 0; at < ids.size();) {
          const size_t end = ids.find('\0', at);
          if (end == std::string::npos || end == at) break;
          got.hardwareIds.push_back(ids.substr(at, end - at));
          at = end + 1;
        }
      }
      out->devices.push_back(got);
    }
    ::SetupDiDestroyDeviceInfoList(set);
  }
}

// The first known version kind whose platform, major and minor match is named. Fields that differ
// from that kind are written as overrides, and the build is written whenever it differs. An
// unmatched version is named "7" with platform, major and minor all written out.
void DescribeSystem(const MachineDescription& scope, MachineDescription* out) {
  const machine::SystemDescription standard;
  const machine::SystemDescription& s = scope.system;
  if (s.version != standard.version || s.platformId || s.major || s.minor || s.build || s.servicePack) {
    const machine::VersionRecord here = RealVersion();
    const machine::VersionKind* kind = nullptr;
    for (const machine::VersionKind& k : machine::VersionKinds()) {
      if (!kind && k.platformId == here.platformId && k.major == here.major && k.minor == here.minor) kind = &k;
    }
    out->system.version = kind ? kind->name : "7";
    const machine::VersionKind* base = machine::FindVersionKind(out->system.version);
    if (!kind || base->platformId != here.platformId) out->system.platformId = here.platformId;
    if (!kind || base->major != here.major) out->system.major = here.major;
    if (!kind || base->minor != here.minor) out->system.minor = here.minor;
    if (base->build != here.build) out->system.build = here.build;
    if (!here.servicePack.empty()) out->system.servicePack = here.servicePack;
  }
  // Each remaining fact is read only when the scope sets that field away from the default.
  if (s.computerName != standard.computerName) out->system.computerName = ComputerName();
  if (s.administrator != standard.administrator) out->system.administrator = AdministratorState();
  if (s.environment != standard.environment) out->system.environment = Environment();
  if (!scope.folders.windows.empty()) out->folders.windows = ToDescriptionPath(WindowsFolder(false));
  if (!scope.folders.system.empty()) out->folders.system = ToDescriptionPath(WindowsFolder(true));
  if (!scope.folders.temp.empty()) out->folders.temp = ToDescriptionPath(TempFolder());
  if (!scope.folders.current.empty()) out->folders.current = ToDescriptionPath(CurrentFolder());
  for (const auto& folder : scope.shellFolders) {
    out->shellFolders.push_back(machine::ShellFolderDescription{folder.csidl, ShellFolder(folder.csidl)});
  }
}

}  // namespace prunex::stager
