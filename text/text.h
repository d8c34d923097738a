// Text helpers and the case rule used for every name, path and entry
// comparison: bytes compared as unsigned values after mapping A-Z to a-z, no
// other folding and no locale.
#pragma once

#include <string>
#include <string_view>

#include "text/fixed_text.h"

namespace prunex {

inline constexpr unsigned char FoldCase(unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; }

int CompareNoCase(std::string_view a, std::string_view b);
inline bool EqualsNoCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && CompareNoCase(a, b) == 0;
}
inline bool LessNoCase(std::string_view a, std::string_view b) { return CompareNoCase(a, b) < 0; }
bool StartsWithNoCase(std::string_view text, std::string_view prefix);
// The text with A-Z mapped to a-z: a key under which texts that are equal
// by the case rule are the same.
std::string FoldedKey(std::string_view text);

// Replaces the first `c` in `text` by NUL and returns the text after it;
// nullptr when `c` does not occur or `text` is nullptr.
char* SplitAt(char* text, char c);
// As SplitAt, but occurrences between double quotes do not count.
char* SplitAtUnquoted(char* text, char c);
// In a multi-string: the string after the one at `pos`, or nullptr when the
// one at `pos` is empty or the last.
const char* NextString(const char* pos);
char* NextString(char* pos);
// Removes every `c` at the start and at the end of `text`.
void TrimChar(char* text, char c);
// Copies `source`, or empties `target` when the source is null or empty.
void CopyText(FixedText& target, const char* source);
// Appends a non-empty source.
void AppendText(FixedText& target, const char* source);
inline bool IsEmptyText(const char* text) { return text == nullptr || *text == '\0'; }

}  // namespace prunex
