#include "cleanup/file_search_folders.h"

#include "text/text.h"
#include "foundation/path_record.h"

namespace prunex {

namespace {

struct FolderRow {
  FolderCode code;
  bool exact;   // exactFolders, else searchFolders
  bool ntOnly;
};

constexpr FolderRow kFolderRows[] = {
    {FC_PRINTER_DRIVERS, false, false},     {FC_SYSTEM, true, false}, {FC_WINDOWS, true, false},
    {FC_PRINT_PROCESSORS, false, false},    {FC_COLOR, true, false},  {FC_INF, false, false},
    {FC_PRINTER_DRIVERS_W40, false, true},  {FC_PRINT_PROCESSORS_W40, false, true},
};

constexpr uint32_t kPathSize = 260;

// The running environment (none) and every other one a spooler knows.
constexpr const char* kEnvironments[] = {nullptr, "Windows x64", "Windows NT x86", "Windows 4.0", "Windows IA64",
                                         "Windows ARM64"};

// A lookup that just found its folder is asked once more after a moment;
// the second answer counts.
constexpr uint32_t kSettleMs = 100;

FixedText ComposeFolder(platform::Machine& machine, FolderCode code) {
  CFileSpec record;
  record.SetFolder(machine, code);
  return FixedText(record.GetFolderPath());
}

}  // namespace

void FillFileSearchFolders(platform::Machine& machine, const CPlatformInfo& platform, FileSearchFolders& folders) {
  folders.exactFolders.Clear();
  folders.searchFolders.Clear();
  for (const FolderRow& row : kFolderRows) {
    if (row.ntOnly && !platform.IsWinNT()) continue;
    FixedText folder = ComposeFolder(machine, row.code);
    if (folder.size() >= 2) {
      machine.system.Sleep(kSettleMs);
      folder = ComposeFolder(machine, row.code);
    }
    if (folder.empty()) continue;
    EntryList& list = row.exact ? folders.exactFolders : folders.searchFolders;
    list.Append(folder);
    list.Sort();
    list.RemoveDuplicates();
  }
  // The spooler answers only while it runs; the file step comes after it
  // has been stopped.
  folders.spoolerFolders.Clear();
  for (const char* environment : kEnvironments) {
    const std::string name = environment ? environment : "";
    const std::string* asked = environment ? &name : nullptr;
    std::string text;
    if (machine.spooler.GetPrinterDriverDirectory(asked, &text) == platform::kErrSuccess && text.size() < kPathSize) {
      folders.spoolerFolders.Append(text.c_str());
    }
    if (machine.spooler.GetPrintProcessorDirectory(asked, &text) == platform::kErrSuccess && text.size() < kPathSize) {
      folders.spoolerFolders.Append(text.c_str());
    }
  }
  folders.spoolerFolders.Sort();
  folders.spoolerFolders.RemoveDuplicates();
}

// --- Shared folders ---

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

constexpr int kCsidlSystem = 37;
constexpr int kCsidlSystemX86 = 41;
// Shell folders that have a path on some version of Windows: the user's
// and everyone's start menu, desktop, documents, application data, the
// Windows, system and program files folders of every view, the profile.
// Virtual folders (printers, network, recycle bin ...) have no path and are
// not asked for.
constexpr int kShellFolders[] = {0,  2,  5,  6,  7,  8,  9,  11, 13, 14, 16, 19, 20, 21, 22, 23,
                                 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39,
                                 40, 41, 42, 43, 44, 45, 46, 47, 48, 53, 54, 55, 56, 57, 58, 59};

// Where Windows keeps the program files folders of each view, and the
// folders its profiles live in.
constexpr char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
constexpr const char* kCurrentVersionValues[] = {"ProgramFilesDir", "ProgramFilesDir (x86)", "ProgramW6432Dir",
                                                 "CommonFilesDir",  "CommonFilesDir (x86)",  "CommonW6432Dir"};
constexpr char kProfileListKey[] = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";
// The first is the folder every profile lives in.
constexpr const char* kProfileListValues[] = {"ProfilesDirectory", "ProgramData", "Public", "Default"};
// Up to NT 5 these two are names of folders in the profiles folder.
constexpr const char* kProfileListNames[] = {"AllUsersProfile", "DefaultUserProfile"};
constexpr char kProfileImageValue[] = "ProfileImagePath";
constexpr char kPrintersKey[] = "SYSTEM\\CurrentControlSet\\Control\\Print\\Printers";
constexpr char kDefaultSpoolValue[] = "DefaultSpoolDirectory";

// The registry's texts name these folders through the variables Windows
// sets from its own folder; a text with any other variable is passed over.
std::string Expanded(std::string_view text, const std::string& windows) {
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] != '%') {
      out += text[i++];
      continue;
    }
    const size_t end = text.find('%', i + 1);
    if (end == std::string_view::npos) return {};
    const std::string_view name = text.substr(i + 1, end - i - 1);
    if (windows.empty()) return {};
    if (EqualsNoCase(name, "SystemRoot") || EqualsNoCase(name, "windir")) {
      out += windows;
    } else if (EqualsNoCase(name, "SystemDrive") && windows.size() >= 2 && windows[1] == ':') {
      out += windows.substr(0, 2);
    } else {
      return {};
    }
    i = end + 1;
  }
  return out;
}

