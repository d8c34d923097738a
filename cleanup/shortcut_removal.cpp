#include "cleanup/shortcut_removal.h"

#include <map>
#include <string>
#include <vector>

#include "cleanup/file_removal.h"
#include "cleanup/folder_listings.h"
#include "text/text.h"
#include "foundation/deferred_deletion.h"
#include "foundation/left_items.h"
#include "foundation/path_record.h"

namespace prunex {

using namespace platform;

namespace {

struct LocationRow {
  FolderCode code;
  bool withGroup;  // the group's name is appended as a sub-folder
};

constexpr LocationRow kDefaultLocations[] = {{FC_PROGRAMS, true}, {FC_COMMON_PROGRAMS, true}};
constexpr LocationRow kStartupLocations[] = {{FC_PROGRAMS, true},         {FC_COMMON_PROGRAMS, true},
                                             {FC_STARTUP, false},         {FC_ALTSTARTUP, false},
                                             {FC_COMMON_STARTUP, false},  {FC_COMMON_ALTSTARTUP, false}};

constexpr const char* kShortcutExtensions[] = {".LNK", ".PIF"};

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A character no file or folder name may hold: a drive or stream colon, the
// wildcards and the other reserved ones, control characters.
bool IsReservedInName(unsigned char c) {
  return c < 0x20 || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|';
}

// The platform drops trailing dots and blanks from each part of a path, so
// a part made only of them is the folder itself ("", ".", "...") or its
// parent (".."): never a name of its own.
bool IsOnlyDotsAndBlanks(const std::string& part) { return part.find_first_not_of(". ") == std::string::npos; }

// The parts of a path text between separators, read character by character
// in the ANSI code page: the second byte of a double-byte character is never
// a separator or a reserved character, whatever its value. False when the
// text holds a reserved character.
bool SplitParts(Machine& machine, const char* text, std::vector<std::string>* parts) {
  parts->assign(1, std::string());
  for (const char* p = text; *p;) {
    const char* next = machine.text.CharNext(p);
    if (next <= p) next = p + 1;  // a stepper that does not move would hang the walk
    if (next == p + 1) {
      if (IsSeparator(*p)) {
        parts->emplace_back();
        p = next;
        continue;
      }
      if (IsReservedInName(static_cast<unsigned char>(*p))) return false;
    }
    parts->back().append(p, static_cast<size_t>(next - p));
    p = next;
  }
  return true;
}

// A group that names a folder at or below the programs folder, however the
// platform resolves it: no drive, no reserved character, no part that
// is empty or only dots and blanks. An empty group is the programs folder
// itself, which `allowEmpty` says whether the caller may use.
bool IsGroupBelowPrograms(Machine& machine, const char* group, bool allowEmpty) {
  if (IsEmptyText(group)) return allowEmpty;
  std::vector<std::string> parts;
  if (!SplitParts(machine, group, &parts)) return false;
  for (const std::string& part : parts) {
    if (IsOnlyDotsAndBlanks(part)) return false;
  }
  return true;
}

// A shortcut that names one file of the location folder itself.
bool IsPlainFileName(Machine& machine, const char* shortcut) {
  std::vector<std::string> parts;
  return SplitParts(machine, shortcut, &parts) && parts.size() == 1 && !IsOnlyDotsAndBlanks(parts[0]);
}

// What the step looks up more than once: each location's folder, and the
// names each folder holds (a print server's plan names thousands of
// shortcuts, each tried in several folders with three extensions).
class ShortcutFolders {
 public:
  explicit ShortcutFolders(Machine& machine) : machine_(machine), listings_(machine) {}

  // The location's folder, looked up once for the whole step. A failed
  // lookup leaves the record empty, as it would each time.
  CFileSpec Location(FolderCode code) {
    auto [it, added] = locations_.try_emplace(code);
    if (added) it->second.SetFolder(machine_, code);
    return it->second;
  }

