#include "cleanup/file_removal.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cleanup/folder_listings.h"
#include "cleanup/oem_leftovers.h"
#include "text/path_parts.h"
#include "text/text.h"
#include "foundation/deferred_deletion.h"
#include "foundation/left_items.h"
#include "foundation/windows_components.h"

namespace prunex {

using namespace platform;

namespace {

constexpr int kSearchFolderDepth = 2;
constexpr int kOemPathDepth = 3;

bool FitsField(const std::string& path) { return path.size() <= FixedText::kMaxLength; }

std::string WithBackslash(std::string folder) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  return folder;
}

// Drive and directory of a path: what the run-time library composes from
// them (the directory part always ends in its separator).
std::string FolderOf(std::string_view path) {
  const PathParts parts = SplitPathParts(path);
  std::string folder(parts.drive);
  folder += parts.dir;
  return folder;
}

// Everything two levels below one search folder, listed once for the whole
// file step rather than once for every file the plan names: a print
// server's driver folder holds tens of thousands of files, and listing it
// again for each of thousands of names would make the step quadratic.
// Looking a name up gives the paths FindAndDeleteFile would reach, in the
// order it would reach them. The step changes nothing in these folders but
// the named files themselves (it removes no folder here), so the listing
// stays true for the names that follow.
class SearchFolderIndex {
 public:
  SearchFolderIndex(Machine& machine, const char* folder) {
    if (!IsEmptyText(folder)) List(machine, WithBackslash(folder), kSearchFolderDepth, {});
  }

  // The paths of the entries named `fileName`, skipping those below a
  // folder of that same name: the search deletes such a folder rather than
  // entering it.
  std::vector<const std::string*> Find(std::string_view fileName) const {
    std::vector<const std::string*> paths;
    auto found = entries_.find(FoldedKey(fileName));
    if (found == entries_.end()) return paths;
    const std::string folded = FoldedKey(fileName);
    for (const Entry& e : found->second) {
      bool below = false;
      for (const std::string& f : e.enclosing) below = below || f == folded;
      if (!below) paths.push_back(&e.path);
    }
    return paths;
  }

 private:
  struct Entry {
    std::string path;
    std::vector<std::string> enclosing;  // folded names of the folders entered to reach it
  };

  void List(Machine& machine, const std::string& base, int depth, const std::vector<std::string>& enclosing) {
    const std::string pattern = base + "*.*";
    if (!FitsField(pattern)) return;
    std::vector<FindData> listing;
    if (machine.files.FindFiles(pattern, &listing) != kErrSuccess) return;
    for (const FindData& entry : listing) {
      if (entry.name == "." || entry.name == "..") continue;
      const std::string path = base + entry.name;
      if (!FitsField(path)) continue;
      const std::string folded = FoldedKey(entry.name);
      entries_[folded].push_back({path, enclosing});
      if ((entry.attributes & kFileAttributeDirectory) && entry.name[0] != '.' && depth > 0) {
        std::vector<std::string> inner = enclosing;
        inner.push_back(folded);
        List(machine, path + "\\", depth - 1, inner);
      }
    }
  }

  std::unordered_map<std::string, std::vector<Entry>> entries_;
};

// What follows the last separator, without the dots and blanks the
// platform drops at the end of a name.
std::string LeafOf(std::string_view path) {
  const size_t cut = path.find_last_of("\\/:");
  std::string leaf(cut == std::string_view::npos ? path : path.substr(cut + 1));
  while (!leaf.empty() && (leaf.back() == '.' || leaf.back() == ' ')) leaf.pop_back();
  return leaf;
}

// What became of the copies one plan entry met.
struct EntryTally {
  bool tried = false;      // some copy was deleted, or its deletion tried
  std::string leftReason;  // why the first copy a rule left stays
};

// What the whole step leaves wherever it finds it, and the OEM folders it
// searches; gathered once for the step.
class FileStepRules {
 public:
  FileStepRules(FileRemovalContext& context, bool withOemFolders) {
    for (const LeftItem& staying : context.database.driverFilesThatStay.items()) {
      const std::string full = ResolvedFullPath(staying.item);
      if (!full.empty()) {
        stayingPaths_.try_emplace(FoldedKey(full), staying.reason);
        continue;
      }
      // Without a full path the file could be any copy of that name: every
      // copy stays.
      const std::string leaf = LeafOf(staying.item);
      if (!leaf.empty()) stayingNames_.try_emplace(FoldedKey(leaf), staying.reason);
    }
    if (withOemFolders && !context.database.removalPlan.oemPaths.empty()) FindOemFolders(context);
  }