// A string value of an open key, or an empty text.
std::string StringValue(platform::Machine& machine, platform::KeyHandle key, const char* name) {
  platform::RegistryValue value;
  if (machine.registry.QueryValue(key, name, &value) != platform::kErrSuccess) return {};
  if (value.type != platform::kRegSz && value.type != platform::kRegExpandSz) return {};
  return std::string(value.data.c_str());
}

}  // namespace

std::string ResolvedFullPath(std::string_view path) {
  std::string root;
  size_t pos = 0;
  if (path.size() >= 3 && IsDriveLetter(path[0]) && path[1] == ':' && IsSeparator(path[2])) {
    root = std::string(path.substr(0, 2)) + "\\";
    pos = 3;
  } else if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    // \\server\share: both names are part of the root. "\\." and "\\?"
    // reach devices and paths the platform does not resolve.
    size_t serverEnd = path.find_first_of("\\/", 2);
    if (serverEnd == std::string_view::npos || serverEnd == 2) return {};
    const std::string_view server = path.substr(2, serverEnd - 2);
    if (server == "." || server == "?") return {};
    size_t shareEnd = path.find_first_of("\\/", serverEnd + 1);
    if (shareEnd == std::string_view::npos) shareEnd = path.size();
    const std::string_view share = path.substr(serverEnd + 1, shareEnd - serverEnd - 1);
    if (share.empty() || share == "." || share == "..") return {};
    root = "\\\\" + std::string(server) + "\\" + std::string(share);
    pos = shareEnd;
  } else {
    return {};
  }
  std::vector<std::string> names;
  while (pos <= path.size()) {
    size_t end = path.find_first_of("\\/", pos);
    if (end == std::string_view::npos) end = path.size();
    std::string name(path.substr(pos, end - pos));
    pos = end + 1;
    if (name == "..") {
      if (!names.empty()) names.pop_back();
      continue;
    }
    while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
    if (!name.empty()) names.push_back(std::move(name));
  }
  std::string full = root;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0 || full.back() != '\\') full += '\\';
    full += names[i];
  }
  return full;
}

bool IsRootPath(std::string_view resolved) {
  if (resolved.size() <= 3) return true;
  if (resolved.substr(0, 2) != "\\\\") return false;
  const size_t share = resolved.find('\\', 2);
  return share == std::string_view::npos || resolved.find('\\', share + 1) == std::string_view::npos;
}

namespace {

// True when `path` is `folder` or lies below it; both resolved and folded.
bool AtOrBelow(std::string_view path, std::string_view folder) {
  if (folder.empty() || path.size() < folder.size() || path.compare(0, folder.size(), folder) != 0) return false;
  return path.size() == folder.size() || path[folder.size()] == '\\' || folder.back() == '\\';
}

// The folder a resolved path lies in; empty for a root.
std::string ParentOf(const std::string& resolved) {
  if (IsRootPath(resolved)) return {};
  const size_t cut = resolved.find_last_of('\\');
  if (cut == std::string::npos) return {};
  // "C:\dir" lies in "C:\", "\\server\share\dir" in "\\server\share".
  return cut == 2 ? resolved.substr(0, 3) : resolved.substr(0, cut);
}

}  // namespace

void SharedFolders::Add(std::string_view folder) {
  const std::string resolved = ResolvedFullPath(folder);
  if (!resolved.empty()) folded_.push_back(FoldedKey(resolved));
}

bool SharedFolders::IsOrHolds(std::string_view folder) const {
  const std::string resolved = ResolvedFullPath(folder);
  if (resolved.empty() || IsRootPath(resolved)) return true;
  const std::string key = FoldedKey(resolved);
  for (const std::string& shared : folded_) {
    if (AtOrBelow(shared, key)) return true;
  }
  for (const std::string& tree : trees_) {
    if (AtOrBelow(key, tree)) return true;
  }
  return false;
}

