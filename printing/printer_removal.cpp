#include "printing/printer_removal.h"

#include <algorithm>
#include <string>
#include <vector>

#include "text/path_parts.h"
#include "text/text.h"
#include "foundation/left_items.h"
#include "foundation/windows_components.h"
#include "printing/usb_device_removal.h"
#include "resources/string_ids.h"

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kMaxJobsCleared = 100;
// The UniqueID names a class key; a value that does not fit 32 bytes with
// its NUL is no UniqueID of ours.
constexpr uint32_t kUniqueIdSize = 32;
constexpr uint32_t kHardwareIdSize = 256;

constexpr const char kPrintersKey9x[] = "System\\CurrentControlSet\\control\\Print\\Printers";
constexpr const char* const kUserPrinterKeysNt[] = {
    "Printers\\DevModes2",
    "Printers\\Settings",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\Devices",
    "Software\\Microsoft\\Windows NT\\CurrentVersion\\PrinterPorts",
};
constexpr const char kMakerUserKey[] = "SOFTWARE\\VANTORIS";

// A class key normally holds a few levels (a CLSID with its server keys);
// deeper trees are left as they are.
constexpr int kMaxClassKeyDepth = 16;
// A registry that claims to delete a key and still lists it must not keep
// the repetition going for ever.
constexpr int kMaxSubkeyDeletions = 4096;

// A text that names a key or a value below some root: an empty text, or one
// of separators only, would name the root itself.
bool NamesSomethingBelow(std::string_view text) { return text.find_first_not_of('\\') != std::string_view::npos; }

bool IsToBeRemoved(const InstalledPrinterInfo& record) {
  return record.keepInstalled == 0 && record.isForeign == 0 && record.isRemoved == 0;
}

// The part of a registry value or printer data value before its NUL, when
// the whole value fits the 32 bytes the UniqueID is read into.
bool UniqueIdText(const std::string& data, FixedText* uniqueId) {
  if (data.size() > kUniqueIdSize) return false;
  const std::string text = data.substr(0, data.find('\0'));
  if (text.size() >= kUniqueIdSize) return false;  // no room left for its NUL
  uniqueId->Assign(text);
  return true;
}

// The queue goes without asking: at most the first 100 jobs, each cancelled
// and then deleted.
void ClearQueue(IPrinters& spooler, PrinterHandle printer) {
  std::vector<JobInfo1> jobs;
  uint32_t needed = 0;
  spooler.EnumJobs(printer, 0, kMaxJobsCleared, 0, &jobs, &needed);
  if (needed == 0) return;
  jobs.clear();
  if (spooler.EnumJobs(printer, 0, kMaxJobsCleared, needed, &jobs, &needed) != kErrSuccess) return;
  for (const JobInfo1& job : jobs) {
    spooler.SetJob(printer, job.jobId, kJobControlCancel);
    spooler.SetJob(printer, job.jobId, kJobControlDelete);
  }
}

enum class IdRead { kNone, kRead, kUnknown };

// On the 9x line the UniqueID lives in the printer's registry key. kNone
// when the printer has none (or one too long to be ours), kUnknown when it
// could not be read.
IdRead ReadUniqueId(Machine& machine, PlatformFamily family, PrinterHandle printer, const std::string& printerName,
                    FixedText* uniqueId) {
  if (family == PF_WIN9X) {
    const std::string path = std::string(kPrintersKey9x) + "\\" + printerName + "\\PrinterDriverData";
    KeyHandle key;
    const WinError opened = machine.registry.OpenKey(kHkeyLocalMachine, path, kKeyAllAccess, &key);
    if (opened == kErrFileNotFound) return IdRead::kNone;
    if (opened != kErrSuccess) return IdRead::kUnknown;
    RegistryValue value;
    const WinError read = machine.registry.QueryValue(key, "UniqueID", &value);
    machine.registry.CloseKey(key);
    if (read == kErrFileNotFound) return IdRead::kNone;
    if (read != kErrSuccess) return IdRead::kUnknown;
    return UniqueIdText(value.data, uniqueId) ? IdRead::kRead : IdRead::kNone;
  }
  uint32_t type = 0;
  uint32_t needed = 0;
  std::string data;
  const WinError read = machine.printers.GetPrinterData(printer, "UniqueID", kUniqueIdSize, &type, &data, &needed);
  if (read == kErrFileNotFound || read == kErrMoreData) return IdRead::kNone;
  if (read != kErrSuccess) return IdRead::kUnknown;
  return UniqueIdText(data, uniqueId) ? IdRead::kRead : IdRead::kNone;
}

