// The file step of the removal: each file the plan names is looked for in
// the system folders, below the spooler's and the INF folders and below the
// folders the maker's installer registered (the OEM paths), and deleted
// there, or scheduled for deletion at the next restart where it is in use.
// What a driver still installed uses (the database's driverFilesThatStay)
// and what is part of Windows stays wherever it is found, and so do folders
// other software shares and folders that were empty before the run; each is
// noted in the database's leftByRule with the reason.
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
// does not begin with a dot one level less deep. With `removeEmptyFolders`
// a sub-folder is removed afterwards only when it held something when the
// search listed it and is empty now; one that was empty already is left and
// noted. True when some file was scheduled for the restart. An empty folder
// text, or a path that would not fit 259 characters, is passed over. The
// file step's rules hold here too: a file that a driver still installed
// uses, or that is part of Windows, is left and noted, never deleted.
bool FindAndDeleteFile(FileRemovalContext& context, const char* folder, const char* fileName, int depth,
                       bool removeEmptyFolders);

// True when the folder holds nothing but "." and "..", or cannot be listed;
// false for a drive root (three characters or fewer).
bool IsFolderEmpty(platform::Machine& machine, const char* path);

// Deletes one named file wherever the step looks for it: by its name and
// extension in each exact folder and two levels below each search folder,
// and by the whole text three levels below each OEM path, whose emptied
// sub-folders go and which goes itself when this run has emptied it. An OEM
// path names the folder itself, with or without a backslash at its end. A
// file scheduled for the restart sets the database's rebootNeeded. A text
// whose name part is empty, "." or "..", which names a folder, is passed
// over. OEM paths that are no full path, or that are or hold a folder other
// software shares (SharedFolders, a drive root), are not searched and are
// noted; an empty one is passed over.
void RemoveNamedFile(FileRemovalContext& context, const char* fileText);

// The file step: the plan's `files` list sorted without regard to case and
// without duplicates, each entry cut at its first "=" and removed with
// RemoveNamedFile; then the maker's leftovers and the OEM INF files
// (oem_leftovers.h). An entry that names a file of Windows' printing system
// is left as it is, and so is an entry whose every copy a rule left. Each
// search folder is listed two levels deep once for the whole step (a name
// index that yields the paths in the order the search would reach them),
// not once per named file, which on a print server made the step quadratic.
void RemoveFiles(FileRemovalContext& context);

}  // namespace prunex
