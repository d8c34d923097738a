// The folders the file step looks in: named files directly in the system
// folders, and two folder levels deep below the spooler's and the INF
// folders. Filled once when the removal starts. Beside them, the folders
// that other software shares, which the search below the maker's own folders
// (the OEM paths) must never start from.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text/entry_list.h"
#include "foundation/platform_info.h"
#include "platform/machine.h"

namespace prunex {

struct FileSearchFolders {
  EntryList exactFolders;    // a named file is looked for in the folder itself
  EntryList searchFolders;   // ... and in its sub-folders, two levels deep
  EntryList spoolerFolders;  // the spooler's driver and print processor folders, never searched from
};

// Fills both lists (emptied first) from the folder codes of the system,
// Windows, colour, printer driver, print processor and INF folders, the two
// "Windows 4.0" codes on the NT family only; each folder ends in a
// backslash, each list is sorted without regard to case and holds no
// duplicates. A folder whose lookup failed is left out: its empty text would
// make the file step work in the current folder. `spoolerFolders` gets the
// driver and print processor folders of every environment the spooler
// knows, asked for while it still runs (SharedFolders).
void FillFileSearchFolders(platform::Machine& machine, const CPlatformInfo& platform, FileSearchFolders& folders);

// A full path written the one way the file step compares paths: separators
// as backslashes, "." and ".." resolved, empty names dropped, the dots and
// blanks the platform ignores at the end of a name dropped, no backslash at
// the end except after a drive ("C:\"). Letter case is kept. Empty when the
// text is not a plain full path: a drive letter, colon and separator, or
// "\\server\share"; device and long-path forms ("\\.\", "\\?\") and paths
// relative to a current folder or drive give an empty text too. The file
// system is not asked.
std::string ResolvedFullPath(std::string_view path);

// True for a resolved full path that is the root of a drive or of a network
// share.
bool IsRootPath(std::string_view resolved);

// The folders that other software shares: the Windows and system folders
// (both views on 64-bit Windows), the program files and common files
// folders (every view), ProgramData, the profiles folder and every profile
// the machine lists, every shell folder that has a path, the temporary
// folder, the file step's own folders, and the spooler's: the driver and
// print processor folders of every environment, and whatever lies in the
// folders that hold them (version folders, colour profiles) or in the
// default spool folder, where those lie inside a system folder. Each is
// asked for through every door the platform offers (the file system's
// getters, the shell, the registry values Windows keeps them in, the
// spooler's answers from the start of the removal and from now), so that a
// lookup that fails on one platform kind, or once the spooler has stopped,
// is made good by another.
class SharedFolders {
 public:
  SharedFolders() = default;
  SharedFolders(platform::Machine& machine, const FileSearchFolders& folders);

  // True when `folder` (any full path) is a shared folder or holds one:
  // searching it three levels deep, or removing it, would reach into another
  // program's or Windows' folder. A drive or share root always counts.
  bool IsOrHolds(std::string_view folder) const;

  // A folder as found on this machine; a text that is no full path is passed
  // over.
  void Add(std::string_view folder);

 private:
  std::vector<std::string> folded_;  // resolved and folded to lower case
  std::vector<std::string> trees_;   // ... each shared with all it holds
};

}  // namespace prunex
