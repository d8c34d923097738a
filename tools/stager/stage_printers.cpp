// Drivers, port monitors, print processors and printers: staged through the
// spooler's own functions and read back the same way.
#include "tools/stager/stager.h"  // first: the Windows headers

#include <winspool.h>

#include <cstring>
#include <vector>


namespace prunex::stager {

using machine::DataValue;
using machine::DriverDescription;
using machine::MachineDescription;
using machine::PrinterDescription;
using machine::SpoolerModule;

namespace {

// Bits removed from a read printer's attributes before comparing: the default bit is carried by
// isDefault (StagePrinter adds it back when adding a printer), and the local and network bits are
// not part of what a description holds.
constexpr DWORD kOwnAttributes = PRINTER_ATTRIBUTE_LOCAL | PRINTER_ATTRIBUTE_NETWORK | PRINTER_ATTRIBUTE_DEFAULT;

// The registry text types; StagePrinter uses this to find text data that a description gives as
// raw bytes.
bool IsTextType(uint32_t type) { return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ; }

// The ANSI spooler functions take non-const char*; they receive the string's own buffer, so the
// string must outlive the call.
char* Text(const std::string& s) { return const_cast<char*>(s.c_str()); }
// A null string from a spooler structure reads as empty.
std::string Or(const char* s) { return s ? s : ""; }

std::string DriverWhat(const DriverDescription& d) { return std::string("driver ") + Quoted(d.name) + " in " + Quoted(d.environment); }
std::string ModuleWhat(const char* kind, const SpoolerModule& m) {
  return std::string(kind) + " " + Quoted(m.name) + " in " + Quoted(m.environment);
}

// The spooler hands back a driver's files with the driver folder in front.
std::string FileName(const std::string& path, const char* standIn) {
  const size_t cut = path.find_last_of('\\');
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  return SameName(name, standIn) ? std::string() : name;
}

// Two-call enumeration: the first call only reports the bytes needed, the second fills the buffer.
// One extra Info is added so the buffer can be cast to Info* even when nothing is needed; a failed
// second call leaves count 0, so callers read no entries.
template <typename Info>
std::vector<char> Enumerate(BOOL (*fn)(LPSTR, LPSTR, DWORD, LPBYTE, DWORD, LPDWORD, LPDWORD), const std::string& env,
                            DWORD level, DWORD* count) {
  DWORD needed = 0;
  *count = 0;
  fn(nullptr, Text(env), level, nullptr, 0, &needed, count);
  std::vector<char> buffer(needed + sizeof(Info));
  if (!fn(nullptr, Text(env), level, reinterpret_cast<LPBYTE>(buffer.data()), static_cast<DWORD>(buffer.size()),
          &needed, count)) {
    *count = 0;
  }
  return buffer;
}

// The dependent files' multi-string, each name without its folder.
std::vector<std::string> FileNames(const char* multi) {
  std::vector<std::string> names;
  for (const char* p = multi; p && *p; p += std::strlen(p) + 1) names.push_back(FileName(p, ""));
  return names;
}

std::vector<DriverDescription> DriversIn(const std::string& env) {
  DWORD count = 0;
  std::vector<char> buffer = Enumerate<DRIVER_INFO_3A>(::EnumPrinterDriversA, env, 3, &count);
  const auto* info = reinterpret_cast<const DRIVER_INFO_3A*>(buffer.data());
  std::vector<DriverDescription> drivers;
  for (DWORD i = 0; i < count; ++i) {
    drivers.push_back(DriverDescription{env, Or(info[i].pName), info[i].cVersion,
                                        FileName(Or(info[i].pDriverPath), kStandInDriverPath),
                                        FileName(Or(info[i].pDataFile), kStandInDataFile),
                                        FileName(Or(info[i].pConfigFile), kStandInConfigFile),
                                        FileName(Or(info[i].pHelpFile), ""), FileNames(info[i].pDependentFiles)});
  }
  return drivers;
}

// Case-insensitive through SameName, but order counts: the same names in another order differ.
bool SameNames(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!SameName(a[i], b[i])) return false;
  }
  return true;
}

