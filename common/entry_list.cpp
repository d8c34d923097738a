#include "common/entry_list.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "common/text.h"

namespace prunex {

namespace {
bool Less(const FixedText& a, const FixedText& b) { return LessNoCase(a.view(), b.view()); }
}  // namespace

// Entries are 260-byte records: sorting them in place moves each one
// log n times. Sorting their texts' views and copying every entry once into
// its place is the same stable order at a fraction of the copying.
void EntryList::Sort() {
  if (entries_.size() < 2) return;
  std::vector<std::pair<std::string_view, uint32_t>> order;
  order.reserve(entries_.size());
  for (size_t i = 0; i < entries_.size(); ++i) order.emplace_back(entries_[i].view(), static_cast<uint32_t>(i));
  std::stable_sort(order.begin(), order.end(),
                   [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); });
  Container sorted;
  sorted.reserve(entries_.size());
  for (const auto& entry : order) sorted.emplace_back(entry.first);
  entries_.swap(sorted);
}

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
