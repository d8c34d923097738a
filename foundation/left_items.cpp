/*
 * Stores each note once, in order of arrival, while a case-folded key map gives each note's
 * position for lookups and duplicate checks.
 */
#include "foundation/left_items.h"

namespace prunex {

std::string LeftItems::Key(std::string_view list, std::string_view item) {
  std::string key(list);
  key += '\n';
  // Only ASCII A to Z in the item are folded and the list keeps its case, so ("files", "A.DLL")
  // becomes the key "files\na.dll".
  for (char c : item) key += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return key;
}

const LeftItem* LeftItems::Find(std::string_view list, std::string_view item) const {
  auto it = index_.find(Key(list, item));
  return it == index_.end() ? nullptr : &items_[it->second];
}

void LeftItems::Leave(std::string_view list, std::string_view item, std::string_view reason) {
  if (!index_.emplace(Key(list, item), items_.size()).second) return;
  items_.push_back({std::string(list), std::string(item), std::string(reason)});
}

}  // namespace prunex