// Deletes the subkeys of an open key by deleting the first one again and
// again. A subkey that cannot be deleted as it is (it has subkeys of its
// own) is emptied the same way first, at most kMaxClassKeyDepth levels
// down; when it still cannot be deleted the repetition stops there, so the
// rest stays and nothing outside the key is ever reached.
void DeleteSubkeys(IRegistry& registry, KeyHandle key, int depthLeft) {
  for (int deletions = 0; deletions < kMaxSubkeyDeletions; ++deletions) {
    std::string name;
    if (registry.EnumKey(key, 0, &name) != kErrSuccess || !NamesSomethingBelow(name)) return;
    if (registry.DeleteKey(key, name) == kErrSuccess) continue;
    if (depthLeft == 0) return;
    KeyHandle child;
    if (registry.OpenKey(key, name, kKeyAllAccess, &child) != kErrSuccess) return;
    DeleteSubkeys(registry, child, depthLeft - 1);
    registry.CloseKey(child);
    if (registry.DeleteKey(key, name) != kErrSuccess) return;
  }
}

void DeleteClassKey(IRegistry& registry, const FixedText& uniqueId) {
  KeyHandle key;
  if (registry.OpenKey(kHkeyClassesRoot, uniqueId.str(), kKeyAllAccess, &key) == kErrSuccess) {
    DeleteSubkeys(registry, key, kMaxClassKeyDepth);
    registry.CloseKey(key);
  }
  registry.DeleteKey(kHkeyClassesRoot, uniqueId.str());
}

// A class key that a deleted printer's UniqueID names, with that printer.
struct ClassKeyOfPrinter {
  FixedText uniqueId;
  std::string printer;
};

// Whether the name alone says that the key is not one printer's: a path
// rather than one key, a file extension, every file's class, or a key of
// Windows that every program shares.
bool NamesASharedClassKey(std::string_view name) {
  return name.empty() || name.find_first_of("\\/") != std::string_view::npos || name.front() == '.' || name == "*" ||
         IsWindowsClassKey(name);
}

// Keys under HKEY_CLASSES_ROOT: a bound on the walk over them.
constexpr uint32_t kMaxClassesRootKeys = 1u << 20;

