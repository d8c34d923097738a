/*
 * Simulates the print spooler, holding printers and connections by name key, installed drivers per
 * environment, and open handles that point straight at printer entries. It also keeps use counts
 * of drivers and processors over local printers. Test set-up calls change this state directly.
 * Spooler calls either check the "Spooler" service or resolve a handle through Lookup.
 * Enumerations and getters total the spooler's byte size with spooler_layout, store it in *needed,
 * and copy records only when the given buffer size covers it. AddPrinter, SetPrinter and
 * ErasePrinter keep the use counts in step, so that DeletePrinterDriver and SimPrintMonitors can
 * refuse to remove what a local printer uses.
 */
#include "platform/sim/sim_printers.h"

#include <algorithm>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace layout = spooler_layout;

namespace {

// The access a handle must have been opened with for DeletePrinter.
constexpr uint32_t kDeleteAccess = 0x10000;

// The constructor gives each of these an empty driver list; Environment accepts only environments
// that have a list.
const char* const kEnvironments[] = {"Windows x64", "Windows NT x86", "Windows 4.0"};

// Levels other than 1, 4 and 5 are sized as level 2; EnumPrinters rejects other levels before
// this, and GetPrinter asks for level 2.
uint32_t SizeAtLevel(const PrinterInfo2& p, uint32_t level) {
  switch (level) {
    case 1:
      // Level 1's description is one text: name, driver and location joined by commas.
      return layout::kPrinterInfo1 + layout::Text(p.printerName + "," + p.driverName + "," + p.location) +
             layout::Text(p.printerName) + layout::Text(p.comment);
    case 4:
      return layout::kPrinterInfo4 + layout::Text(p.printerName) + layout::Text(p.serverName);
    case 5:
      return layout::kPrinterInfo5 + layout::Text(p.printerName) + layout::Text(p.portName);
    default:
      return layout::kPrinterInfo2 + layout::Text(p.serverName) + layout::Text(p.printerName) +
             layout::Text(p.shareName) + layout::Text(p.portName) + layout::Text(p.driverName) +
             layout::Text(p.comment) + layout::Text(p.location) + layout::Text(p.sepFile) +
             layout::Text(p.printProcessor) + layout::Text(p.datatype) + layout::Text(p.parameters);
  }
}

// Copies only what the level carries; attributes stay zero at level 1, and level 2 is the whole
// record.
PrinterInfo2 AtLevel(const PrinterInfo2& p, uint32_t level) {
  PrinterInfo2 out;
  out.attributes = 0;
  switch (level) {
    case 1:
      out.printerName = p.printerName;
      out.comment = p.comment;
      return out;
    case 4:
      out.printerName = p.printerName;
      out.serverName = p.serverName;
      out.attributes = p.attributes;
      return out;
    case 5:
      out.printerName = p.printerName;
      out.portName = p.portName;
      out.attributes = p.attributes;
      return out;
    default:
      return p;
  }
}

uint32_t SizeOf(const JobInfo1& j) {
  return layout::kJobInfo1 + layout::Text(j.printerName) + layout::Text(j.machineName) +
         layout::Text(j.userName) + layout::Text(j.document) + layout::Text(j.datatype);
}

uint32_t SizeOf(const DriverInfo2& d) {
  return layout::kDriverInfo2 + layout::Text(d.name) + layout::Text(d.environment) + layout::Text(d.driverPath) +
         layout::Text(d.dataFile) + layout::Text(d.configFile);
}

// The dependent files as the spooler packs them: each text with its NUL,
// and one more NUL closing a list that is not empty.
uint32_t SizeOf(const DriverInfo3& d) {
  // Starts from the level-2 size and swaps its fixed part for level 3's. For example, files
  // {"a.dll","b.ini"} add 6 + 6 + 1 = 13 bytes.
  uint32_t size = SizeOf(static_cast<const DriverInfo2&>(d)) - layout::kDriverInfo2 + layout::kDriverInfo3 +
                  layout::Text(d.helpFile) + layout::Text(d.monitorName) + layout::Text(d.defaultDataType);
  for (const std::string& file : d.dependentFiles) size += static_cast<uint32_t>(file.size() + 1);
  if (!d.dependentFiles.empty()) ++size;
  return size;
}

}  // namespace

