#include "app/scanner_uninstall.h"

#include "resources/resource_ids.h"

namespace prunex {

using namespace platform;

bool OpenScannerUninstallKey(Machine& machine, const CProfileDatabase& database, KeyHandle* key) {
  if (database.scannerProductKey.empty()) return false;
  const std::string path = std::string(kUninstallKey) + "\\" + database.scannerProductKey.str();
  if (machine.registry.OpenKey(kHkeyLocalMachine, path, kKeyQueryValue, key) == kErrSuccess) return true;
  return machine.registry.OpenKey(kHkeyLocalMachine, path, kKeyQueryValue | kKeyWow64_32Key, key) == kErrSuccess;
}

int32_t InitialComponentChoice(Machine& machine, const CProfileDatabase& database) {
  KeyHandle key;
  if (!OpenScannerUninstallKey(machine, database, &key)) return kRemovePrinterOnly;
  machine.registry.CloseKey(key);
  return kRemoveBoth;
}

std::string ComposeComponentQuestion(Machine& machine, CStringLoader& strings, int32_t choice) {
  const bool both = choice == kRemoveBoth;
  std::string question = strings.GetStringRaw(both ? IDS_DEVICES_REMOVED_INTRO : IDS_DEVICES_REMOVED_DURING);
  question += kScannerProductName;
  question += strings.GetStringRaw(both ? IDS_REMOVES_BOTH_DRIVERS : IDS_REMOVES_PRINTER_DRIVER);
  if (question.size() <= kComponentQuestionMax) return question;
  // Whole characters only: half of a double-byte character would show as
  // another one.
  const char* begin = question.c_str();
  const char* end = begin;
  while (*end) {
    const char* next = machine.text.CharNext(end);
    if (next == end || static_cast<size_t>(next - begin) > kComponentQuestionMax) break;
    end = next;
  }
  question.resize(static_cast<size_t>(end - begin));
  return question;
}

namespace {

void Tell(Machine& machine, CStringLoader& strings, WindowHandle owner, uint32_t textId, uint32_t captionId,
          uint32_t flags) {
  const std::string caption = strings.GetString(captionId);
  machine.ui.MessageBox(owner, strings.GetString(textId), caption.c_str(), flags);
}

// The value's text up to its first NUL: the registry keeps a text's NUL
// when it was written with one, and a value written without one ends where
// its bytes end. Values that are no text give no command line.
bool CommandLineOf(const RegistryValue& value, std::string* commandLine) {
  if (value.type != kRegSz && value.type != kRegExpandSz) return false;
  *commandLine = value.data.substr(0, value.data.find('\0'));
  return !commandLine->empty();
}

}  // namespace

bool RunScannerUninstall(Machine& machine, const CProfileDatabase& database, CStringLoader& strings,
                         WindowHandle owner) {
  ProcessHandle process;
  if (!StartScannerUninstall(machine, database, strings, owner, &process)) return false;
  // The uninstaller runs on its own; nothing here waits for it.
  machine.process.CloseHandle(process);
  return true;
}

bool StartScannerUninstall(Machine& machine, const CProfileDatabase& database, CStringLoader& strings,
                           WindowHandle owner, ProcessHandle* uninstaller) {
  KeyHandle key;
  if (!OpenScannerUninstallKey(machine, database, &key)) {
    Tell(machine, strings, owner, IDS_REMOVAL_DONE, IDS_CAPTION, kMbIconInformation);
    return false;
  }
  RegistryValue value;
  if (machine.registry.QueryValue(key, kUninstallStringValue, &value) != kErrSuccess || value.data.empty()) {
    machine.registry.CloseKey(key);
    Tell(machine, strings, owner, IDS_REMOVAL_DONE, IDS_CAPTION, kMbIconInformation);
    return false;
  }
  std::string commandLine;
  ProcessHandle process;
  // No program name of its own: the command line names the program, as
  // the uninstall entry holds it.
  const bool started = CommandLineOf(value, &commandLine) &&
                       machine.process.CreateProcess(std::string(), commandLine, &process) == kErrSuccess;
  if (!started) {
    machine.system.OutputDebugString(kScannerStartFailedLine);
    Tell(machine, strings, owner, IDS_SCANNER_UNINSTALL_FAILED, IDS_ERROR_CAPTION,
         kMbIconWarning | kMbSetForeground);
    machine.registry.CloseKey(key);
    return false;
  }
  machine.registry.CloseKey(key);
  *uninstaller = process;
  return true;
}

}  // namespace prunex