std::vector<std::string> ProcessorsIn(const std::string& env) {
  DWORD count = 0;
  std::vector<char> buffer = Enumerate<PRINTPROCESSOR_INFO_1A>(::EnumPrintProcessorsA, env, 1, &count);
  const auto* info = reinterpret_cast<const PRINTPROCESSOR_INFO_1A*>(buffer.data());
  std::vector<std::string> names;
  for (DWORD i = 0; i < count; ++i) names.push_back(Or(info[i].pName));
  return names;
}

// The processor's DLL as the spooler records it.
std::string ProcessorDll(const std::string& env, const std::string& name) {
  // Reads the processor's entry under HKLM directly. One byte is held back from the size so the
  // buffer keeps a closing NUL; any failure, including a value too long for the buffer, gives an
  // empty name.
  const std::string key = std::string("SYSTEM\\CurrentControlSet\\Control\\Print\\Environments\\") + env + "\\Print Processors\\" + name;
  char value[MAX_PATH] = {};
  DWORD size = sizeof value - 1;
  if (::RegGetValueA(HKEY_LOCAL_MACHINE, key.c_str(), "Driver", RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS) {
    return {};
  }
  return value;
}

// Every monitor on the machine at level 2, by the same two-call pattern as Enumerate; empty when
// the second call fails.
std::vector<SpoolerModule> Monitors() {
  DWORD needed = 0, count = 0;
  ::EnumMonitorsA(nullptr, 2, nullptr, 0, &needed, &count);
  std::vector<char> buffer(needed + sizeof(MONITOR_INFO_2A));
  std::vector<SpoolerModule> monitors;
  if (!::EnumMonitorsA(nullptr, 2, reinterpret_cast<LPBYTE>(buffer.data()), static_cast<DWORD>(buffer.size()),
                       &needed, &count)) {
    return monitors;
  }
  const auto* info = reinterpret_cast<const MONITOR_INFO_2A*>(buffer.data());
  for (DWORD i = 0; i < count; ++i) {
    monitors.push_back(SpoolerModule{Or(info[i].pEnvironment), Or(info[i].pName), Or(info[i].pDLLName)});
  }
  return monitors;
}

// A size query first: ERROR_MORE_DATA is the usual answer, and ERROR_SUCCESS covers a value with
// no bytes. Any other status, such as a missing value, gives none. The bytes are trimmed to what
// the second call reports and decoded by their registry type.
std::optional<DataValue> PrinterData(HANDLE printer, const std::string& name) {
  DWORD type = 0, needed = 0;
  DWORD status = ::GetPrinterDataA(printer, Text(name), &type, nullptr, 0, &needed);
  if (status != ERROR_MORE_DATA && status != ERROR_SUCCESS) return std::nullopt;
  std::string bytes(needed, '\0');
  status = ::GetPrinterDataA(printer, Text(name), &type, reinterpret_cast<LPBYTE>(bytes.data()), needed, &needed);
  if (status != ERROR_SUCCESS) return std::nullopt;
  bytes.resize(needed);
  return machine::DecodeValue(type, bytes);
}

// Empty when there is no default printer or its name does not fit the 1024-byte buffer.
std::string DefaultPrinter() {
  char name[1024] = {};
  DWORD size = sizeof name;
  return ::GetDefaultPrinterA(name, &size) ? std::string(name) : std::string();
}

// A local printer as the spooler holds it, with the data values `dataNames`
// names; none when there is no such printer.
std::optional<PrinterDescription> ReadPrinter(const std::string& name, const std::vector<std::string>& dataNames) {
  // Opened with use access only, which serves for reading level 2, data values and jobs; after a
  // successful open the handle is closed on every path.
  HANDLE h = nullptr;
  PRINTER_DEFAULTSA access{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!::OpenPrinterA(Text(name), &h, &access)) return std::nullopt;
  DWORD needed = 0;
  ::GetPrinterA(h, 2, nullptr, 0, &needed);
  std::vector<char> buffer(needed + sizeof(PRINTER_INFO_2A));
  if (!::GetPrinterA(h, 2, reinterpret_cast<LPBYTE>(buffer.data()), static_cast<DWORD>(buffer.size()), &needed)) {
    ::ClosePrinter(h);
    return std::nullopt;
  }
  const auto* i = reinterpret_cast<const PRINTER_INFO_2A*>(buffer.data());
  PrinterDescription p;
  p.name = Or(i->pPrinterName);
  p.driver = Or(i->pDriverName);
  p.port = Or(i->pPortName);
  p.shareName = Or(i->pShareName);
  p.comment = Or(i->pComment);
  p.location = Or(i->pLocation);
  p.sepFile = Or(i->pSepFile);
  p.printProcessor = Or(i->pPrintProcessor);
  p.datatype = Or(i->pDatatype);
  p.parameters = Or(i->pParameters);
  // The spooler's own bits are masked off; isDefault is found separately through
  // GetDefaultPrinterA.
  p.attributes = i->Attributes & ~kOwnAttributes;
  p.priority = i->Priority;
  p.defaultPriority = i->DefaultPriority;
  p.startTime = i->StartTime;
  p.untilTime = i->UntilTime;
  p.status = i->Status;
  p.averagePpm = i->AveragePPM;
  p.isDefault = SameName(DefaultPrinter(), p.name);
  // Only data values the description names are read; a name the printer lacks is left out.
  for (const std::string& dataName : dataNames) {
    if (auto value = PrinterData(h, dataName)) p.data.push_back(machine::NamedValue{dataName, *value});
  }
  // Jobs are listed at level 1, from the first job up to 1000 of them, keeping only each job's
  // document name.
  DWORD jobsNeeded = 0, jobCount = 0;
  ::EnumJobsA(h, 0, 1000, 1, nullptr, 0, &jobsNeeded, &jobCount);
  if (jobsNeeded > 0) {
    std::vector<char> jobs(jobsNeeded + sizeof(JOB_INFO_1A));
    if (::EnumJobsA(h, 0, 1000, 1, reinterpret_cast<LPBYTE>(jobs.data()), static_cast<DWORD>(jobs.size()), &jobsNeeded,
                    &jobCount)) {
      const auto* job = reinterpret_cast<const JOB_INFO_1A*>(jobs.data());
      for (DWORD j = 0; j < jobCount; ++j) p.jobs.push_back(machine::JobDescription{Or(job[j].pDocument)});
    }
  }
  ::ClosePrinter(h);
  return p;
}

std::vector<std::string> DataNames(const PrinterDescription& p) {
  std::vector<std::string> names;
  for (const auto& value : p.data) names.push_back(value.name);
  return names;
}

// The fields in which `got` differs from `want`, for a report line.
std::string PrinterDifferences(const PrinterDescription& want, const PrinterDescription& got) {
  std::string fields;
  auto check = [&fields](bool same, const char* name) {
    if (!same) fields += (fields.empty() ? "" : ", ") + std::string(name);
  };
  check(SameName(want.driver, got.driver), "driver");
  check(SameName(want.port, got.port), "port");
  check(want.shareName == got.shareName, "shareName");
  check(want.comment == got.comment, "comment");
  check(want.location == got.location, "location");
  check(want.sepFile == got.sepFile, "sepFile");
  check(SameName(want.printProcessor, got.printProcessor), "printProcessor");
  check(SameName(want.datatype, got.datatype), "datatype");
  check(want.parameters == got.parameters, "parameters");
  check(want.attributes == got.attributes, "attributes");
  check(want.priority == got.priority, "priority");
  check(want.defaultPriority == got.defaultPriority, "defaultPriority");
  check(want.startTime == got.startTime, "startTime");
  check(want.untilTime == got.untilTime, "untilTime");
  check(want.averagePpm == got.averagePpm, "averagePpm");
  check(want.isDefault == got.isDefault, "default");
  for (const auto& value : want.data) {
    bool found = false;
    // A wanted value matches only a read value with the same name and equal content.
    for (const auto& had : got.data) found = found || (SameName(had.name, value.name) && had.value == value.value);
    check(found, (std::string("data \"") + value.name + "\"").c_str());
  }
  return fields;
}

void StageDriver(const DriverDescription& d, Report& report) {
  // A "Windows 4.0" driver is added with version 0 whatever the description says; the read-back
  // below then notes the kept version as not stageable.
  const bool win40 = d.environment == "Windows 4.0";
  DRIVER_INFO_3A info{};
  info.cVersion = win40 ? 0 : d.version;
  info.pName = Text(d.name);
  info.pEnvironment = Text(d.environment);
  const std::string driverPath = d.driverPath.empty() ? kStandInDriverPath : d.driverPath;
  const std::string dataFile = d.dataFile.empty() ? kStandInDataFile : d.dataFile;
  const std::string configFile = d.configFile.empty() ? kStandInConfigFile : d.configFile;
  info.pDriverPath = Text(driverPath);
  info.pDataFile = Text(dataFile);
  info.pConfigFile = Text(configFile);
  std::string dependents;
  // Builds the double-NUL-terminated multi-string; it is passed only when there are dependent
  // files, and an empty help file leaves pHelpFile null.
  for (const std::string& file : d.dependentFiles) dependents += file + '\0';
  dependents += '\0';
  if (!d.helpFile.empty()) info.pHelpFile = Text(d.helpFile);
  if (!d.dependentFiles.empty()) info.pDependentFiles = dependents.data();
  if (!::AddPrinterDriverA(nullptr, 3, reinterpret_cast<LPBYTE>(&info))) {
    report.Failed(DriverWhat(d), std::string("AddPrinterDriver: ") + ErrorText(::GetLastError()));
    return;
  }
  // Reads the environment back and finds the driver by name; a different version is only noted,
  // but different main files fail the driver.
  for (const DriverDescription& got : DriversIn(d.environment)) {
    if (!SameName(got.name, d.name)) continue;
    if (got.version != d.version) {
      report.NotHere(DriverWhat(d) + " version",
                     "the spooler keeps version " + std::to_string(got.version) + " in this environment");
    }
    if (!SameName(got.driverPath, d.driverPath) || !SameName(got.dataFile, d.dataFile) ||
        !SameName(got.configFile, d.configFile)) {
      report.Failed(DriverWhat(d), std::string("its files read back as ") + got.driverPath + ", " + got.dataFile + ", " +
                                       got.configFile);
      return;
    }
    // Help and dependent files only tell the removal which files a driver
    // that stays still uses; a spooler that keeps them otherwise is noted.
    if (!SameName(got.helpFile, d.helpFile) || !SameNames(got.dependentFiles, d.dependentFiles)) {
      report.NotHere(DriverWhat(d) + " help and dependent files",
                     "the spooler reads back \"" + got.helpFile + "\" and " +
                         std::to_string(got.dependentFiles.size()) + " dependent files");
    }
    report.Staged(DriverWhat(d));
    return;
  }
  // AddPrinterDriverA succeeded, yet no driver of that name is listed.
  report.Failed(DriverWhat(d), "added but not listed");
}

void StageMonitor(const SpoolerModule& m, const MachineDescription& d, Report& report) {
  const std::string what = ModuleWhat("monitor", m);
  if (m.dll.empty()) {
    report.NotHere(what, "a monitor needs a DLL the spooler can load, and none is named");
    return;
  }
  // Without the DLL the spooler refuses the monitor: the stager's stand-in
  // takes its name, unless the description brings the file itself.
  char system[MAX_PATH] = {};
  // The DLL is taken to live in the system folder; a folder name that does not fit MAX_PATH leaves
  // only a backslash in front of the DLL name.
  const UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
  const std::string installed = std::string(system, n < MAX_PATH ? n : 0) + "\\" + m.dll;
  bool described = false;
  // The description brings the DLL when one of its files has that exact path, compared with
  // SameName.
  for (const auto& file : d.files) described = described || SameName(file.path, installed);
  bool standIn = false;
  if (!described && m.dll.find('\\') == std::string::npos &&
      ::GetFileAttributesA(installed.c_str()) == INVALID_FILE_ATTRIBUTES) {
    const std::string self = SelfPath();
    const std::string own = self.substr(0, self.find_last_of('\\') + 1) + "prunex_stage_monitor.dll";
    standIn = ::CopyFileA(own.c_str(), installed.c_str(), TRUE);
  }
  MONITOR_INFO_2A info{Text(m.name), Text(m.environment), Text(m.dll)};
  if (::AddMonitorA(nullptr, 2, reinterpret_cast<LPBYTE>(&info))) {
    report.Staged(standIn ? what + " (its DLL the stager's stand-in)" : what);
    return;
  }
  if (standIn) ::DeleteFileA(installed.c_str());
  report.NotHere(what, "the spooler adds only a monitor whose DLL loads and exports InitializePrintMonitor2: " +
                           ErrorText(::GetLastError()));
}

// Adds the processor, then confirms it through the spooler's list; a DLL the registry does not
// record as given is noted, but the processor still counts as staged.
void StageProcessor(const SpoolerModule& m, Report& report) {
  const std::string what = ModuleWhat("print processor", m);
  if (!::AddPrintProcessorA(nullptr, Text(m.environment), Text(m.dll), Text(m.name))) {
    report.NotHere(what, std::string("AddPrintProcessor: ") + ErrorText(::GetLastError()));
    return;
  }
  for (const std::string& name : ProcessorsIn(m.environment)) {
    if (SameName(name, m.name)) {
      if (!SameName(ProcessorDll(m.environment, name), m.dll)) {
        report.NotHere(what + " dll", "the spooler does not record the processor's DLL");
      }
      report.Staged(what);
      return;
    }
  }
  report.NotHere(what, "AddPrintProcessor succeeds but the spooler lists no new processor");
}

void StagePrinter(const PrinterDescription& d, Report& report) {
  const std::string what = std::string("printer ") + Quoted(d.name);
  // A description with a server is a connection to another machine's printer, which this stager
  // does not make.
  if (!d.server.empty()) {
    report.NotHere(what, std::string("a connection to \\\\") + d.server + " needs that server");
    return;
  }
  PRINTER_INFO_2A info{};
  info.pPrinterName = Text(d.name);
  info.pShareName = Text(d.shareName);
  info.pPortName = Text(d.port);
  info.pDriverName = Text(d.driver);
  info.pComment = Text(d.comment);
  info.pLocation = Text(d.location);
  info.pSepFile = Text(d.sepFile);
  info.pPrintProcessor = Text(d.printProcessor);
  info.pDatatype = Text(d.datatype);
  info.pParameters = Text(d.parameters);
  // isDefault is also carried in the attribute bits the printer is added with.
  info.Attributes = d.attributes | (d.isDefault ? PRINTER_ATTRIBUTE_DEFAULT : 0);
  info.Priority = d.priority;
  info.DefaultPriority = d.defaultPriority;
  info.StartTime = d.startTime;
  info.UntilTime = d.untilTime;
  info.Status = d.status;
  info.AveragePPM = d.averagePpm;
  HANDLE h = ::AddPrinterA(nullptr, 2, reinterpret_cast<LPBYTE>(&info));
  if (!h) {
    const DWORD error = ::GetLastError();
    report.Failed(what, std::string("AddPrinter: ") + ErrorText(error));
    return;
  }
  // Each data value is encoded to a registry type and bytes; one the ANSI code page cannot carry
  // is noted and skipped, and a write failure fails only that value, so the rest are still
  // written.
  for (const auto& value : d.data) {
    uint32_t type = 0;
    std::string bytes;
    machine::EncodeValue(*value.value, &type, &bytes);
    if (const std::string loss = AnsiLoss(type, bytes); !loss.empty()) {
      report.NotHere(what + " data " + Quoted(value.name), loss);
      continue;
    }
    const DWORD status = ::SetPrinterDataA(h, Text(value.name), type, reinterpret_cast<LPBYTE>(bytes.data()),
                                           static_cast<DWORD>(bytes.size()));
    if (status != ERROR_SUCCESS) report.Failed(what + " data " + Quoted(value.name), ErrorText(status));
  }
  ::ClosePrinter(h);
  // The default is set through SetDefaultPrinterA and also written to the device entry of
  // win.ini's [windows] section, in the form "name,winspool,port".
  if (d.isDefault) {
    if (!::SetDefaultPrinterA(d.name.c_str())) report.Failed(what + " default", ErrorText(::GetLastError()));
    ::WriteProfileStringA("windows", "device", (d.name + ",winspool," + d.port).c_str());
  }
  // Status and jobs are only noted; PrinterDifferences does not compare them.
  if (d.status != 0) report.NotHere(what + " status", "the spooler here keeps no printer status");
  if (!d.jobs.empty()) report.NotHere(what + " jobs", "the spooler here keeps no print jobs");

  // Reads the printer back with the same data names, to compare against the description.
  std::optional<PrinterDescription> got = ReadPrinter(d.name, DataNames(d));
  if (!got) {
    report.Failed(what, "added but cannot be opened");
    return;
  }
  // A text type given as bytes without the closing NUL gains one through
  // the ANSI functions.
  PrinterDescription want = d;
  // Values skipped above for ANSI loss are dropped from what is expected, so they are not reported
  // again as differences.
  std::erase_if(want.data, [](const machine::NamedValue& value) {
    uint32_t type = 0;
    std::string bytes;
    machine::EncodeValue(*value.value, &type, &bytes);
    return !AnsiLoss(type, bytes).empty();
  });
  // For binary data tagged with a text type, the value read back replaces the expected one when
  // they differ, after a note, so PrinterDifferences does not fail it.
  for (auto& value : want.data) {
    if (value.value->kind != DataValue::Kind::kBinary || !IsTextType(value.value->type)) continue;
    for (const auto& had : got->data) {
      if (SameName(had.name, value.name) && had.value != value.value) {
        report.NotHere(what + " data " + Quoted(value.name), "text data written without its NUL reads back with one");
        value.value = had.value;
      }
    }
  }
  // Any remaining difference fails the printer and names the fields.
  const std::string differences = PrinterDifferences(want, *got);
  if (differences.empty()) {
    report.Staged(what);
  } else {
    report.Failed(what, std::string("reads back different in ") + differences);
  }
}

}  // namespace