SimPrinters::SimPrinters(const SimServices& services) : services_(services) {
  // operator[] creates the empty per-environment map.
  for (const char* env : kEnvironments) drivers_[NameKey(env)];
}

bool SimPrinters::Running() const { return services_.State("Spooler") == kServiceRunning; }

std::string SimPrinters::Environment(const std::string* environment) const {
  // A null environment means the running one; "" comes back when no driver list exists for the
  // name.
  std::string key = NameKey(environment ? *environment : running_);
  return drivers_.count(key) ? key : std::string();
}

void SimPrinters::AddDriver(const DriverInfo2& driver) {
  DriverInfo3 d;
  // Copies the level-2 fields; the level-3 extras keep their defaults.
  static_cast<DriverInfo2&>(d) = driver;
  AddDriver(d);
}

void SimPrinters::AddDriver(const DriverInfo3& driver) {
  DriverInfo3 d = driver;
  // An empty environment is the running one at the time of adding; a new environment name gets its
  // own list here and Environment accepts it afterwards.
  if (d.environment.empty()) d.environment = running_;
  // A multi-string cannot hold an empty text: it would end the list there.
  std::erase_if(d.dependentFiles, [](const std::string& file) { return file.empty(); });
  drivers_[NameKey(d.environment)][NameKey(d.name)] = d;
}

// Connections never count. Counts are by name key and are erased when they reach zero, so a lookup
// with count() tells whether any local printer uses the driver or processor.
void SimPrinters::CountDriverUse(const Entry& entry, int delta) {
  if (entry.connection) return;
  const std::string key = NameKey(entry.info.driverName);
  if ((driverUse_[key] += delta) <= 0) driverUse_.erase(key);
  const std::string processor = NameKey(entry.info.printProcessor);
  if ((processorUse_[processor] += delta) <= 0) processorUse_.erase(processor);
}

void SimPrinters::AddPrinter(const PrinterInfo2& info) {
  Entry p;
  p.info = info;
  // Every printer added here is local, whatever attributes were given.
  p.info.attributes |= kPrinterAttributeLocal;
  const std::string key = NameKey(info.printerName);
  // Replacing a printer of the same name key first takes back the old entry's counts, so each
  // local printer counts once.
  if (auto old = printers_.find(key); old != printers_.end()) CountDriverUse(old->second, -1);
  printers_[key] = p;
  CountDriverUse(p, +1);
}

void SimPrinters::AddConnection(const std::string& server, const std::string& share, const std::string& driver) {
  Entry p;
  p.connection = true;
  // For example, server "HOST" and share "Laser" give the printer name "\\HOST\Laser".
  p.info.serverName = "\\\\" + server;
  p.info.printerName = p.info.serverName + "\\" + share;
  p.info.shareName = share;
  p.info.portName = share;
  p.info.driverName = driver;
  p.info.printProcessor = "winprint";
  p.info.datatype = "RAW";
  p.info.attributes = kPrinterAttributeNetwork;
  const std::string key = NameKey(p.info.printerName);
  if (auto old = printers_.find(key); old != printers_.end()) CountDriverUse(old->second, -1);
  // Assigning into an existing node keeps its address, so handles opened on a replaced printer see
  // the new entry.
  printers_[key] = p;
}

void SimPrinters::SetPrinterData(const std::string& printer, const std::string& valueName, uint32_t type,
                                 const std::string& data) {
  auto it = printers_.find(NameKey(printer));
  // A missing printer is ignored; the value is keyed by name key, but keeps the given spelling for
  // Entries.
  if (it != printers_.end()) it->second.data[NameKey(valueName)] = Data{type, data, valueName};
}

