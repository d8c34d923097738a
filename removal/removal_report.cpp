#include "removal/removal_report.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "text/fixed_text.h"
#include "text/text.h"
#include "platform/instrumented/operations.h"
#include "platform/own_errors.h"

namespace prunex {

namespace {

using platform::instrumented::CallRecord;
using platform::instrumented::Operation;

struct ChangeWords {
  Operation operation;
  const char* step;
  const char* what;
  bool atRestart;
};

// The changes a removal makes to the machine. Window traffic (messages,
// timers, message boxes, list views) and the current folder are not
// changes of the machine and stay out of the report.
constexpr ChangeWords kChangeWords[] = {
    {Operation::kSetPrinter, "printers", "printer settings changed", false},
    {Operation::kSetJob, "printers", "print job removed", false},
    {Operation::kDeletePrinter, "printers", "printer deleted", false},
    {Operation::kDeletePrinterConnection, "printers", "printer connection deleted", false},
    {Operation::kDeletePrinterDriver, "drivers", "driver deleted", false},
    {Operation::kRemoveDevice, "devices", "device removed", false},
    {Operation::kDeleteMonitor, "monitors", "monitor deleted", false},
    {Operation::kDeletePrintProcessor, "print processors", "print processor deleted", false},
    {Operation::kCallCommandExport, "hooks", "hook called", false},
    {Operation::kControlService, "services", "service stopped", false},
    {Operation::kStartService, "services", "service started", false},
    {Operation::kDeleteService, "services", "service deleted", false},
    {Operation::kCreateDirectory, "files", "folder created", false},
    {Operation::kRemoveDirectory, "files", "folder removed", false},
    {Operation::kGetTempFileName, "files", "temporary file made", false},
    {Operation::kWriteWholeFile, "files", "file written", false},
    {Operation::kRewriteFile, "files", "file rewritten", false},
    {Operation::kDeleteFile, "files", "file deleted", false},
    {Operation::kSetFileAttributes, "files", "file attributes changed", false},
    // Deletions at the next start: the delayed move, and the lines of the
    // restart lists of the 9x line.
    {Operation::kMoveFileEx, "files", "file deleted at the restart", true},
    {Operation::kAppendToFile, "files", "restart list extended", true},
    {Operation::kRegCreateKey, "registry", "registry key opened or made", false},
    {Operation::kRegSetValue, "registry", "registry value set", false},
    {Operation::kRegDeleteValue, "registry", "registry value deleted", false},
    {Operation::kRegDeleteKey, "registry", "registry key deleted", false},
    {Operation::kWriteProfileString, "INI", "win.ini entry written", false},
    {Operation::kWritePrivateProfileString, "INI", "INI entry written", false},
    {Operation::kCallSetupUninstallOemInf, "OEM INF files", "OEM INF file uninstalled", false},
};

const ChangeWords* WordsFor(Operation op) {
  for (const ChangeWords& w : kChangeWords) {
    if (w.operation == op) return &w;
  }
  return nullptr;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
  if (part.empty() || part.size() > text.size()) return false;
  for (size_t i = 0; i + part.size() <= text.size(); ++i) {
    if (EqualsNoCase(text.substr(i, part.size()), part)) return true;
  }
  return false;
}

// The fields of a plan entry, split at unquoted commas, quotes stripped.
std::vector<std::string> Fields(const FixedText& entry) {
  FixedText copy;
  CopyText(copy, entry.c_str());
  std::vector<std::string> fields;
  char* field = copy.data();
  while (field != nullptr) {
    char* rest = SplitAtUnquoted(field, ',');
    TrimChar(field, '"');
    fields.emplace_back(field);
    field = rest;
  }
  return fields;
}

// The names a change of this entry carries in the log, all of which must
// appear in the change's subject.
std::vector<std::string> Needles(std::string_view list, const FixedText& entry) {
  std::vector<std::string> fields = Fields(entry);
  if (list == "files") {
    // "NAME=1": the file's name before the flag, without a folder part
    // ("..\\..\\NAME.DLL"), which the file step does not search by either.
    std::string name = fields[0].substr(0, fields[0].find('='));
    const size_t slash = name.find_last_of("\\/");
    if (slash != std::string::npos) name.erase(0, slash + 1);
    return {name};
  }
  if (list == "deleteIni") {
    // "file,section,key": a cut rewrites the file, which the step looks for
    // by its name in the Windows folder.
    const std::string& file = fields[0];
    const size_t slash = file.find_last_of("\\/:");
    return {slash == std::string::npos ? file : file.substr(slash + 1)};
  }
  if (list == "shortcuts") {
    // "group,shortcut[,location]": the shortcut's file, or the group's
    // folder for an entry without a shortcut.
    if (fields.size() > 1 && !fields[1].empty()) return {fields[1]};
    return {fields[0]};
  }
  return {fields[0]};
}

bool RemovesFile(Operation op) {
  return op == Operation::kDeleteFile || op == Operation::kMoveFileEx || op == Operation::kAppendToFile;
}

// Whether `text` holds `name` as a whole file name: after the start, a
// folder separator or "=" (a restart list's "NUL=PATH"), and before the end
// or what ends a path in a change's subject (" -> ", a line's end, a quote).
// ROAD.DLL is not named by a change of VTRROAD.DLL or of ROAD.DLL.BAK.
bool NamesFile(std::string_view text, std::string_view name) {
  if (name.empty() || name.size() > text.size()) return false;
  for (size_t i = 0; i + name.size() <= text.size(); ++i) {
    if (i > 0 && text[i - 1] != '\\' && text[i - 1] != '/' && text[i - 1] != '=') continue;
    const size_t end = i + name.size();
    if (end < text.size() && std::string_view(" \t\r\n\"").find(text[end]) == std::string_view::npos) continue;
    if (EqualsNoCase(text.substr(i, name.size()), name)) return true;
  }
  return false;
}

bool Names(const CallRecord& record, std::string_view list, const std::vector<std::string>& needles) {
  for (const std::string& n : needles) {
    if (n.empty()) return false;
    if (list == "files" ? !NamesFile(record.subject, n) : !ContainsNoCase(record.subject, n)) return false;
  }
  return true;
}

struct RegistryRoot {
  const char* name;
  platform::KeyHandle key;
};
constexpr RegistryRoot kRoots[] = {{"HKLM", platform::kHkeyLocalMachine},
                                   {"HKCR", platform::kHkeyClassesRoot},
                                   {"HKCU", platform::kHkeyCurrentUser},
                                   {"HKU", platform::kHkeyUsers}};

// Opens for reading the key of a "root,key[,value...]" entry; false when the
// entry names no key or the key is not there.
bool OpenEntryKey(platform::Machine& machine, const std::vector<std::string>& fields, platform::KeyHandle* key) {
  if (fields.size() < 2 || fields[1].empty()) return false;
  for (const RegistryRoot& r : kRoots) {
    if (EqualsNoCase(fields[0], r.name)) {
      return machine.registry.OpenKey(r.key, fields[1], platform::kKeyRead, key) == platform::kErrSuccess;
    }
  }
  return false;
}

bool NamesValue(const std::vector<std::string>& fields) { return fields.size() > 2 && !fields[2].empty(); }

// Whether the key, or the value when the entry names one, is still there.
bool RegistryEntryPresent(platform::Machine& machine, const std::vector<std::string>& fields) {
  platform::KeyHandle key;
  if (!OpenEntryKey(machine, fields, &key)) return false;
  bool present = true;
  if (NamesValue(fields)) {
    platform::RegistryValue value;
    present = machine.registry.QueryValue(key, fields[2], &value) == platform::kErrSuccess;
  }
  machine.registry.CloseKey(key);
  return present;
}

// Whether the entry names a key (no value) that still has keys below it: a
// deletion of such a key is refused with "access denied" because of what it
// holds, not for lack of rights.
bool KeyHoldsKeys(platform::Machine& machine, const std::vector<std::string>& fields) {
  platform::KeyHandle key;
  if (NamesValue(fields) || !OpenEntryKey(machine, fields, &key)) return false;
  std::string name;
  const bool holds = machine.registry.EnumKey(key, 0, &name) == platform::kErrSuccess;
  machine.registry.CloseKey(key);
  return holds;
}

// Whether "file,section,key" still has its key in that section.
bool IniEntryPresent(platform::Machine& machine, const std::vector<std::string>& fields) {
  if (fields.size() < 3 || fields[2].empty()) return false;
  constexpr char kAbsent[] = "\x01";
  char buffer[8] = {};
  machine.profile.GetPrivateProfileString(fields[1].c_str(), fields[2].c_str(), kAbsent, buffer, sizeof buffer,
                                          fields[0].c_str());
  return std::string_view(buffer) != kAbsent;
}

// Whether WIN.INI's load line still holds `word` as one of its words.
bool LoadLineHolds(platform::Machine& machine, std::string_view word) {
  std::vector<char> buffer(32768, '\0');
  machine.profile.GetProfileString("windows", "load", "", buffer.data(), static_cast<uint32_t>(buffer.size()));
  std::string_view line(buffer.data());
  while (!line.empty()) {
    const size_t start = line.find_first_not_of(' ');
    if (start == std::string_view::npos) break;
    line.remove_prefix(start);
    const size_t end = std::min(line.find(' '), line.size());
    if (EqualsNoCase(line.substr(0, end), word)) return true;
    line.remove_prefix(end);
  }
  return false;
}

}  // namespace

const char* ReasonFor(platform::WinError error) {
  switch (error) {
    case platform::kErrFileNotFound:
    case platform::kErrPathNotFound:
    case platform::kErrModNotFound:
    case platform::kErrProcNotFound:
    case platform::kErrServiceDoesNotExist:
    case platform::kErrUnknownPrinterDriver:
    case platform::kErrUnknownPrintProcessor:
    case platform::kErrInvalidPrinterName:
    case platform::kErrInvalidEnvironment:
    case platform::kErrUnknownPrintMonitor:
      return "not found";
    case platform::kErrSharingViolation:
    case platform::kErrDirNotEmpty:
    case platform::kErrCanNotComplete:
    case platform::kErrServiceMarkedForDelete:
    case platform::kErrPrinterDriverInUse:
    case platform::kErrPrintMonitorInUse:
      return "in use";
    case platform::kErrBackupFailed:
      return "not changed: its backup could not be written";
    default:
      return "refused";
  }
}

std::vector<ReportedChange> ReportAttempts(const std::vector<CallRecord>& log) {
  std::vector<ReportedChange> changes;
  for (const CallRecord& record : log) {
    const ChangeWords* words = WordsFor(record.operation);
    if (words == nullptr) continue;
    changes.push_back({words->what, record.subject, words->atRestart, words->step, record.succeeded, record.error});
  }
  return changes;
}

std::vector<ReportedChange> ReportChanges(const std::vector<CallRecord>& log) {
  std::vector<ReportedChange> changes = ReportAttempts(log);
  std::erase_if(changes, [](const ReportedChange& c) { return !c.succeeded; });
  return changes;
}

const char* ErrorText(platform::WinError error) {
  using namespace platform;
  switch (error) {
    case kErrInvalidFunction: return "Incorrect function.";
    case kErrFileNotFound: return "The system cannot find the file specified.";
    case kErrPathNotFound: return "The system cannot find the path specified.";
    case kErrAccessDenied: return "Access is denied.";
    case kErrInvalidHandle: return "The handle is invalid.";
    case kErrNotEnoughMemory: return "Not enough memory resources are available to process this command.";
    case kErrSharingViolation:
      return "The process cannot access the file because it is being used by another process.";
    case kErrFileExists: return "The file exists.";
    case kErrNotSupported: return "The request is not supported.";
    case kErrDiskFull: return "There is not enough space on the disk.";
    case kErrInvalidParameter: return "The parameter is incorrect.";
    case kErrInvalidName: return "The filename, directory name, or volume label syntax is incorrect.";
    case kErrModNotFound: return "The specified module could not be found.";
    case kErrProcNotFound: return "The specified procedure could not be found.";
    case kErrDirNotEmpty: return "The directory is not empty.";
    case kErrAlreadyExists: return "Cannot create a file when that file already exists.";
    case kErrCanNotComplete: return "Cannot complete this function.";
    case kErrBackupFailed: return "What the change would lose could not be saved first.";
    case kErrServiceRequestTimeout:
      return "The service did not respond to the start or control request in a timely fashion.";
    case kErrServiceDisabled: return "The service cannot be started because it is disabled.";
    case kErrServiceDoesNotExist: return "The specified service does not exist as an installed service.";
    case kErrServiceCannotAcceptCtrl: return "The service cannot accept control messages at this time.";
    case kErrServiceNotActive: return "The service has not been started.";
    case kErrServiceMarkedForDelete: return "The specified service has been marked for deletion.";
    case kErrNotAllAssigned: return "Not all privileges or groups referenced are assigned to the caller.";
    case kErrRpcServerUnavailable: return "The RPC server is unavailable.";
    case kErrUnknownPrinterDriver: return "The printer driver is unknown.";
    case kErrUnknownPrintProcessor: return "The print processor is unknown.";
    case kErrInvalidPrinterName: return "The printer name is invalid.";
    case kErrInvalidEnvironment: return "The environment specified is invalid.";
    case kErrUnknownPrintMonitor: return "The specified print monitor is unknown.";
    case kErrPrinterDriverInUse: return "The specified printer driver is currently in use.";
    case kErrPrintMonitorInUse: return "The specified print monitor is currently in use.";
    default: return "";
  }
}

const char* PrinterOutcome(const InstalledPrinterInfo& p) {
  if (p.isRemoved) return "removed";
  if (p.isForeign) return "another maker's";
  if (p.keepInstalled) return "kept";
  return "not removed";
}

std::vector<KeptEntry> ReportKeptEntries(const CProfileDatabase& db) {
  std::vector<KeptEntry> kept;
  for (const ProfileListField& f : kProfileLists) {
    // The keep set holds back what names the same item however it is
    // spelled; the report lists the entries it held back.
    const ItemKeySet keep(f.list, db.keepSet.*f.list);
    for (const FixedText& entry : db.completePlan.*f.list) {
      if (keep.Names(entry.view()) && !(db.removalPlan.*f.list).Contains(entry.c_str())) {
        kept.push_back({f.name, entry.str()});
      }
    }
  }
  return kept;
}

std::string JsonQuoted(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (byte < 0x20) {
          out += "\\u00";
          out += kHex[byte >> 4];
          out += kHex[byte & 0xF];
        } else {
          out += c;
        }
    }
  }
  out += '"';
  return out;
}

