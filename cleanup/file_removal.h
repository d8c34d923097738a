// The file step of the removal: each file the plan names is looked for in
// the system folders, below the spooler's and the INF folders and below the
// folders the maker's installer registered (the OEM paths), and deleted
// there, or scheduled for deletion at the next restart where it is in use.
#pragma once

#include "cleanup/file_search_folders.h"
#include "foundation/platform_info.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

// What the progress page lends the file step.
struct FileRemovalContext {
  platform::Machine& machine;
  const CPlatformInfo& platform;
  CProfileDatabase& database;
  const FileSearchFolders& folders;
};

// Deletes every entry of the folder named `fileName` (without regard to
// case), then, while `depth` is above 0, searches each sub-folder whose name
// does not begin with a dot one level less deep, removing it afterwards when
// `removeEmptyFolders` is set and it has become empty. True when some file
// was scheduled for the restart. An empty folder text, or a path that would
// not fit 259 characters, is passed over.
bool FindAndDeleteFile(platform::Machine& machine, const CPlatformInfo& platform, const char* folder,
                       const char* fileName, int depth, bool removeEmptyFolders);

// True when the folder holds nothing but "." and "..", or cannot be listed;
// false for a drive root (three characters or fewer).
bool IsFolderEmpty(platform::Machine& machine, const char* path);

// Deletes one named file wherever the step looks for it: by its name and
// extension in each exact folder and two levels below each search folder,
// and by the whole text three levels below each OEM path, whose empty
// sub-folders go and which goes itself when it has become empty. A file
// scheduled for the restart sets the database's rebootNeeded. OEM paths that
// are empty or resolve to a drive root are passed over, and so is a text
// whose name part is empty, "." or "..", which names a folder.
void RemoveNamedFile(FileRemovalContext& context, const char* fileText);

// The file step: the plan's `files` list sorted without regard to case and
// without duplicates, each entry cut at its first "=" and removed with
// RemoveNamedFile; then the maker's leftovers and the OEM INF files
// (oem_leftovers.h).
void RemoveFiles(FileRemovalContext& context);

}  // namespace prunex
