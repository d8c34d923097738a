// The folders the file step looks in: named files directly in the system
// folders, and two folder levels deep below the spooler's and the INF
// folders. Filled once when the removal starts.
#pragma once

#include "common/entry_list.h"
#include "foundation/platform_info.h"
#include "platform/machine.h"

namespace prunex {

struct FileSearchFolders {
  EntryList exactFolders;   // a named file is looked for in the folder itself
  EntryList searchFolders;  // ... and in its sub-folders, two levels deep
};

// Fills both lists (emptied first) from the folder codes of the system,
// Windows, colour, printer driver, print processor and INF folders, the two
// "Windows 4.0" codes on the NT family only; each folder ends in a
// backslash, each list is sorted without regard to case and holds no
// duplicates. A folder whose lookup failed is left out: its empty text would
// make the file step work in the current folder.
void FillFileSearchFolders(platform::Machine& machine, const CPlatformInfo& platform, FileSearchFolders& folders);

}  // namespace prunex
