#include "common/entry_list.h"

#include <algorithm>
#include <iterator>

#include "common/text.h"

namespace prunex {

namespace {
bool Less(const FixedText& a, const FixedText& b) { return LessNoCase(a.view(), b.view()); }
}  // namespace

void EntryList::Sort() { std::stable_sort(entries_.begin(), entries_.end(), Less); }

void EntryList::RemoveDuplicates() {
  auto last = std::unique(entries_.begin(), entries_.end(), [](const FixedText& a, const FixedText& b) {
    return EqualsNoCase(a.view(), b.view());
  });
  entries_.erase(last, entries_.end());
}

void EntryList::Merge(EntryList& source) {
  if (source.entries_.empty()) return;
  Container merged;
  merged.reserve(entries_.size() + source.entries_.size());
  // std::merge takes from the first range at equal elements.
  std::merge(std::make_move_iterator(entries_.begin()), std::make_move_iterator(entries_.end()),
             std::make_move_iterator(source.entries_.begin()),
             std::make_move_iterator(source.entries_.end()), std::back_inserter(merged), Less);
  entries_.swap(merged);
  source.entries_.clear();
}

void EntryList::Subtract(const EntryList& other) {
  if (entries_.empty() || other.entries_.empty()) return;
  Container sortedOther = other.entries_;
  std::sort(sortedOther.begin(), sortedOther.end(), Less);
  auto found = [&](const FixedText& t) {
    return std::binary_search(sortedOther.begin(), sortedOther.end(), t, Less);
  };
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(), found), entries_.end());
}

bool EntryList::Contains(const char* text) const {
  return std::any_of(entries_.begin(), entries_.end(),
                     [&](const FixedText& t) { return EqualsNoCase(t.view(), text ? text : ""); });
}

}  // namespace prunex