uint32_t SimPrinters::AddJob(const std::string& printer, const std::string& document) {
  auto it = printers_.find(NameKey(printer));
  // 0 answers a printer that does not exist.
  if (it == printers_.end()) return 0;
  Job job;
  job.info.jobId = nextJob_++;
  job.info.printerName = it->second.info.printerName;
  job.info.machineName = "\\\\PRUNEX-SIM";
  job.info.userName = "admin";
  job.info.document = document;
  job.info.datatype = "RAW";
  it->second.jobs.push_back(job);
  // The job count field tracks the list; SetJob's delete keeps it in step too.
  it->second.info.jobs = static_cast<uint32_t>(it->second.jobs.size());
  return job.info.jobId;
}

bool SimPrinters::LocalPrinterUsesPort(const std::string& port) const {
  // A printer pooled over several ports names them separated by commas.
  return std::any_of(printers_.begin(), printers_.end(), [&](const auto& p) {
    if (p.second.connection) return false;
    const std::string& ports = p.second.info.portName;
    // `start <= size` also checks the piece after a trailing comma. For "LPT1:,USB001" it compares
    // "LPT1:" and then "USB001", and start becomes size + 1 to end the loop.
    for (size_t start = 0; start <= ports.size();) {
      size_t end = ports.find(',', start);
      if (end == std::string::npos) end = ports.size();
      if (SameName(std::string_view(ports).substr(start, end - start), port)) return true;
      start = end + 1;
    }
    return false;
  });
}

bool SimPrinters::LocalPrinterUsesPrintProcessor(const std::string& processor) const {
  // Answered from the use counts, so connections never count.
  return processorUse_.count(NameKey(processor)) != 0;
}

bool SimPrinters::HasPrinter(const std::string& name) const { return printers_.count(NameKey(name)) != 0; }

bool SimPrinters::HasDriver(const std::string& environment, const std::string& name) const {
  auto env = drivers_.find(NameKey(environment));
  return env != drivers_.end() && env->second.count(NameKey(name)) != 0;
}

const PrinterInfo2* SimPrinters::Printer(const std::string& name) const {
  auto it = printers_.find(NameKey(name));
  // The pointer is valid until the printer is erased or replaced.
  return it == printers_.end() ? nullptr : &it->second.info;
}

std::vector<JobInfo1> SimPrinters::Jobs(const std::string& printer) const {
  std::vector<JobInfo1> out;
  auto it = printers_.find(NameKey(printer));
  if (it != printers_.end()) {
    for (const Job& j : it->second.jobs) out.push_back(j.info);
  }
  return out;
}

std::vector<SimPrinters::PrinterEntry> SimPrinters::Entries() const {
  std::vector<PrinterEntry> out;
  for (const auto& [key, p] : printers_) {
    // Printers come in name-key order, and each printer's data in value-name-key order.
    PrinterEntry e{p.info, p.connection, {}, {}};
    for (const auto& [name, d] : p.data) e.data.push_back(DataEntry{d.name, d.type, d.bytes});
    for (const Job& j : p.jobs) e.jobs.push_back(j.info);
    out.push_back(std::move(e));
  }
  return out;
}

std::vector<DriverInfo3> SimPrinters::Drivers() const {
  std::vector<DriverInfo3> out;
  for (const auto& [env, list] : drivers_) {
    for (const auto& [key, d] : list) out.push_back(d);
  }
  return out;
}

