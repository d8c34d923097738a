#include "cleanup/file_removal.h"

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "cleanup/folder_listings.h"
#include "cleanup/oem_leftovers.h"
#include "common/path_parts.h"
#include "common/text.h"
#include "foundation/deferred_deletion.h"

namespace prunex {

using namespace platform;

namespace {

constexpr int kSearchFolderDepth = 2;
constexpr int kOemPathDepth = 3;
constexpr uint32_t kPathSize = 260;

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

// True for a folder the OEM search must never start from: no folder at all,
// or the root of a drive or of a network share, however it is written
// ("C:\", "\", "C:\dir\..\").
bool IsRootOrNothing(Machine& machine, const std::string& folder) {
  if (folder.empty()) return true;
  std::string full;
  std::string filePart;
  if (machine.files.GetFullPathName(folder, kPathSize, &full, &filePart) != kErrSuccess) return true;
  while (!full.empty() && (full.back() == '\\' || full.back() == '/')) full.pop_back();
  if (full.size() <= 2) return true;
  if (full.rfind("\\\\", 0) == 0) {
    const size_t share = full.find_first_of("\\/", 2);
    return share == std::string::npos || full.find_first_of("\\/", share + 1) == std::string::npos;
  }
  return false;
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

// One named file, looked for below the search folders through their
// listings when the caller has them.
void RemoveNamedFileWith(FileRemovalContext& context, const char* fileText,
                         const std::vector<SearchFolderIndex>* indexes, FolderListings* listings);

}  // namespace

bool FindAndDeleteFile(Machine& machine, const CPlatformInfo& platform, const char* folder, const char* fileName,
                       int depth, bool removeEmptyFolders) {
  // No folder would list the current one.
  if (IsEmptyText(folder) || IsEmptyText(fileName)) return false;
  const std::string base = WithBackslash(folder);
  const std::string pattern = base + "*.*";
  if (!FitsField(pattern)) return false;
  std::vector<FindData> entries;
  if (machine.files.FindFiles(pattern, &entries) != kErrSuccess) return false;
  bool scheduled = false;
  for (const FindData& entry : entries) {
    // The folder itself and its parent are never the file, nor searched.
    if (entry.name == "." || entry.name == "..") continue;
    const std::string path = base + entry.name;
    // Cut to 259 characters the path would name another file or folder.
    if (!FitsField(path)) continue;
    if (EqualsNoCase(entry.name, fileName)) {
      if (DeleteFileNowOrLater(machine, platform, path.c_str())) scheduled = true;
    } else if ((entry.attributes & kFileAttributeDirectory) && entry.name[0] != '.' && depth > 0) {
      if (FindAndDeleteFile(machine, platform, path.c_str(), fileName, depth - 1, removeEmptyFolders)) scheduled = true;
      if (removeEmptyFolders) machine.files.RemoveDirectory(path);
    }
  }
  return scheduled;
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
  RemoveNamedFileWith(context, fileText, nullptr, nullptr);
}

namespace {

void RemoveNamedFileWith(FileRemovalContext& context, const char* fileText,
                         const std::vector<SearchFolderIndex>* indexes, FolderListings* listings) {
  if (IsEmptyText(fileText)) return;
  Machine& machine = context.machine;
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
      if (listings != nullptr && !listings->MayHold(FolderOf(folder.view()), leaf)) continue;
      if (DeleteFileNowOrLater(machine, context.platform, path.c_str())) database.rebootNeeded = 1;
    }
    for (size_t i = 0; i < context.folders.searchFolders.size(); ++i) {
      const FixedText& folder = context.folders.searchFolders[i];
      if (folder.empty()) continue;
      if (indexes != nullptr) {
        for (const std::string* path : (*indexes)[i].Find(leaf)) {
          if (DeleteFileNowOrLater(machine, context.platform, path->c_str())) database.rebootNeeded = 1;
        }
      } else if (FindAndDeleteFile(machine, context.platform, folder.c_str(), leaf.c_str(), kSearchFolderDepth,
                                   false)) {
        database.rebootNeeded = 1;
      }
    }
  }

  // An entry without a trailing backslash names its parent folder.
  for (const FixedText& entry : database.removalPlan.oemPaths) {
    // The folder as the search lists it: "C:" is searched as "C:\".
    const std::string folder = WithBackslash(FolderOf(entry.view()));
    if (IsRootOrNothing(machine, folder)) continue;
    if (FindAndDeleteFile(machine, context.platform, folder.c_str(), fileText, kOemPathDepth, true)) {
      database.rebootNeeded = 1;
    }
    machine.files.RemoveDirectory(folder);
  }
}

}  // namespace

void RemoveFiles(FileRemovalContext& context) {
  EntryList& files = context.database.removalPlan.files;
  files.Sort();
  files.RemoveDuplicates();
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
    if (!name.empty()) RemoveNamedFileWith(context, name.c_str(), &indexes, &listings);
  }
  RemoveLeftovers(context, registrationFileListed);
}

}  // namespace prunex
