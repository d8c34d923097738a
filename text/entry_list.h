// An ordered list of fixed texts with the case-insensitive operations the
// plan is built from: stable sort, removal of adjacent duplicates, merge of
// sorted lists, subtraction and append.
#pragma once

#include <string_view>
#include <vector>

#include "text/fixed_text.h"

namespace prunex {

// Sorts texts ascending without regard to case, equal texts keeping their
// order. Runs that are sorted already are merged rather than sorted again: a
// plan is built from hundreds of profiles whose lists each come sorted.
void StableSortNoCase(std::vector<std::string_view>& texts);

class EntryList {
 public:
  using Container = std::vector<FixedText>;
  using const_iterator = Container::const_iterator;

  void Append(const FixedText& text) { entries_.push_back(text); }
  void Append(const char* text) { entries_.emplace_back(text); }
  // Copies only the text's bytes, not a whole 260-byte record.
  void AppendView(std::string_view text) { entries_.emplace_back(text); }
  void Clear() { entries_.clear(); }
  void Reserve(size_t count) { entries_.reserve(count); }

  // Ascending and stable: equal entries keep their relative order.
  void Sort();
  // Removes every entry equal to the one before it; the first of a run stays.
  void RemoveDuplicates();
  // Moves the entries of a sorted source into this sorted list, keeping it
  // sorted; at equal entries this list's come first. The source ends empty.
  void Merge(EntryList& source);
  // Removes every entry that equals some entry of `other`; the rest keep
  // their order. Nothing changes when either list is empty.
  void Subtract(const EntryList& other);
  bool Contains(const char* text) const;

  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  const FixedText& operator[](size_t i) const { return entries_[i]; }
  FixedText& operator[](size_t i) { return entries_[i]; }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const Container& entries() const { return entries_; }

  friend bool operator==(const EntryList& a, const EntryList& b) { return a.entries_ == b.entries_; }

 private:
  Container entries_;
};

}  // namespace prunex