// The file types the machine's extension keys name (each ".ext" key's
// default value), sorted without regard to case. False when the walk could
// not read them all: then no class key can be told apart from a file type.
bool ReadFileTypes(IRegistry& registry, std::vector<std::string>* types) {
  for (uint32_t index = 0;; ++index) {
    if (index == kMaxClassesRootKeys) return false;
    std::string name;
    const WinError listed = registry.EnumKey(kHkeyClassesRoot, index, &name);
    if (listed == kErrNoMoreItems) break;
    if (listed != kErrSuccess) return false;
    if (name.empty() || name[0] != '.') continue;
    KeyHandle key;
    if (registry.OpenKey(kHkeyClassesRoot, name, kKeyRead, &key) != kErrSuccess) return false;
    RegistryValue value;
    const WinError read = registry.QueryValue(key, "", &value);
    registry.CloseKey(key);
    if (read == kErrFileNotFound) continue;
    if (read != kErrSuccess) return false;
    if (value.type != kRegSz && value.type != kRegExpandSz) continue;
    std::string type = value.data.substr(0, value.data.find('\0'));
    if (!type.empty()) types->push_back(std::move(type));
  }
  std::sort(types->begin(), types->end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
  return true;
}

bool ContainsNoCase(const std::vector<std::string>& sorted, std::string_view name) {
  auto it = std::lower_bound(sorted.begin(), sorted.end(), name,
                             [](const std::string& a, std::string_view b) { return LessNoCase(a, b); });
  return it != sorted.end() && EqualsNoCase(*it, name);
}

// The UniqueIDs of the local printers that stay: every record not removed
// (kept, another maker's, not offered, or whose deletion failed) and every
// printer the inventory left out. A connection's data lives on its print
// server and names no key of this machine. False when one of them could not
// be opened or read: then its UniqueID might be any.
bool ReadStayingUniqueIds(PrinterRemovalContext& context, PlatformFamily family, std::vector<std::string>* ids) {
  std::vector<std::string> names;
  for (const InstalledPrinterInfo& record : context.database.printers) {
    if (record.isRemoved || !record.serverName.empty() || !NamesSomethingBelow(record.printerName.view())) continue;
    names.push_back(record.printerName.str());
  }
  for (const PrinterLeftOut& printer : context.database.printersLeftOut) {
    if (printer.serverName.empty()) names.push_back(printer.printerName);
  }
  IPrinters& spooler = context.machine.printers;
  for (const std::string& name : names) {
    PrinterHandle printer;
    if (spooler.OpenPrinter(name, kPrinterRead, &printer) != kErrSuccess) return false;
    FixedText uniqueId;
    const IdRead read = ReadUniqueId(context.machine, family, printer, name, &uniqueId);
    spooler.ClosePrinter(printer);
    if (read == IdRead::kUnknown) return false;
    if (read == IdRead::kRead) ids->push_back(uniqueId.str());
  }
  std::sort(ids->begin(), ids->end(), [](const std::string& a, const std::string& b) { return LessNoCase(a, b); });
  return true;
}

// Deletes the class keys of the deleted printers that belong to them alone.
// A key is left, and noted with the reason, when its name says it is shared,
// when an extension names it as its file type, when a printer that stays has
// the same UniqueID, or when one of these cannot be told. The machine's
// file types and the staying printers' UniqueIDs are read once, and only
// when some key has passed the rules before.
void RemoveClassKeys(PrinterRemovalContext& context, PlatformFamily family,
                     const std::vector<ClassKeyOfPrinter>& classKeys) {
  IRegistry& registry = context.machine.registry;
  LeftItems& left = context.database.leftByRule;
  bool typesRead = false, typesKnown = false, idsRead = false, idsKnown = false;
  std::vector<std::string> fileTypes, stayingIds;
  std::vector<std::string> done;
  for (const ClassKeyOfPrinter& classKey : classKeys) {
    const std::string name = classKey.uniqueId.str();
    if (std::any_of(done.begin(), done.end(), [&](const std::string& d) { return EqualsNoCase(d, name); })) continue;
    done.push_back(name);
    KeyHandle key;
    const WinError opened = registry.OpenKey(kHkeyClassesRoot, name, kKeyRead, &key);
    if (opened == kErrSuccess) registry.CloseKey(key);
    if (opened == kErrFileNotFound) continue;
    const std::string item = "HKCR\\" + name + " (UniqueID of " + classKey.printer + ")";
    if (opened != kErrSuccess) {
      left.Leave("printers", item, leave_reason::kCouldNotCheck);
      continue;
    }
    if (NamesASharedClassKey(name)) {
      left.Leave("printers", item, leave_reason::kSharedClassKey);
      continue;
    }
    if (!typesRead) {
      typesRead = true;
      typesKnown = ReadFileTypes(registry, &fileTypes);
    }
    if (!typesKnown) {
      left.Leave("printers", item, leave_reason::kCouldNotCheck);
      continue;
    }
    if (ContainsNoCase(fileTypes, name)) {
      left.Leave("printers", item, leave_reason::kSharedClassKey);
      continue;
    }
    if (!idsRead) {
      idsRead = true;
      idsKnown = ReadStayingUniqueIds(context, family, &stayingIds);
    }
    if (!idsKnown) {
      left.Leave("printers", item, leave_reason::kCouldNotCheck);
      continue;
    }
    if (ContainsNoCase(stayingIds, name)) {
      left.Leave("printers", item, leave_reason::kStayingPrinterUsesIt);
      continue;
    }
    DeleteClassKey(registry, classKey.uniqueId);
  }
}

// Whether a printer of the family stays: a record of the maker's (or an
// alias) that is kept, not offered, or whose deletion failed, or a printer
// of the family that the inventory left out.
bool FamilyPrinterStays(const CProfileDatabase& database) {
  for (const InstalledPrinterInfo& record : database.printers) {
    if (!record.isForeign && !record.isRemoved) return true;
  }
  return std::any_of(database.printersLeftOut.begin(), database.printersLeftOut.end(),
                     [](const PrinterLeftOut& p) { return p.isFamily; });
}

// The default script names the family's USB printer: its device nodes go
// once a run, when a local printer was removed and no printer of the family
// stays; with one that stays they are left and noted.
void RemoveScriptUsbDevice(PrinterRemovalContext& context) {
  IProfile& profile = context.machine.profile;
  const char* script = context.defaultScript.c_str();
  char hardwareId[kHardwareIdSize] = {};
  profile.GetPrivateProfileString("Strings", "HARDWARE_ID_1", "", hardwareId, sizeof hardwareId, script);
  const uint32_t productId = profile.GetPrivateProfileInt("Strings", "USB_PID", 0, script);
  const uint32_t vendorId = profile.GetPrivateProfileInt("Strings", "USB_VID", 0, script);
  if (hardwareId[0] == '\0' || vendorId == 0 || productId == 0) return;
  if (!FamilyPrinterStays(context.database)) {
    RemoveUsbPrinterDevice(context.machine, hardwareId, vendorId, productId);
    return;
  }
  const std::string found = FindUsbPrinterDevice(context.machine, hardwareId, vendorId, productId);
  if (!found.empty()) context.database.leftByRule.Leave("devices", found, leave_reason::kStayingPrinterUsesIt);
}

// The printers the inventory could not record reach the report here: the
// removal's notes are emptied when it starts, after the inventory.
void NoteLeftOutPrinters(CProfileDatabase& database) {
  for (const PrinterLeftOut& printer : database.printersLeftOut) {
    std::string item = printer.printerName;
    if (printer.what != "name") item += " (its " + printer.what + ")";
    database.leftByRule.Leave("printers", item, leave_reason::kNameTooLong);
  }
}

// Appends `HKLM,"KEY,""` to the plan's registry keys: a key with an empty
// value name, which the registry step deletes as a whole. An entry too long
// for its field is left out rather than cut, as a cut entry would name
// another printer's key.
void QueueRegistryKey9x(CProfileDatabase& database, const std::string& keyPath) {
  std::string entry = "HKLM,\"";
  entry += keyPath;
  entry += ",\"\"";
  if (entry.size() > FixedText::kMaxLength) return;
  database.removalPlan.registryKeys.Append(FixedText(entry));
}

void RemoveUserTraces(PrinterRemovalContext& context, PlatformFamily family, const std::string& printerName) {
  IRegistry& registry = context.machine.registry;
  if (family == PF_WINNT) {
    for (const char* path : kUserPrinterKeysNt) {
      KeyHandle key;
      if (registry.OpenKey(kHkeyCurrentUser, path, kKeyAllAccess, &key) != kErrSuccess) continue;
      registry.DeleteValue(key, printerName);
      registry.CloseKey(key);
    }
  } else if (family == PF_WIN9X) {
    const std::string printerKey = std::string(kPrintersKey9x) + "\\" + printerName;
    QueueRegistryKey9x(context.database, printerKey + "\\PrinterDriverData");
    QueueRegistryKey9x(context.database, printerKey);
  }
  registry.DeleteKey(kHkeyCurrentUser, std::string(kMakerUserKey) + "\\" + printerName);
}

// The driver file's name without folder and extension, read through a
// second handle opened without printer defaults.
std::string DriverFileBaseName(IPrinters& spooler, IPrinterDrivers& drivers, const std::string& printerName) {
  PrinterHandle printer;
  if (spooler.OpenPrinter(printerName, kPrinterAccessUse, &printer) != kErrSuccess) return {};
  std::string baseName;
  DriverInfo2 driver;
  uint32_t needed = 0;
  drivers.GetPrinterDriver(printer, 0, &driver, &needed);
  if (needed != 0 && drivers.GetPrinterDriver(printer, needed, &driver, &needed) == kErrSuccess) {
    baseName = std::string(SplitPathParts(driver.driverPath).name);
  }
  spooler.ClosePrinter(printer);
  return baseName;
}

}  // namespace

