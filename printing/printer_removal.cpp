#include "printing/printer_removal.h"

#include <string>
#include <vector>

#include "common/path_parts.h"
#include "common/text.h"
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

// On the 9x line the UniqueID lives in the printer's registry key; false
// also when that key cannot be opened.
bool ReadUniqueId(Machine& machine, PlatformFamily family, PrinterHandle printer, const std::string& printerName,
                  FixedText* uniqueId) {
  if (family == PF_WIN9X) {
    const std::string path = std::string(kPrintersKey9x) + "\\" + printerName + "\\PrinterDriverData";
    KeyHandle key;
    if (machine.registry.OpenKey(kHkeyLocalMachine, path, kKeyAllAccess, &key) != kErrSuccess) return false;
    RegistryValue value;
    const bool read = machine.registry.QueryValue(key, "UniqueID", &value) == kErrSuccess &&
                      UniqueIdText(value.data, uniqueId);
    machine.registry.CloseKey(key);
    return read;
  }
  uint32_t type = 0;
  uint32_t needed = 0;
  std::string data;
  if (machine.printers.GetPrinterData(printer, "UniqueID", kUniqueIdSize, &type, &data, &needed) != kErrSuccess) {
    return false;
  }
  return UniqueIdText(data, uniqueId);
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

// The default script names the family's USB printer; the same device serves
// every printer removed.
void RemoveScriptUsbDevice(PrinterRemovalContext& context) {
  IProfile& profile = context.machine.profile;
  const char* script = context.defaultScript.c_str();
  char hardwareId[kHardwareIdSize] = {};
  profile.GetPrivateProfileString("Strings", "HARDWARE_ID_1", "", hardwareId, sizeof hardwareId, script);
  const uint32_t productId = profile.GetPrivateProfileInt("Strings", "USB_PID", 0, script);
  const uint32_t vendorId = profile.GetPrivateProfileInt("Strings", "USB_VID", 0, script);
  if (hardwareId[0] != '\0' && vendorId != 0 && productId != 0) {
    RemoveUsbPrinterDevice(context.machine, hardwareId, vendorId, productId);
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
      ClearQueue(spooler, printer);
      FixedText uniqueId;
      // An empty UniqueID would open the classes root and empty it.
      if (ReadUniqueId(machine, family, printer, name, &uniqueId) && NamesSomethingBelow(uniqueId.view())) {
        DeleteClassKey(machine.registry, uniqueId);
      }
      if (spooler.DeletePrinter(printer) == kErrSuccess) {
        record.isRemoved = 1;
        if (record.isDefault) defaultDeleted = true;
      }
      RemoveScriptUsbDevice(context);
      spooler.ClosePrinter(printer);
    }
    RemoveUserTraces(context, family, name);
  }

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
