/*
 * Turns a script's bytes into sections of key lines and answers lookups from memory. Load or
 * LoadBytes runs Parse, which fills sections_, then IndexSections, which builds the case-blind
 * name index and each section's collecting totals. Every lookup goes through FindSection, so it
 * sees only the first section of a name whose header was not cut. Collect writes the
 * double-NUL-ended multi-strings that the key, line and entry getters return, and falls back on
 * the load-time totals once the buffer is full.
 */
#include "script/script_file.h"

#include <cstring>
#include <string>

#include "text/text.h"
#include "script/script_text.h"

namespace prunex {

namespace {

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

// The line number after the break at `pos`: LF, CR LF and a lone CR each
// end one line, so blank lines count as an editor shows them.
uint32_t AfterBreak(std::string_view text, size_t pos, uint32_t line) {
  if (text[pos] == '\n' || pos + 1 >= text.size() || text[pos + 1] != '\n') return line + 1;
  return line;
}

// Only the space character is trimmed; tabs stay in keys and values.
std::string_view TrimSpaces(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

}  // namespace

// The rebuilt text is key, "=" and value, with no "=" for an empty value: a key of 10 and a value
// of 5 give 16, which must not pass FixedText::kMaxLength.
bool IsWholeEntry(const ScriptKey& k) {
  size_t len = k.key.size() + (k.value.empty() ? 0 : 1 + k.value.size());
  return !k.cut && len <= FixedText::kMaxLength;
}

// filePath_ is set before the empty-path and read checks, so filePath() names the last path tried
// even when the load fails; a reader that already holds sections refuses before touching anything.
bool CScriptFile::Load(const char* path) {
  if (!sections_.empty()) return false;
  CopyText(filePath_, path);
  if (IsEmptyText(path)) return false;
  std::string bytes;
  if (files_.ReadWholeFile(path, 0, &bytes) != platform::kErrSuccess) return false;
  return LoadBytes(path, bytes);
}

bool CScriptFile::LoadBytes(const char* path, std::string_view bytes) {
  if (!sections_.empty()) return false;
  CopyText(filePath_, path);
  // An empty file fails like an unreadable one; a file over kMaxFileSize is refused before any
  // parsing.
  if (bytes.empty() || bytes.size() > kMaxFileSize) return false;
  // A parse that passed kMaxLines leaves no sections behind, so the reader holds nothing rather
  // than part of the file.
  if (!Parse(bytes)) {
    sections_.clear();
    return false;
  }
  IndexSections();
  return true;
}

void CScriptFile::IndexSections() {
  firstSection_.clear();
  firstSection_.reserve(sections_.size());
  totals_.assign(sections_.size(), CollectTotals{});
  for (size_t i = 0; i < sections_.size(); ++i) {
    for (const ScriptKey& k : sections_[i].keys) {
      // The sums mirror what Collect counts per text, its length plus the NUL: key "ab" with value
      // "xyz" adds 3 to keys and 7 to lines, and 7 to entries only when IsWholeEntry holds.
      const int64_t key = static_cast<int64_t>(k.key.size()) + 1;
      const int64_t line = key + (k.value.empty() ? 0 : 1 + static_cast<int64_t>(k.value.size()));
      totals_[i].keys += key;
      totals_[i].lines += line;
      if (IsWholeEntry(k)) totals_[i].entries += line;
    }
    if (sections_[i].nameCut) continue;
    firstSection_.try_emplace(sections_[i].name.view(), i);  // an earlier one of the name stays
  }
}

// Must agree with NoCaseEqual: names that EqualsNoCase takes as equal have to hash alike, which is
// why each byte is folded before it is mixed in.
size_t CScriptFile::NoCaseHash::operator()(std::string_view text) const {
  // FNV-1a over the folded bytes.
  uint64_t hash = 14695981039346656037ull;
  for (char c : text) {
    hash ^= FoldCase(static_cast<unsigned char>(c));
    hash *= 1099511628211ull;
  }
  return static_cast<size_t>(hash);
}

bool CScriptFile::NoCaseEqual::operator()(std::string_view a, std::string_view b) const {
  return EqualsNoCase(a, b);
}

bool CScriptFile::Parse(std::string_view text) {
  // A NUL ends the text, and the line it stands in goes with it.
  size_t nul = text.find('\0');
  std::string_view atNul;
  if (nul != std::string_view::npos) {
    // The cut falls after the last break before the NUL: for "[S]\nk=1\0x" the text becomes
    // "[S]\n" and atNul becomes "k=1".
    size_t lineStart = text.find_last_of("\r\n", nul);
    atNul = text.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
    atNul = atNul.substr(0, atNul.find('\0'));
    text = text.substr(0, lineStart == std::string_view::npos ? 0 : lineStart + 1);
  }
  auto skip = [this](uint32_t number, SkippedLine why, std::string_view line) {
    if (skipObserver_) skipObserver_(number, why, line);
  };
  size_t lines = 0;
  size_t pos = 0;
  uint32_t number = 1;
  const size_t end = text.size();
  while (pos < end) {
    while (pos < end && IsLineBreak(text[pos])) number = AfterBreak(text, pos++, number);
    if (pos >= end) break;
    size_t stop = pos;
    while (stop < end && !IsLineBreak(text[stop])) ++stop;
    std::string_view line = text.substr(pos, stop - pos);
    pos = stop;

    char first = line.front();
    // A comment line is dropped without telling the observer.
    if (first == ';') continue;
    if (first == ' ') {
      skip(number, SkippedLine::kIndented, line);
      continue;
    }
    if (first == '[') {
      size_t close = line.find(']');
      if (close == std::string_view::npos) {
        skip(number, SkippedLine::kUnclosedHeader, line);
        continue;
      }
      // Headers and key lines both count toward kMaxLines, and passing it fails the whole parse.
      // Text after "]" on a header is ignored.
      if (++lines > kMaxLines) return false;
      ScriptSection& section = sections_.emplace_back();
      // A name longer than its field is kept but marked, so IndexSections leaves it out of the
      // lookup.
      section.nameCut = !section.name.Assign(line.substr(1, close - 1));
      section.line = number;
      continue;
    }
    if (sections_.empty()) {
      skip(number, SkippedLine::kBeforeFirstSection, line);
      continue;
    }
    if (++lines > kMaxLines) return false;
    // A ";" anywhere ends the line's content, even inside a value.
    line = line.substr(0, line.find(';'));
    size_t eq = line.find('=');
    ScriptKey& key = sections_.back().keys.emplace_back();
    key.line = number;
    if (eq == std::string_view::npos) {
      // A line without "=" becomes a key with an empty value.
      key.cut = !key.key.Assign(TrimSpaces(line));
    } else {
      bool keyWhole = key.key.Assign(TrimSpaces(line.substr(0, eq)));
      bool valueWhole = key.value.Assign(TrimSpaces(line.substr(eq + 1)));
      key.cut = !keyWhole || !valueWhole;
    }
  }
  if (nul != std::string_view::npos) {
    // The text ends with the break before the NUL's line, which the loop
    // has counted.
    skip(number, SkippedLine::kAtNul, atNul);
  }
  return true;
}

// Null or empty names find nothing; otherwise the hashed index gives the first uncut section of
// that name, case aside.
const ScriptSection* CScriptFile::FindSection(const char* section) const {
  if (IsEmptyText(section)) return nullptr;
  auto found = firstSection_.find(std::string_view(section));
  return found == firstSection_.end() ? nullptr : &sections_[found->second];
}

int32_t CScriptFile::GetKeyCount(const char* section) const {
  const ScriptSection* s = FindSection(section);
  return s ? static_cast<int32_t>(s->keys.size()) : 0;
}

int32_t CScriptFile::GetKeyNames(const char* section, char* buffer, int32_t size) const {
  return Collect(section, buffer, size, CollectMode::kKeys);
}

int32_t CScriptFile::GetSectionLines(const char* section, char* buffer, int32_t size) const {
  return Collect(section, buffer, size, CollectMode::kLines);
}

int32_t CScriptFile::GetSectionEntries(const char* section, char* buffer, int32_t size) const {
  return Collect(section, buffer, size, CollectMode::kEntries);
}

int32_t CScriptFile::Collect(const char* section, char* buffer, int32_t size, CollectMode mode) const {
  // Nothing is written to the buffer on these early returns, nor when every key is skipped, so
  // callers then see only what their buffer already held.
  if (IsEmptyText(section) || buffer == nullptr || sections_.empty()) return 0;
  const ScriptSection* s = FindSection(section);
  if (s == nullptr || s->keys.empty()) return 0;

  // The total can pass the buffer size by far; 64 bits keep it exact within
  // the reader's line limit.
  int64_t total = 0;
  bool cut = false;
  char* write = buffer;
  for (const ScriptKey& k : s->keys) {
    if (mode == CollectMode::kEntries && !IsWholeEntry(k)) continue;
    // kKeys writes only the key even when a value exists; an empty value never adds "=".
    const bool withValue = mode != CollectMode::kKeys && !k.value.empty();
    const size_t keyLen = k.key.size();
    const size_t len = keyLen + (withValue ? 1 + k.value.size() : 0);
    total += static_cast<int64_t>(len) + 1;
    // The check keeps room for the closing second NUL: with size 10, a first key of 3 brings total
    // to 4 and uses 5 bytes; a next key of 5 brings it to 10 and stops.
    if (total >= size) {
      // The total only grows, so nothing after this fits either; the full
      // total was counted at load.
      cut = true;
      break;
    }
    // Each text gets its NUL plus a provisional second NUL that the next text overwrites, so the
    // buffer always ends as a valid multi-string.
    std::memcpy(write, k.key.c_str(), keyLen);
    if (withValue) {
      write[keyLen] = '=';
      std::memcpy(write + keyLen + 1, k.value.c_str(), k.value.size());
    }
    write += len;
    *write++ = '\0';
    *write = '\0';
  }
  if (cut) {
    // The section's index is its offset in sections_, which totals_ parallels.
    const CollectTotals& full = totals_[static_cast<size_t>(s - sections_.data())];
    total = mode == CollectMode::kKeys ? full.keys : mode == CollectMode::kLines ? full.lines : full.entries;
  }
  if (total > INT32_MAX) total = INT32_MAX;
  // A negative result tells the caller the buffer was too small; its size is one less than the
  // bytes the whole list needs with its final NUL.
  return static_cast<int32_t>(cut ? -total : total);
}

int32_t CScriptFile::GetInt(const char* section, const char* key, int32_t defaultValue) const {
  if (IsEmptyText(section) || IsEmptyText(key)) return defaultValue;
  const ScriptSection* s = FindSection(section);
  if (s == nullptr) return defaultValue;
  std::string_view wanted(key);
  for (const ScriptKey& k : s->keys) {
    if (EqualsNoCase(k.key.view(), wanted)) {
      // Only the first key of that name in the first section counts; a key with no value gives the
      // default, not zero.
      return k.value.empty() ? defaultValue : ParseLeadingInt(k.value.c_str());
    }
  }
  return defaultValue;
}

}  // namespace prunex