std::string SimPrinters::Dump() const {
  std::string out;
  for (const auto& [key, p] : printers_) {
    const PrinterInfo2& i = p.info;
    out += (p.connection ? "connection " : "printer ") + i.printerName + " driver=" + i.driverName +
           " port=" + i.portName + " processor=" + i.printProcessor + " datatype=" + i.datatype +
           " attributes=" + std::to_string(i.attributes) + "\n";
    for (const auto& [name, d] : p.data) {
      out += "  data " + name + " type=" + std::to_string(d.type) + " bytes=" + std::to_string(d.bytes.size()) + "\n";
    }
    for (const Job& j : p.jobs) out += "  job " + std::to_string(j.info.jobId) + " " + j.info.document + "\n";
  }
  for (const auto& [env, list] : drivers_) {
    for (const auto& [key, d] : list) out += "driver " + d.environment + " " + d.name + "\n";
  }
  return out;
}

// Fails in three ways: an unknown handle, a handle whose printer was deleted (its entry is null),
// or access lacking any bit of needAccess. needAccess 0 always passes.
SimPrinters::Entry* SimPrinters::Lookup(PrinterHandle h, uint32_t needAccess, WinError* error) {
  auto it = handles_.find(h.value);
  if (it == handles_.end()) {
    *error = kErrInvalidHandle;
    return nullptr;
  }
  if (!it->second.entry) {
    *error = kErrInvalidHandle;
    return nullptr;
  }
  if ((it->second.access & needAccess) != needAccess) {
    *error = kErrAccessDenied;
    return nullptr;
  }
  return it->second.entry;
}

void SimPrinters::ErasePrinter(std::map<std::string, Entry>::iterator it) {
  // Handles on this printer are nulled before the erase, so Lookup rejects them instead of
  // following a freed entry.
  for (auto& [id, open] : handles_) {
    if (open.entry == &it->second) open.entry = nullptr;
  }
  CountDriverUse(it->second, -1);
  printers_.erase(it);
}

WinError SimPrinters::EnumPrinters(uint32_t flags, uint32_t level, uint32_t bufferSize,
                                   std::vector<PrinterInfo2>* printers, uint32_t* needed) {
  *needed = 0;
  // The level is checked before the service, so a bad level reports kErrInvalidLevel even with the
  // spooler stopped.
  if (level != 1 && level != 2 && level != 4 && level != 5) return kErrInvalidLevel;
  if (!Running()) return kErrRpcServerUnavailable;
  auto listed = [&](const Entry& p) {
    // The flags pick the kinds: kPrinterEnumLocal for local printers, kPrinterEnumConnections for
    // connections.
    return (flags & (p.connection ? kPrinterEnumConnections : kPrinterEnumLocal)) != 0;
  };
  // The size first: a size query copies no record.
  uint32_t size = 0;
  for (const auto& [key, p] : printers_) {
    if (listed(p)) size += SizeAtLevel(p.info, level);
  }
  *needed = size;
  if (bufferSize < size) return kErrInsufficientBuffer;
  // Local printers first, then this user's connections, each in name order.
  std::vector<PrinterInfo2> list;
  list.reserve(printers_.size());
  // Two passes over the name-ordered map put local printers first, then connections.
  for (bool connections : {false, true}) {
    for (const auto& [key, p] : printers_) {
      if (p.connection == connections && listed(p)) list.push_back(AtLevel(p.info, level));
    }
  }
  *printers = std::move(list);
  return kErrSuccess;
}

// The access is stored as given and checked only by later calls through Lookup; the key is kept so
// DeletePrinter can find the entry.
WinError SimPrinters::OpenPrinter(const std::string& name, uint32_t access, PrinterHandle* printer) {
  if (!Running()) return kErrRpcServerUnavailable;
  std::string key = NameKey(name);
  auto it = printers_.find(key);
  if (it == printers_.end()) return kErrInvalidPrinterName;
  uintptr_t id = nextHandle_++;
  handles_[id] = Open{std::move(key), access, &it->second};
  *printer = PrinterHandle{id};
  return kErrSuccess;
}

WinError SimPrinters::ClosePrinter(PrinterHandle printer) {
  // Works for handles whose printer was deleted, and does not look at the service state.
  return handles_.erase(printer.value) ? kErrSuccess : kErrInvalidHandle;
}