std::vector<LeftEntry> ReportLeftEntries(const CUninstallProfile& plan, const std::vector<CallRecord>& log,
                                         platform::Machine& after, const LeftItems& byRule) {
  // The lists whose entries the removal acts on; OEM paths and the
  // self-registration list only guide the file search.
  static constexpr std::string_view kActed[] = {"drivers",  "monitors", "printProcessors", "services",
                                                "hooks",    "shortcuts", "deleteIni",       "deleteLoadRun",
                                                "files",    "registryKeys"};
  std::vector<LeftEntry> left;
  for (const ProfileListField& f : kProfileLists) {
    std::string_view list = f.name;
    bool acted = false;
    for (std::string_view a : kActed) acted = acted || a == list;
    if (!acted) continue;
    for (const FixedText& entry : plan.*f.list) {
      if (const LeftItem* rule = byRule.Find(list, entry.view())) {
        left.push_back({std::string(list), entry.str(), rule->reason, 0});
        continue;
      }
      std::vector<std::string> fields = Fields(entry);
      std::vector<std::string> needles = Needles(list, entry);
      bool done = false;
      const CallRecord* refusal = nullptr;
      for (const CallRecord& record : log) {
        if (WordsFor(record.operation) == nullptr || !Names(record, list, needles)) continue;
        if (record.succeeded) {
          // A file is carried out by its removal, not by clearing its
          // attributes before a deletion that may yet be refused.
          if (list == "files" && !RemovesFile(record.operation)) continue;
          done = true;
        } else {
          refusal = &record;
        }
      }
      // The log names only the file or key a change went to; whether the
      // entry itself is gone is for the machine to say.
      // An INI entry went only when its file was rewritten and its key is
      // gone: one that was never there was not removed.
      bool stillThere = false;
      if (list == "deleteIni") {
        stillThere = IniEntryPresent(after, fields);
        done = done && !stillThere;
      }
      if (list == "registryKeys") {
        stillThere = RegistryEntryPresent(after, fields);
        done = !stillThere;
      }
      // "name,word": on the Win32s line the word goes from WIN.INI's load
      // line, and the write names the line, not the entry.
      if (list == "deleteLoadRun" && !done && fields.size() > 1 && !fields[1].empty()) {
        bool loadWritten = false;
        for (const CallRecord& record : log) {
          loadWritten = loadWritten || (record.succeeded && record.operation == Operation::kWriteProfileString &&
                                        ContainsNoCase(record.subject, "[windows] load="));
        }
        done = loadWritten && !LoadLineHolds(after, fields[1]);
      }
      if (done) continue;
      LeftEntry item{std::string(list), entry.str(), "not found", 0};
      if (refusal != nullptr) {
        item.reason = ReasonFor(refusal->error);
        item.error = refusal->error;
        // A key that still holds other keys (another product's, below the
        // maker's key) is in use, as a folder that is not empty is.
        if (list == "registryKeys" && refusal->error == platform::kErrAccessDenied && KeyHoldsKeys(after, fields)) {
          item.reason = ReasonFor(platform::kErrDirNotEmpty);
        }
      } else if (stillThere) {
        item.reason = "still there";
      }
      left.push_back(std::move(item));
    }
  }
  // What the steps left beyond the entries of the lists reported above: an
  // OEM path left by rule is reported here, though the plan holds it.
  for (const LeftItem& rule : byRule.items()) {
    bool planEntry = false;
    for (const ProfileListField& f : kProfileLists) {
      bool acted = false;
      for (std::string_view a : kActed) acted = acted || a == f.name;
      if (acted && rule.list == f.name && (plan.*f.list).Contains(rule.item.c_str())) planEntry = true;
    }
    if (!planEntry) left.push_back({rule.list, rule.item, rule.reason, 0});
  }
  return left;
}

}  // namespace prunex