SharedFolders::SharedFolders(platform::Machine& machine, const FileSearchFolders& folders) {
  using namespace platform;
  std::string windows, system, text;
  if (machine.files.GetWindowsDirectory(kPathSize, &windows) == kErrSuccess) Add(windows);
  if (machine.files.GetSystemDirectory(kPathSize, &system) == kErrSuccess) Add(system);
  if (machine.files.GetTempPath(kPathSize, &text) == kErrSuccess) Add(text);
  for (const EntryList* list : {&folders.exactFolders, &folders.searchFolders}) {
    for (const FixedText& folder : *list) Add(folder.view());
  }
  // The system folder of every view: the spooler's own folders lie in it.
  std::vector<std::string> systemFolders = {FoldedKey(ResolvedFullPath(system))};
  for (int csidl : kShellFolders) {
    char buffer[kPathSize] = {};
    if (!GetShellFolder(machine, csidl, buffer, sizeof buffer)) continue;
    Add(buffer);
    if (csidl == kCsidlSystem || csidl == kCsidlSystemX86) systemFolders.push_back(FoldedKey(ResolvedFullPath(buffer)));
  }
  // A folder, and everything below it, when it lies inside a system folder:
  // on the 9x line the spooler's folder is the system folder itself, whose
  // parent is the Windows folder.
  auto addTree = [&](const std::string& resolved) {
    const std::string key = FoldedKey(resolved);
    for (const std::string& systemKey : systemFolders) {
      if (!systemKey.empty() && key != systemKey && AtOrBelow(key, systemKey)) {
        trees_.push_back(key);
        return;
      }
    }
  };

  // The registry names them through variables of the Windows folder; an
  // empty Windows folder expands nothing.
  const std::string windowsFull = ResolvedFullPath(windows);
  KeyHandle key;
  if (machine.registry.OpenKey(kHkeyLocalMachine, kCurrentVersionKey, kKeyRead, &key) == kErrSuccess) {
    for (const char* name : kCurrentVersionValues) Add(Expanded(StringValue(machine, key, name), windowsFull));
    machine.registry.CloseKey(key);
  }
  if (machine.registry.OpenKey(kHkeyLocalMachine, kProfileListKey, kKeyRead, &key) == kErrSuccess) {
    for (const char* name : kProfileListValues) Add(Expanded(StringValue(machine, key, name), windowsFull));
    const std::string profiles =
        ResolvedFullPath(Expanded(StringValue(machine, key, kProfileListValues[0]), windowsFull));
    for (const char* name : kProfileListNames) {
      const std::string folder = StringValue(machine, key, name);
      if (!profiles.empty() && !folder.empty()) Add(profiles + "\\" + folder);
    }
    // Every user's profile, one key each.
    std::string sub;
    for (uint32_t index = 0; machine.registry.EnumKey(key, index, &sub) == kErrSuccess; ++index) {
      KeyHandle profile;
      if (machine.registry.OpenKey(key, sub, kKeyRead, &profile) != kErrSuccess) continue;
      Add(Expanded(StringValue(machine, profile, kProfileImageValue), windowsFull));
      machine.registry.CloseKey(profile);
    }
    machine.registry.CloseKey(key);
  }
  if (machine.registry.OpenKey(kHkeyLocalMachine, kPrintersKey, kKeyRead, &key) == kErrSuccess) {
    const std::string spool = ResolvedFullPath(Expanded(StringValue(machine, key, kDefaultSpoolValue), windowsFull));
    if (!spool.empty()) {
      Add(spool);
      addTree(spool);
    }
    machine.registry.CloseKey(key);
  }

  // The spooler's folders: those found while it ran, and its answers now.
  // The folders that hold an environment's folder (its drivers and print
  // processors folders, and the spooler's own above them) are the
  // spooler's with all they hold: version folders, colour profiles, queued
  // jobs.
  std::vector<std::string> spooler;
  for (const FixedText& folder : folders.spoolerFolders) spooler.push_back(folder.str());
  for (const char* environment : kEnvironments) {
    const std::string name = environment ? environment : "";
    const std::string* asked = environment ? &name : nullptr;
    if (machine.spooler.GetPrinterDriverDirectory(asked, &text) == kErrSuccess) spooler.push_back(text);
    if (machine.spooler.GetPrintProcessorDirectory(asked, &text) == kErrSuccess) spooler.push_back(text);
  }
  for (const std::string& folder : spooler) {
    const std::string resolved = ResolvedFullPath(folder);
    if (resolved.empty()) continue;
    Add(resolved);
    const std::string parent = ParentOf(resolved);
    if (parent.empty()) continue;
    addTree(parent);
    const std::string grandparent = ParentOf(parent);
    if (!grandparent.empty()) addTree(grandparent);
  }
}

}  // namespace prunex