// Always level 2; needs no access bits.
WinError SimPrinters::GetPrinter(PrinterHandle printer, uint32_t bufferSize, PrinterInfo2* info, uint32_t* needed) {
  *needed = 0;
  WinError error = kErrSuccess;
  Entry* p = Lookup(printer, 0, &error);
  if (!p) return error;
  *needed = SizeAtLevel(p->info, 2);
  if (bufferSize < *needed) return kErrInsufficientBuffer;
  *info = p->info;
  return kErrSuccess;
}

// Needs administer access. Moving the counts from the old record to the new one lets a changed
// driver or processor name pass its use to the new name, e.g. from driver "A" to "B".
WinError SimPrinters::SetPrinter(PrinterHandle printer, const PrinterInfo2& info) {
  WinError error = kErrSuccess;
  Entry* p = Lookup(printer, kPrinterAccessAdminister, &error);
  if (!p) return error;
  // The name, the server and the job count are the spooler's own.
  PrinterInfo2 updated = info;
  updated.printerName = p->info.printerName;
  updated.serverName = p->info.serverName;
  updated.jobs = p->info.jobs;
  // The status is kept as well.
  updated.status = p->info.status;
  CountDriverUse(*p, -1);
  p->info = updated;
  CountDriverUse(*p, +1);
  return kErrSuccess;
}

WinError SimPrinters::DeletePrinter(PrinterHandle printer) {
  WinError error = kErrSuccess;
  if (!Lookup(printer, kDeleteAccess, &error)) return error;
  // The handle stays open until it is closed; the printer is gone at once.
  ErasePrinter(printers_.find(handles_.at(printer.value).printer));
  return kErrSuccess;
}

WinError SimPrinters::DeletePrinterConnection(const std::string& name) {
  if (!Running()) return kErrRpcServerUnavailable;
  auto it = printers_.find(NameKey(name));
  // A local printer's name answers invalid printer name here.
  if (it == printers_.end() || !it->second.connection) return kErrInvalidPrinterName;
  ErasePrinter(it);
  return kErrSuccess;
}

WinError SimPrinters::GetPrinterData(PrinterHandle printer, const std::string& valueName, uint32_t bufferSize,
                                     uint32_t* type, std::string* data, uint32_t* needed) {
  *needed = 0;
  WinError error = kErrSuccess;
  Entry* p = Lookup(printer, 0, &error);
  if (!p) return error;
  auto it = p->data.find(NameKey(valueName));
  // An unknown value answers kErrFileNotFound; a short buffer answers kErrMoreData with *needed
  // set and *type and *data untouched.
  if (it == p->data.end()) return kErrFileNotFound;
  *needed = static_cast<uint32_t>(it->second.bytes.size());
  if (bufferSize < *needed) return kErrMoreData;
  *type = it->second.type;
  *data = it->second.bytes;
  return kErrSuccess;
}

WinError SimPrinters::EnumJobs(PrinterHandle printer, uint32_t firstJob, uint32_t count, uint32_t bufferSize,
                               std::vector<JobInfo1>* jobs, uint32_t* needed) {
  *needed = 0;
  WinError error = kErrSuccess;
  Entry* p = Lookup(printer, 0, &error);
  if (!p) return error;
  std::vector<JobInfo1> list;
  uint32_t size = 0;
  // firstJob is a position in the list, not a job id. For example, with 5 jobs, firstJob 3 and
  // count 10, positions 3 and 4 are returned.
  for (size_t i = firstJob; i < p->jobs.size() && list.size() < count; ++i) {
    size += SizeOf(p->jobs[i].info);
    list.push_back(p->jobs[i].info);
  }
  *needed = size;
  if (bufferSize < size) return kErrInsufficientBuffer;
  *jobs = std::move(list);
  return kErrSuccess;
}