void RemoveSelectedPrinters(PrinterRemovalContext& context) {
  Machine& machine = context.machine;
  IPrinters& spooler = machine.printers;
  const PlatformFamily family = context.platform.GetPlatformFamily();
  FixedText candidate;
  bool defaultDeleted = false;
  bool localPrinterReached = false;
  std::vector<ClassKeyOfPrinter> classKeys;
  NoteLeftOutPrinters(context.database);

  for (InstalledPrinterInfo& record : context.database.printers) {
    if (!IsToBeRemoved(record)) {
      candidate = record.printerName;
      continue;
    }
    const std::string name = record.printerName.str();
    // Without a name the spooler would open the print server itself and the
    // per-user keys would be the maker's key.
    if (!NamesSomethingBelow(name)) continue;

    if (!record.serverName.empty()) {
      if (spooler.DeletePrinterConnection(name) == kErrSuccess) {
        record.isRemoved = 1;
        if (record.isDefault) defaultDeleted = true;
      }
      continue;
    }

    PrinterHandle printer;
    if (spooler.OpenPrinter(name, kPrinterAllAccess, &printer) != kErrSuccess) {
      // Gone already as far as the program can tell; it was not deleted here.
      record.isRemoved = 1;
    } else {
      localPrinterReached = true;
      ClearQueue(spooler, printer);
      // Read while the printer is there; its class key goes only with it. An
      // empty UniqueID would name the classes root itself.
      FixedText uniqueId;
      const bool hasClassKey = ReadUniqueId(machine, family, printer, name, &uniqueId) == IdRead::kRead &&
                               NamesSomethingBelow(uniqueId.view());
      if (spooler.DeletePrinter(printer) == kErrSuccess) {
        record.isRemoved = 1;
        if (record.isDefault) defaultDeleted = true;
        if (hasClassKey) classKeys.push_back({uniqueId, name});
      }
      spooler.ClosePrinter(printer);
    }
    RemoveUserTraces(context, family, name);
  }

  // After the walk it is known which printers stay.
  RemoveClassKeys(context, family, classKeys);
  if (localPrinterReached) RemoveScriptUsbDevice(context);

  if (!defaultDeleted) return;
  if (candidate.empty()) {
    context.page.ShowMessage(IDS_DEFAULT_PRINTER_GONE, kMbOk);
    return;
  }
  if (MakeDefaultPrinter(context, candidate.c_str())) {
    for (InstalledPrinterInfo& record : context.database.printers) {
      record.isDefault = EqualsNoCase(record.printerName.view(), candidate.view()) ? 1 : 0;
    }
  }
  context.page.ShowMessage(IDS_NEW_DEFAULT_PRINTER, kMbOk, candidate.c_str());
}

