/*
 * Compares texts under the A-Z-only case rule using a fold table built at compile time. It also
 * splits, walks and trims NUL-terminated texts in place, and copies into FixedText fields treating
 * null and empty alike.
 */
#include "text/text.h"

#include <cstring>

namespace prunex {

namespace {
// One folded byte per possible byte value, filled from FoldCase, so the comparison folds by
// lookup.
struct FoldTable {
  unsigned char folded[256];
  constexpr FoldTable() : folded() {
    for (int c = 0; c < 256; ++c) folded[c] = FoldCase(static_cast<unsigned char>(c));
  }
};
constexpr FoldTable kFold;
}  // namespace

// The plans are sorted and searched with this: it runs millions of times on
// a print server's plan, so equal bytes are skipped before any folding.
int CompareNoCase(std::string_view a, std::string_view b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  const auto* x = reinterpret_cast<const unsigned char*>(a.data());
  const auto* y = reinterpret_cast<const unsigned char*>(b.data());
  for (size_t i = 0; i < n; ++i) {
    if (x[i] == y[i]) continue;
    const unsigned char fx = kFold.folded[x[i]];
    const unsigned char fy = kFold.folded[y[i]];
    if (fx != fy) return fx < fy ? -1 : 1;
  }
  // Equal over the common length, the shorter text sorts first: "abc" before "ABCD".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  // Checking the length first keeps the substring exactly as long as the prefix.
  return text.size() >= prefix.size() && CompareNoCase(text.substr(0, prefix.size()), prefix) == 0;
}

std::string FoldedKey(std::string_view text) {
  std::string key(text);
  for (char& c : key) c = static_cast<char>(FoldCase(static_cast<unsigned char>(c)));
  return key;
}

char* SplitAt(char* text, char c) {
  if (text == nullptr) return nullptr;
  char* hit = std::strchr(text, c);
  // strchr finds the terminator when `c` is NUL, so that case returns nullptr instead of a pointer
  // past the text.
  if (hit == nullptr || c == '\0') return nullptr;
  *hit = '\0';
  return hit + 1;
}

char* SplitAtUnquoted(char* text, char c) {
  if (text == nullptr || c == '\0') return nullptr;
  bool quoted = false;
  // Each double quote flips the quoted state: splitting `"a,b",c` at ',' cuts after the closing
  // quote and returns "c".
  for (char* p = text; *p; ++p) {
    if (*p == '"') {
      quoted = !quoted;
    } else if (*p == c && !quoted) {
      *p = '\0';
      return p + 1;
    }
  }
  return nullptr;
}

const char* NextString(const char* pos) {
  if (pos == nullptr || *pos == '\0') return nullptr;
  // A multi-string ends with an empty string, so a NUL right after this string's terminator means
  // there is no next one.
  const char* next = pos + std::strlen(pos) + 1;
  return *next ? next : nullptr;
}

char* NextString(char* pos) { return const_cast<char*>(NextString(static_cast<const char*>(pos))); }

void TrimChar(char* text, char c) {
  if (text == nullptr || c == '\0') return;
  size_t len = std::strlen(text);
  size_t start = 0;
  while (start < len && text[start] == c) ++start;
  size_t end = len;
  while (end > start && text[end - 1] == c) --end;
  // The kept bytes move left over themselves, which needs memmove; "xxabx" trimmed of 'x' becomes
  // "ab".
  std::memmove(text, text + start, end - start);
  text[end - start] = '\0';
}

void CopyText(FixedText& target, const char* source) {
  if (IsEmptyText(source)) {
    target.Clear();
  } else {
    target.Assign(source);
  }
}

void AppendText(FixedText& target, const char* source) {
  if (!IsEmptyText(source)) target.Append(source);
}

}  // namespace prunex