WinError SimPrinters::SetJob(PrinterHandle printer, uint32_t jobId, uint32_t command) {
  WinError error = kErrSuccess;
  Entry* p = Lookup(printer, 0, &error);
  if (!p) return error;
  auto it = std::find_if(p->jobs.begin(), p->jobs.end(), [&](const Job& j) { return j.info.jobId == jobId; });
  if (it == p->jobs.end()) return kErrInvalidParameter;
  // A cancelled job is only marked and stays listed; delete removes it.
  if (command == kJobControlCancel) {
    it->cancelled = true;
  } else if (command == kJobControlDelete) {
    p->jobs.erase(it);
    p->info.jobs = static_cast<uint32_t>(p->jobs.size());
  } else {
    return kErrInvalidParameter;
  }
  return kErrSuccess;
}

WinError SimPrinters::EnumPrinterDrivers(const std::string* environment, uint32_t bufferSize,
                                         std::vector<DriverInfo2>* drivers, uint32_t* needed) {
  *needed = 0;
  if (!Running()) return kErrRpcServerUnavailable;
  std::string env = Environment(environment);
  if (env.empty()) return kErrInvalidEnvironment;
  // at() finds the list, because Environment returns only keys that have one.
  const auto& installed = drivers_.at(env);
  uint32_t size = 0;
  // Level-3 drivers are sized as their level-2 part.
  for (const auto& [key, d] : installed) size += SizeOf(static_cast<const DriverInfo2&>(d));
  *needed = size;
  if (bufferSize < size) return kErrInsufficientBuffer;
  std::vector<DriverInfo2> list;
  list.reserve(installed.size());
  for (const auto& [key, d] : installed) list.push_back(static_cast<const DriverInfo2&>(d));
  *drivers = std::move(list);
  return kErrSuccess;
}

WinError SimPrinters::EnumPrinterDriversLevel3(const std::string* environment, uint32_t bufferSize,
                                               std::vector<DriverInfo3>* drivers, uint32_t* needed) {
  *needed = 0;
  if (!Running()) return kErrRpcServerUnavailable;
  std::string env = Environment(environment);
  if (env.empty()) return kErrInvalidEnvironment;
  const auto& installed = drivers_.at(env);
  uint32_t size = 0;
  for (const auto& [key, d] : installed) size += SizeOf(d);
  *needed = size;
  if (bufferSize < size) return kErrInsufficientBuffer;
  std::vector<DriverInfo3> list;
  list.reserve(installed.size());
  for (const auto& [key, d] : installed) list.push_back(d);
  *drivers = std::move(list);
  return kErrSuccess;
}

WinError SimPrinters::GetPrinterDriver(PrinterHandle printer, uint32_t bufferSize, DriverInfo2* driver,
                                       uint32_t* needed) {
  *needed = 0;
  WinError error = kErrSuccess;
  Entry* p = Lookup(printer, 0, &error);
  if (!p) return error;
  // The driver is looked up in the running environment's list, by the printer's driver name key.
  const auto& list = drivers_.at(NameKey(running_));
  auto it = list.find(NameKey(p->info.driverName));
  if (it == list.end()) return kErrUnknownPrinterDriver;
  *needed = SizeOf(static_cast<const DriverInfo2&>(it->second));
  if (bufferSize < *needed) return kErrInsufficientBuffer;
  *driver = it->second;
  return kErrSuccess;
}

WinError SimPrinters::DeletePrinterDriver(const std::string* environment, const std::string& name) {
  if (!Running()) return kErrRpcServerUnavailable;
  std::string env = Environment(environment);
  if (env.empty()) return kErrInvalidEnvironment;
  auto& list = drivers_[env];
  auto it = list.find(NameKey(name));
  if (it == list.end()) return kErrUnknownPrinterDriver;
  // Printers here run the running environment's drivers; a driver of another
  // environment serves other machines only.
  if (env == NameKey(running_) && driverUse_.count(NameKey(name))) return kErrPrinterDriverInUse;
  list.erase(it);
  return kErrSuccess;
}

}  // namespace prunex::platform::sim