  // Why the file at `path` stays whatever the plan says, or null.
  const char* StayReason(const std::string& path) const {
    const std::string full = ResolvedFullPath(path);
    const std::string leaf = LeafOf(full.empty() ? path : full);
    if (IsWindowsPrintingFile(leaf)) return leave_reason::kPartOfWindows;
    if (!full.empty()) {
      auto found = stayingPaths_.find(FoldedKey(full));
      if (found != stayingPaths_.end()) return found->second.c_str();
    }
    auto named = stayingNames_.find(FoldedKey(leaf));
    return named == stayingNames_.end() ? nullptr : named->second.c_str();
  }

  // The resolved folders of the OEM paths to search, each once.
  const std::vector<std::string>& oemFolders() const { return oemFolders_; }

 private:
  void FindOemFolders(FileRemovalContext& context) {
    const SharedFolders shared(context.machine, context.folders);
    std::vector<std::string> seen;
    for (const FixedText& entry : context.database.removalPlan.oemPaths) {
      if (entry.empty()) continue;
      // A path relative to a current folder or drive would be searched
      // wherever the program happens to stand.
      const std::string folder = ResolvedFullPath(entry.view());
      if (folder.empty()) {
        context.database.leftByRule.Leave("oemPaths", entry.view(), leave_reason::kNotAFullPath);
        continue;
      }
      if (shared.IsOrHolds(folder)) {
        context.database.leftByRule.Leave("oemPaths", entry.view(), leave_reason::kSharedFolder);
        continue;
      }
      const std::string key = FoldedKey(folder);
      if (std::find(seen.begin(), seen.end(), key) != seen.end()) continue;
      seen.push_back(key);
      oemFolders_.push_back(folder);
    }
  }

  std::unordered_map<std::string, std::string> stayingPaths_;  // folded full path to reason
  std::unordered_map<std::string, std::string> stayingNames_;  // folded file name to reason
  std::vector<std::string> oemFolders_;
};

// Deletes one file found where the plan's name led, unless a rule leaves
// it; true when it was scheduled for the restart.
bool DeleteUnlessLeft(FileRemovalContext& context, const FileStepRules& rules, const std::string& path,
                      EntryTally* tally) {
  if (const char* reason = rules.StayReason(path)) {
    const std::string full = ResolvedFullPath(path);
    context.database.leftByRule.Leave("files", full.empty() ? path : full, reason);
    if (tally != nullptr && tally->leftReason.empty()) tally->leftReason = reason;
    return false;
  }
  if (tally != nullptr) tally->tried = true;
  return DeleteFileNowOrLater(context.machine, context.platform, path.c_str());
}

// What one folder's search saw.
struct FolderSearch {
  bool scheduled = false;    // some file was scheduled for the restart
  bool listed = false;       // the folder could be listed
  bool heldEntries = false;  // ... and held something then
};

FolderSearch Search(FileRemovalContext& context, const FileStepRules& rules, EntryTally* tally,
                    const std::string& folder, std::string_view fileName, int depth, bool removeEmptyFolders);

// A folder the search went through goes when this run emptied it: it held
// something when it was listed. One that was empty then stays, and is noted.
void RemoveIfEmptied(FileRemovalContext& context, const std::string& folder, const FolderSearch& search) {
  if (search.heldEntries) {
    context.machine.files.RemoveDirectory(folder);
  } else if (search.listed) {
    context.database.leftByRule.Leave("files", folder, leave_reason::kEmptyBeforeTheRun);
  }
}

FolderSearch Search(FileRemovalContext& context, const FileStepRules& rules, EntryTally* tally,
                    const std::string& folder, std::string_view fileName, int depth, bool removeEmptyFolders) {
  FolderSearch result;
  // No folder would list the current one.
  if (folder.empty() || fileName.empty()) return result;
  const std::string base = WithBackslash(folder);
  const std::string pattern = base + "*.*";
  if (!FitsField(pattern)) return result;
  std::vector<FindData> entries;
  if (context.machine.files.FindFiles(pattern, &entries) != kErrSuccess) return result;
  result.listed = true;
  for (const FindData& entry : entries) {
    // The folder itself and its parent are never the file, nor searched.
    if (entry.name == "." || entry.name == "..") continue;
    result.heldEntries = true;
    const std::string path = base + entry.name;
    // Cut to 259 characters the path would name another file or folder.
    if (!FitsField(path)) continue;
    if (EqualsNoCase(entry.name, fileName)) {
      if (DeleteUnlessLeft(context, rules, path, tally)) result.scheduled = true;
    } else if ((entry.attributes & kFileAttributeDirectory) && entry.name[0] != '.' && depth > 0) {
      const FolderSearch inner = Search(context, rules, tally, path, fileName, depth - 1, removeEmptyFolders);
      if (inner.scheduled) result.scheduled = true;
      if (removeEmptyFolders) RemoveIfEmptied(context, path, inner);
    }
  }
  return result;
}

// One named file, looked for below the search folders through their
// listings when the caller has them.
void RemoveNamedFileWith(FileRemovalContext& context, const FileStepRules& rules, const char* fileText,
                         const std::vector<SearchFolderIndex>* indexes, FolderListings& listings,
                         EntryTally* tally) {
  if (IsEmptyText(fileText)) return;
  CProfileDatabase& database = context.database;
  const PathParts parts = SplitPathParts(fileText);
  std::string leaf(parts.name);
  leaf += parts.ext;
  // A text without a name of its own names a folder: composed with an exact
  // folder it would schedule that system folder itself for deletion.
  const bool namesFile = !leaf.empty() && leaf != "." && leaf != "..";

  if (namesFile) {
    for (const FixedText& folder : context.folders.exactFolders) {
      // Without a directory part the name would be looked for in a current
      // folder.
      if (SplitPathParts(folder.view()).dir.empty()) continue;
      const std::string path = FolderOf(folder.view()) + leaf;
      if (!FitsField(path)) continue;
      if (!listings.MayHold(FolderOf(folder.view()), leaf)) continue;
      if (DeleteUnlessLeft(context, rules, path, tally)) database.rebootNeeded = 1;
    }
    for (size_t i = 0; i < context.folders.searchFolders.size(); ++i) {
      const FixedText& folder = context.folders.searchFolders[i];
      if (folder.empty()) continue;
      if (indexes != nullptr) {
        for (const std::string* path : (*indexes)[i].Find(leaf)) {
          if (DeleteUnlessLeft(context, rules, *path, tally)) database.rebootNeeded = 1;
        }
      } else if (Search(context, rules, tally, folder.str(), leaf, kSearchFolderDepth, false).scheduled) {
        database.rebootNeeded = 1;
      }
    }
  }

  for (const std::string& folder : rules.oemFolders()) {
    const FolderSearch search = Search(context, rules, tally, folder, fileText, kOemPathDepth, true);
    if (search.scheduled) database.rebootNeeded = 1;
    RemoveIfEmptied(context, folder, search);
  }
}

}  // namespace