// Drivers, then monitors, then print processors, each reported on its own; one failure does not
// stop the rest.
void StageSpoolerModules(const MachineDescription& d, Report& report) {
  for (const DriverDescription& driver : d.drivers) StageDriver(driver, report);
  for (const SpoolerModule& monitor : d.monitors) StageMonitor(monitor, d, report);
  for (const SpoolerModule& processor : d.printProcessors) StageProcessor(processor, report);
}

void StagePrinters(const MachineDescription& d, Report& report) {
  for (const PrinterDescription& printer : d.printers) StagePrinter(printer, report);
}

// Only environments from machine::Environments() that some scope driver names are enumerated, once
// each; every present driver whose name matches a wanted one is described as the spooler reports
// it.
void DescribeDrivers(const MachineDescription& scope, MachineDescription* out) {
  for (const std::string& env : machine::Environments()) {
    std::vector<DriverDescription> present;
    bool named = false;
    for (const DriverDescription& want : scope.drivers) named = named || want.environment == env;
    if (!named) continue;
    present = DriversIn(env);
    for (const DriverDescription& want : scope.drivers) {
      if (want.environment != env) continue;
      for (const DriverDescription& got : present) {
        if (SameName(got.name, want.name)) out->drivers.push_back(got);
      }
    }
  }
}