bool MakeDefaultPrinter(PrinterRemovalContext& context, const char* printerName) {
  Machine& machine = context.machine;
  IPrinters& spooler = machine.printers;
  const PlatformFamily family = context.platform.GetPlatformFamily();
  if (printerName == nullptr || !NamesSomethingBelow(printerName)) return false;
  PrinterHandle printer;
  if (spooler.OpenPrinter(printerName, kPrinterAllAccess, &printer) != kErrSuccess) return false;

  bool result = false;
  PrinterInfo2 settings;
  uint32_t needed = 0;
  spooler.GetPrinter(printer, 0, &settings, &needed);
  if (needed != 0 && spooler.GetPrinter(printer, needed, &settings, &needed) == kErrSuccess) {
    settings.attributes |= kPrinterAttributeDefault;
    spooler.SetPrinter(printer, settings);
    result = true;
  } else {
    // An unread record leaves the port and the processor empty in the line.
    settings = PrinterInfo2{};
  }

  if (family != PF_WIN9X) {
    std::string driverPart;
    if (family == PF_WINNT) {
      driverPart = "winspool";
    } else if (family == PF_WIN32S) {
      driverPart = DriverFileBaseName(spooler, machine.drivers, printerName);
    } else {
      driverPart = settings.printProcessor;
    }
    std::string device = printerName;
    device += ",";
    device += driverPart;
    device += ",";
    device += settings.portName;
    machine.profile.WriteProfileString("windows", "device", device.c_str());
    result = true;
  }

  static constexpr char kWindowsSection[] = "windows";
  uintptr_t answer = 0;
  switch (family) {
    case PF_WIN32S:
      machine.ui.SendMessage(kHwndBroadcast, kWmWinIniChange, 0, 0);
      break;
    case PF_WIN9X:
      machine.ui.SendMessageTimeout(kHwndBroadcast, kWmWinIniChange, 0, reinterpret_cast<LParam>(kWindowsSection),
                                    kSmtoNormal, 1000, &answer);
      break;
    case PF_WINNT:
      machine.ui.SendMessageTimeout(kHwndBroadcast, kWmWinIniChange, 0, 0, kSmtoNormal, 1000, &answer);
      break;
    default:
      break;
  }

  spooler.ClosePrinter(printer);
  return result;
}

}  // namespace prunex