bool FindAndDeleteFile(FileRemovalContext& context, const char* folder, const char* fileName, int depth,
                       bool removeEmptyFolders) {
  if (IsEmptyText(folder) || IsEmptyText(fileName)) return false;
  const FileStepRules rules(context, false);
  return Search(context, rules, nullptr, folder, fileName, depth, removeEmptyFolders).scheduled;
}

bool IsFolderEmpty(Machine& machine, const char* path) {
  const std::string folder = path ? path : "";
  if (folder.size() <= 3) return false;
  const std::string pattern = WithBackslash(folder) + "*.*";
  std::vector<FindData> entries;
  if (!FitsField(pattern) || machine.files.FindFiles(pattern, &entries) != kErrSuccess) return true;
  for (const FindData& entry : entries) {
    if (entry.name != "." && entry.name != "..") return false;
  }
  return true;
}

void RemoveNamedFile(FileRemovalContext& context, const char* fileText) {
  const FileStepRules rules(context, true);
  FolderListings listings(context.machine);
  RemoveNamedFileWith(context, rules, fileText, nullptr, listings, nullptr);
}

void RemoveFiles(FileRemovalContext& context) {
  EntryList& files = context.database.removalPlan.files;
  files.Sort();
  files.RemoveDuplicates();
  const FileStepRules rules(context, !files.empty());
  std::vector<SearchFolderIndex> indexes;
  if (!files.empty()) {
    for (const FixedText& folder : context.folders.searchFolders) indexes.emplace_back(context.machine, folder.c_str());
  }
  FolderListings listings(context.machine);
  bool registrationFileListed = false;
  for (size_t i = 0; i < files.size(); ++i) {
    // Cut a copy: the plan keeps its entries as the scripts gave them.
    FixedText name = files[i];
    SplitAt(name.data(), '=');
    if (EqualsNoCase(name.view(), kRegistrationFile)) registrationFileListed = true;
    if (name.empty()) continue;
    // A file of Windows' printing system stays wherever a script names it.
    if (IsWindowsPrintingFile(LeafOf(name.view()))) {
      context.database.leftByRule.Leave("files", files[i].view(), leave_reason::kPartOfWindows);
      continue;
    }
    EntryTally tally;
    RemoveNamedFileWith(context, rules, name.c_str(), &indexes, listings, &tally);
    // Every copy found was left by a rule: the entry says why.
    if (!tally.tried && !tally.leftReason.empty()) {
      context.database.leftByRule.Leave("files", files[i].view(), tally.leftReason);
    }
  }
  RemoveLeftovers(context, registrationFileListed);
}

}  // namespace prunex
