#include "text/entry_list.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>
#include <utility>

#include "text/text.h"

namespace prunex {

namespace {
bool Less(const FixedText& a, const FixedText& b) { return LessNoCase(a.view(), b.view()); }
}  // namespace

void StableSortNoCase(std::vector<std::string_view>& texts) {
  const auto less = [](std::string_view a, std::string_view b) { return LessNoCase(a, b); };
  std::vector<size_t> bounds{0};
  for (size_t i = 1; i < texts.size(); ++i) {
    if (less(texts[i], texts[i - 1])) bounds.push_back(i);
  }
  bounds.push_back(texts.size());
  if (bounds.size() <= 2) return;
  std::vector<std::string_view> merged(texts.size());
  while (bounds.size() > 2) {
    std::vector<size_t> next{0};
    size_t k = 0;
    for (; k + 2 < bounds.size(); k += 2) {
      // std::merge takes from the first run at equal texts: stable.
      std::merge(texts.begin() + static_cast<ptrdiff_t>(bounds[k]), texts.begin() + static_cast<ptrdiff_t>(bounds[k + 1]),
                 texts.begin() + static_cast<ptrdiff_t>(bounds[k + 1]), texts.begin() + static_cast<ptrdiff_t>(bounds[k + 2]),
                 merged.begin() + static_cast<ptrdiff_t>(bounds[k]), less);
      next.push_back(bounds[k + 2]);
    }
    if (k + 1 < bounds.size()) {
      std::copy(texts.begin() + static_cast<ptrdiff_t>(bounds[k]), texts.begin() + static_cast<ptrdiff_t>(bounds[k + 1]),
                merged.begin() + static_cast<ptrdiff_t>(bounds[k]));
      next.push_back(bounds[k + 1]);
    }
    texts.swap(merged);
    bounds.swap(next);
  }
}

// Entries are 260-byte records: sorting them in place moves each one
// log n times. Sorting their texts' views and copying every entry once into
// its place is the same stable order at a fraction of the copying.
void EntryList::Sort() {
  if (entries_.size() < 2) return;
  std::vector<std::string_view> order;
  order.reserve(entries_.size());
  for (const FixedText& entry : entries_) order.push_back(entry.view());
  StableSortNoCase(order);
  Container sorted;
  sorted.reserve(entries_.size());
  for (std::string_view text : order) sorted.emplace_back(text);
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
