// Which names a folder holds, listed once per folder for a whole step.
//
// The file and shortcut steps try each planned name in several folders; on a
// print server that is tens of thousands of paths, nearly all naming
// nothing. Asking for each path costs the platform a lookup or two; asking
// the listing first leaves only the paths that may name something.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/machine.h"

namespace prunex {

class FolderListings {
 public:
  explicit FolderListings(platform::Machine& machine) : machine_(machine) {}

  // False only when the folder's listing was read and shows no entry of that
  // name. A folder that does not exist holds nothing. A listing that could
  // not be read, and names the platform resolves in ways a listing cannot
  // show (trailing dots and blanks dropped, short names, letters folded
  // beyond ASCII), always answer true: the caller then asks for the path.
  // The step only deletes, so a listing never misses a name added later;
  // a name deleted meanwhile is merely asked for once more.
  bool MayHold(const std::string& folder, const std::string& fileName);

 private:
  struct Listing {
    bool listed = false;
    std::set<std::string> names;  // folded
  };

  platform::Machine& machine_;
  std::map<std::string, Listing> listings_;  // by folded folder
};

}  // namespace prunex
