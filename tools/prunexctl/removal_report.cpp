#include "tools/prunexctl/removal_report.h"

#include <string_view>

#include "common/fixed_text.h"
#include "common/text.h"
#include "platform/instrumented/operations.h"

namespace prunex::tools {

namespace {

using platform::instrumented::CallRecord;
using platform::instrumented::Operation;

struct ChangeWords {
  Operation operation;
  const char* what;
  bool atRestart;
};

// The changes a removal makes to the machine. Window traffic (messages,
// timers, message boxes, list views) and the current folder are not
// changes of the machine and stay out of the report.
constexpr ChangeWords kChangeWords[] = {
    {Operation::kSetPrinter, "printer settings changed", false},
    {Operation::kSetJob, "print job removed", false},
    {Operation::kDeletePrinter, "printer deleted", false},
    {Operation::kDeletePrinterConnection, "printer connection deleted", false},
    {Operation::kDeletePrinterDriver, "driver deleted", false},
    {Operation::kRemoveDevice, "device removed", false},
    {Operation::kDeleteMonitor, "monitor deleted", false},
    {Operation::kDeletePrintProcessor, "print processor deleted", false},
    {Operation::kCallCommandExport, "hook called", false},
    {Operation::kControlService, "service stopped", false},
    {Operation::kStartService, "service started", false},
    {Operation::kDeleteService, "service deleted", false},
    {Operation::kCreateDirectory, "folder created", false},
    {Operation::kRemoveDirectory, "folder removed", false},
    {Operation::kGetTempFileName, "temporary file made", false},
    {Operation::kWriteWholeFile, "file written", false},
    {Operation::kRewriteFile, "file rewritten", false},
    {Operation::kDeleteFile, "file deleted", false},
    {Operation::kSetFileAttributes, "file attributes changed", false},
    // Deletions at the next start: the delayed move, and the lines of the
    // restart lists of the 9x line.
    {Operation::kMoveFileEx, "file deleted at the restart", true},
    {Operation::kAppendToFile, "restart list extended", true},
    {Operation::kRegCreateKey, "registry key opened or made", false},
    {Operation::kRegSetValue, "registry value set", false},
    {Operation::kRegDeleteValue, "registry value deleted", false},
    {Operation::kRegDeleteKey, "registry key deleted", false},
    {Operation::kWriteProfileString, "win.ini entry written", false},
    {Operation::kWritePrivateProfileString, "INI entry written", false},
    {Operation::kCallSetupUninstallOemInf, "OEM INF file uninstalled", false},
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
    // "NAME=1": the file's name before the flag.
    std::string name = fields[0].substr(0, fields[0].find('='));
    return {name};
  }
  if (list == "shortcuts") {
    // "group,shortcut[,location]": the shortcut's file, or the group's
    // folder for an entry without a shortcut.
    if (fields.size() > 1 && !fields[1].empty()) return {fields[1]};
    return {fields[0]};
  }
  return {fields[0]};
}

bool Names(const CallRecord& record, const std::vector<std::string>& needles) {
  for (const std::string& n : needles) {
    if (n.empty() || !ContainsNoCase(record.subject, n)) return false;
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

// Whether the key, or the value when the entry names one, is still there.
bool RegistryEntryPresent(platform::Machine& machine, const std::vector<std::string>& fields) {
  if (fields.size() < 2 || fields[1].empty()) return false;
  const RegistryRoot* root = nullptr;
  for (const RegistryRoot& r : kRoots) {
    if (EqualsNoCase(fields[0], r.name)) root = &r;
  }
  if (root == nullptr) return false;
  platform::KeyHandle key;
  if (machine.registry.OpenKey(root->key, fields[1], platform::kKeyRead, &key) != platform::kErrSuccess) return false;
  bool present = true;
  if (fields.size() > 2 && !fields[2].empty()) {
    platform::RegistryValue value;
    present = machine.registry.QueryValue(key, fields[2], &value) == platform::kErrSuccess;
  }
  machine.registry.CloseKey(key);
  return present;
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
    default:
      return "refused";
  }
}

std::vector<ReportedChange> ReportChanges(const std::vector<CallRecord>& log) {
  std::vector<ReportedChange> changes;
  for (const CallRecord& record : log) {
    const ChangeWords* words = WordsFor(record.operation);
    if (words == nullptr || !record.succeeded) continue;
    changes.push_back({words->what, record.subject, words->atRestart});
  }
  return changes;
}

std::vector<LeftEntry> ReportLeftEntries(const CUninstallProfile& plan, const std::vector<CallRecord>& log,
                                         platform::Machine& after) {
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
      std::vector<std::string> fields = Fields(entry);
      std::vector<std::string> needles = Needles(list, entry);
      bool done = false;
      const CallRecord* refusal = nullptr;
      for (const CallRecord& record : log) {
        if (WordsFor(record.operation) == nullptr || !Names(record, needles)) continue;
        if (record.succeeded) {
          done = true;
        } else {
          refusal = &record;
        }
      }
      // The log names only the file or key a change went to; whether the
      // entry itself is gone is for the machine to say.
      if (list == "deleteIni") done = !IniEntryPresent(after, fields);
      if (list == "registryKeys") done = !RegistryEntryPresent(after, fields);
      if (done) continue;
      LeftEntry item{std::string(list), entry.str(), "not found", 0};
      if (refusal != nullptr) {
        item.reason = ReasonFor(refusal->error);
        item.error = refusal->error;
      } else if (list == "deleteIni" || list == "registryKeys") {
        item.reason = "still there";
      }
      left.push_back(std::move(item));
    }
  }
  return left;
}

}  // namespace prunex::tools