  bool MayHold(const std::string& folder, const std::string& fileName) { return listings_.MayHold(folder, fileName); }

 private:
  Machine& machine_;
  std::map<FolderCode, CFileSpec> locations_;
  FolderListings listings_;
};

// A location whose lookup answered a whole folder: a drive or a share.
// Anything else (an empty record after a failed lookup) would be completed
// by the platform with the current drive or folder, and a group appended to
// it would become a folder at the drive's root that another program may own.
bool IsFoundFolder(const CFileSpec& location) {
  if (location.directory.empty()) return false;
  return !location.drive.empty() || location.directory.view().rfind("\\\\", 0) == 0;
}

// Deletes the shortcut's three forms in one location folder; true when any
// form was there to delete (as far as the folder's listing tells).
bool DeleteShortcutIn(CleanupContext& context, ShortcutFolders& folders, CFileSpec& location, const char* shortcut) {
  // The extension runs from the last dot on; a dot is never the second byte
  // of a double-byte character.
  const std::string text = shortcut;
  const size_t dot = text.rfind('.');
  const std::string name = dot == std::string::npos ? text : text.substr(0, dot);
  const std::string ownExtension = dot == std::string::npos ? std::string() : text.substr(dot);
  const std::string folder = location.GetFolderPath();
  location.name.Assign(name);
  bool tried = false;
  for (const std::string& extension : {ownExtension, std::string(kShortcutExtensions[0]), std::string(kShortcutExtensions[1])}) {
    // Cut at 259 characters the path would name another file.
    if (folder.size() + name.size() + extension.size() > FixedText::kMaxLength) continue;
    if (!folders.MayHold(folder, name + extension)) continue;
    location.extension.Assign(extension);
    // The step reports nothing: a shortcut held open goes at the restart, and
    // the restart question is the file step's to raise.
    DeleteFileNowOrLater(context.machine, context.platform, location.GetFullPath());
    tried = true;
  }
  return tried;
}

// The entry's shortcut in every location of its table that can be found.
// False when some location of the group could not be found and the shortcut
// was in none of the others either: the entry is left for want of a folder.
bool RemoveShortcutFiles(CleanupContext& context, ShortcutFolders& folders, const char* group, const char* shortcut,
                         bool startup) {
  if (!IsPlainFileName(context.machine, shortcut)) return true;
  const bool groupUsable = IsGroupBelowPrograms(context.machine, group, true);
  const LocationRow* rows = startup ? kStartupLocations : kDefaultLocations;
  const size_t count = startup ? std::size(kStartupLocations) : std::size(kDefaultLocations);
  bool groupFolderMissing = false;
  bool tried = false;
  for (size_t i = 0; i < count; ++i) {
    if (rows[i].withGroup && !groupUsable) continue;
    CFileSpec location = folders.Location(rows[i].code);
    // Without the location's folder the group would be appended to nothing.
    if (!IsFoundFolder(location)) {
      groupFolderMissing = groupFolderMissing || rows[i].withGroup;
      continue;
    }
    if (rows[i].withGroup) location.AppendSubfolder(group);
    // A folder too long for the record leaves it empty: the name alone would
    // be looked for in the current folder.
    if (location.directory.empty()) continue;
    tried = DeleteShortcutIn(context, folders, location, shortcut) || tried;
  }
  return tried || !groupFolderMissing;
}

// False when the programs folder the group lies in cannot be found. A group
// folder that still holds other items after the wait stays, noted as in use
// under the plan's `entry`.
bool RemoveGroupFolder(CleanupContext& context, const char* group, std::string_view entry) {
  Machine& machine = context.machine;
  if (!IsGroupBelowPrograms(machine, group, false)) return true;
  CFileSpec folder;
  folder.SetFolder(machine, context.platform.GetPlatformFamily() == PF_WINNT ? FC_COMMON_PROGRAMS : FC_PROGRAMS);
  if (!IsFoundFolder(folder)) return false;
  folder.AppendSubfolder(group);
  if (folder.directory.empty()) return true;
  const std::string path = folder.GetFolderPath();
  if (!IsFolderEmpty(machine, path.c_str())) {
    // Another program (the shell, an installer) may still be taking the
    // group's last files away; wait for it, without pausing, a while.
    const uint32_t start = machine.system.GetTickCount();
    for (;;) {
      if (IsFolderEmpty(machine, path.c_str())) break;
      const uint32_t now = machine.system.GetTickCount();
      if (now < start || now - start > kGroupFolderWaitMs) {
        context.database.leftByRule.Leave("shortcuts", entry, leave_reason::kHoldsOtherItems);
        return true;
      }
    }
  }
  machine.files.RemoveDirectory(path);
  return true;
}

// One command in a conversation of its own: the instance, the name and the
// conversation are released on every path.
bool ExecuteProgmanCommand(Machine& machine, const std::string& command) {
  IDdeClient& dde = machine.dde;
  DdeInstance instance;
  if (dde.Initialize(kAppCmdClientOnly | kCbfSkipAllNotifications, &instance) != kDmlErrNoError) return false;
  bool accepted = false;
  DdeString progman;
  if (dde.CreateStringHandle(instance, "PROGMAN", &progman) == kDmlErrNoError) {
    DdeConversation conversation;
    if (dde.Connect(instance, progman, progman, &conversation) == kDmlErrNoError) {
      accepted = dde.Execute(instance, conversation, command, kCfText, kProgmanTimeoutMs) == kDmlErrNoError;
      dde.Disconnect(instance, conversation);
    }
    dde.FreeStringHandle(instance, progman);
  }
  dde.Uninitialize(instance);
  return accepted;
}

// A bracket in a name would close the command and open another one.
bool FitsIntoCommand(const char* name) {
  const std::string text = name ? name : "";
  return text.find_first_of("[]") == std::string::npos;
}

}  // namespace

bool RemoveProgmanItem(Machine& machine, const char* group, const char* item) {
  if (!FitsIntoCommand(group) || !FitsIntoCommand(item)) return false;
  std::string show = "[ShowGroup(";
  show += group ? group : "";
  show += ",1)]";
  if (!ExecuteProgmanCommand(machine, show)) return false;
  std::string remove = "[DeleteItem(";
  remove += item ? item : "";
  remove += ")]";
  return ExecuteProgmanCommand(machine, remove);
}

void RemoveShortcuts(CleanupContext& context) {
  EntryList& entries = context.database.removalPlan.shortcuts;
  entries.RemoveDuplicates();
  entries.Sort();
  ShortcutFolders folders(context.machine);
  for (size_t i = entries.size(); i-- > 0;) {
    // The fields are cut apart in a copy: the plan keeps its entries.
    FixedText entry = entries[i];
    char* group = entry.data();
    char* shortcut = SplitAt(group, ',');
    char* location = SplitAt(shortcut, ',');
    if (IsEmptyText(group)) continue;
    TrimChar(group, '"');
    if (IsEmptyText(shortcut)) {
      if (!RemoveGroupFolder(context, group, entries[i].view())) {
        context.database.leftByRule.Leave("shortcuts", entries[i].view(), leave_reason::kNoSuchFolder);
      }
      continue;
    }
    // A shortcut of quotes alone is still an entry for a shortcut: it names
    // no file, and never the group's folder.
    TrimChar(shortcut, '"');
    if (context.platform.GetPlatformFamily() == PF_WIN32S) {
      RemoveProgmanItem(context.machine, group, shortcut);
      continue;
    }
    bool startup = false;
    if (location != nullptr) {
      TrimChar(location, '"');
      startup = EqualsNoCase(location, "STARTUP");
    }
    if (!RemoveShortcutFiles(context, folders, group, shortcut, startup)) {
      context.database.leftByRule.Leave("shortcuts", entries[i].view(), leave_reason::kNoSuchFolder);
    }
  }
}

}  // namespace prunex
