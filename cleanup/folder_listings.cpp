#include "cleanup/folder_listings.h"

#include <vector>

#include "text/fixed_text.h"
#include "text/text.h"

namespace prunex {

using namespace platform;

namespace {

bool ListingShows(const std::string& name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  for (char c : name) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '~') return false;
  }
  return true;
}

}  // namespace

bool FolderListings::MayHold(const std::string& folder, const std::string& fileName) {
  if (!ListingShows(fileName)) return true;
  auto [it, added] = listings_.try_emplace(FoldedKey(folder));
  Listing& listing = it->second;
  if (added) {
    const std::string pattern = (folder.empty() || folder.back() == '\\' ? folder : folder + "\\") + "*.*";
    std::vector<FindData> entries;
    if (!folder.empty() && pattern.size() <= FixedText::kMaxLength) {
      const WinError error = machine_.files.FindFiles(pattern, &entries);
      listing.listed = error == kErrSuccess || error == kErrPathNotFound || error == kErrFileNotFound;
    }
    for (const FindData& entry : entries) listing.names.insert(FoldedKey(entry.name));
  }
  return !listing.listed || listing.names.count(FoldedKey(fileName)) != 0;
}

}  // namespace prunex