// Monitors are enumerated once for the machine and matched by name only; each match is given under
// the environment the scope named, with the spooler's name and DLL.
void DescribeSpoolerModules(const MachineDescription& scope, MachineDescription* out) {
  if (!scope.monitors.empty()) {
    const std::vector<SpoolerModule> present = Monitors();
    for (const SpoolerModule& want : scope.monitors) {
      // Monitors are one list for the machine (their registry key names no
      // environment, and Wine reports one environment for all): by name.
      for (const SpoolerModule& got : present) {
        if (SameName(got.name, want.name)) {
          out->monitors.push_back(SpoolerModule{want.environment, got.name, got.dll});
        }
      }
    }
  }
  // Print processors are listed for each wanted environment, and each match's DLL comes from the
  // registry through ProcessorDll.
  for (const SpoolerModule& want : scope.printProcessors) {
    for (const std::string& name : ProcessorsIn(want.environment)) {
      if (SameName(name, want.name)) {
        out->printProcessors.push_back(SpoolerModule{want.environment, name, ProcessorDll(want.environment, name)});
      }
    }
  }
}

// A local printer the spooler cannot open is left out of the description.
void DescribePrinters(const MachineDescription& scope, MachineDescription* out) {
  for (const PrinterDescription& want : scope.printers) {
    if (!want.server.empty()) continue;  // connections are not held here (see StagePrinter)
    if (auto got = ReadPrinter(want.name, DataNames(want))) out->printers.push_back(*got);
  }
}

}  // namespace prunex::stager
