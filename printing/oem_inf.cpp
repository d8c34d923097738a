#include "printing/oem_inf.h"

#include <map>
#include <vector>

#include "text/text.h"

namespace prunex {

namespace {

// Stands for a character that has no exact ANSI form here (a UTF-16 file's
// letters beyond ASCII); no driver name holds it.
constexpr char kUnknown = '\0';
constexpr char kBeyondAscii = '\x80';

std::string Utf16Text(std::string_view bytes, bool bigEndian) {
  std::string out;
  out.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[bigEndian ? i + 1 : i]);
    const auto hi = static_cast<unsigned char>(bytes[bigEndian ? i : i + 1]);
    const unsigned unit = lo | (hi << 8);
    out += unit < 0x80 ? static_cast<char>(unit) : kUnknown;
  }
  return out;
}

// The text as single bytes: UTF-16 by its byte-order mark (or, without one,
// by an ASCII first character followed by a zero byte), the UTF-8 mark
// dropped, anything else taken as it is.
std::string DecodedText(std::string_view bytes) {
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF && static_cast<unsigned char>(bytes[1]) == 0xFE) {
    return Utf16Text(bytes.substr(2), false);
  }
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFE && static_cast<unsigned char>(bytes[1]) == 0xFF) {
    return Utf16Text(bytes.substr(2), true);
  }
  if (bytes.size() >= 2 && bytes[0] != '\0' && bytes[1] == '\0') return Utf16Text(bytes, false);
  if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  return std::string(bytes);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && (IsBlank(s.back()) || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The text with its quotes taken out: a doubled quote inside quotes is one
// quote character.
std::string Unquoted(std::string_view s) {
  s = Trimmed(s);
  std::string out;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '"') {
      out += s[i];
    } else if (quoted && i + 1 < s.size() && s[i + 1] == '"') {
      out += '"';
      ++i;
    } else {
      quoted = !quoted;
    }
  }
  return out;
}

// The line up to a comment: a semicolon outside quotes.
std::string_view WithoutComment(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') quoted = !quoted;
    if (line[i] == ';' && !quoted) return line.substr(0, i);
  }
  return line;
}

// Positions of `c` outside quotes.
std::vector<size_t> Unquoted(std::string_view s, char c) {
  std::vector<size_t> at;
  bool quoted = false;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '"') quoted = !quoted;
    if (s[i] == c && !quoted) at.push_back(i);
  }
  return at;
}

// The logical lines: comments gone, a line ending in a backslash joined with
// the next.
std::vector<std::string> LogicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string pending;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    std::string_view line = Trimmed(WithoutComment(std::string_view(text).substr(pos, end - pos)));
    pos = end + 1;
    const bool continues = !line.empty() && line.back() == '\\';
    if (continues) line.remove_suffix(1);
    pending += line;
    if (!continues) {
      lines.push_back(std::move(pending));
      pending.clear();
    }
  }
  if (!pending.empty()) lines.push_back(std::move(pending));
  return lines;
}

struct Entry {
  std::string section;  // folded
  std::string key;      // unquoted, empty for a line without "="
  std::string value;    // the text after "=" (or the whole line), as written
};

std::vector<Entry> Entries(const std::string& text) {
  std::vector<Entry> entries;
  std::string section;
  for (const std::string& line : LogicalLines(text)) {
    if (line.empty()) continue;
    if (line.front() == '[') {
      const size_t close = line.find(']');
      section = FoldedKey(Trimmed(std::string_view(line).substr(1, close == std::string::npos ? std::string::npos : close - 1)));
      continue;
    }
    const std::vector<size_t> equals = Unquoted(line, '=');
    if (equals.empty()) {
      entries.push_back(Entry{section, "", line});
    } else {
      entries.push_back(Entry{section, Unquoted(std::string_view(line).substr(0, equals.front())),
                              line.substr(equals.front() + 1)});
    }
  }
  return entries;
}

// The text with every %key% of the string table replaced; "%%" is a percent
// sign and an unknown key stays as written.
std::string Substituted(const std::string& text, const std::map<std::string, std::string>& strings) {
  std::string out;
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t open = text.find('%', pos);
    if (open == std::string::npos) break;
    const size_t close = text.find('%', open + 1);
    if (close == std::string::npos) break;
    out.append(text, pos, open - pos);
    const std::string key = text.substr(open + 1, close - open - 1);
    if (key.empty()) {
      out += '%';
    } else if (auto it = strings.find(FoldedKey(key)); it != strings.end()) {
      out += it->second;
    } else {
      out.append(text, open, close - open + 1);
    }
    pos = close + 1;
  }
  out.append(text, pos, std::string::npos);
  return out;
}

// A text as names compare here: ASCII letters in one case, each run of
// blanks one blank, no blanks at either end, and each run of characters
// beyond ASCII (or without an ANSI form) one and the same mark.
std::string NameKey(std::string_view text) {
  std::string key;
  key.reserve(text.size());
  for (char c : Trimmed(text)) {
    const auto u = static_cast<unsigned char>(c);
    if (IsBlank(c)) {
      if (key.empty() || key.back() != ' ') key += ' ';
    } else if (u >= 0x80 || c == kUnknown) {
      if (key.empty() || key.back() != kBeyondAscii) key += kBeyondAscii;
    } else {
      key += static_cast<char>(FoldCase(u));
    }
  }
  while (!key.empty() && key.back() == ' ') key.pop_back();
  return key;
}

}  // namespace

OemInfText::OemInfText(std::string_view bytes) {
  const std::vector<Entry> entries = Entries(DecodedText(bytes));
  // [Strings] first; a language's own table ([Strings.0409]) fills in the
  // keys [Strings] does not have.
  std::map<std::string, std::string> strings;
  std::map<std::string, std::string> localized;
  bool printerName1Seen = false;
  for (const Entry& e : entries) {
    if (e.key.empty()) continue;
    if (e.section == "strings") {
      const std::string value = Unquoted(e.value);
      strings.emplace(FoldedKey(e.key), value);
      if (!printerName1Seen && EqualsNoCase(e.key, "PrinterName1")) {
        printerName1Seen = true;
        if (value.find(kUnknown) == std::string::npos) printerName1_ = value;
      }
    } else if (StartsWithNoCase(e.section, "strings.")) {
      localized.emplace(FoldedKey(e.key), Unquoted(e.value));
    }
  }
  strings.insert(localized.begin(), localized.end());

  auto add = [&](const std::string& text) {
    for (const std::string& form : {text, Substituted(text, strings)}) {
      std::string key = NameKey(form);
      if (!key.empty()) names_.insert(std::move(key));
    }
  };
  for (const Entry& e : entries) {
    add(e.key);
    add(Unquoted(e.value));
    size_t start = 0;
    std::vector<size_t> commas = Unquoted(e.value, ',');
    commas.push_back(e.value.size());
    for (size_t comma : commas) {
      add(Unquoted(std::string_view(e.value).substr(start, comma - start)));
      start = comma + 1;
    }
  }
}

bool OemInfText::IsForDriver(std::string_view driverName) const {
  return !printerName1_.empty() && EqualsNoCase(printerName1_, driverName);
}

bool OemInfText::NamesDriver(std::string_view driverName) const {
  const std::string key = NameKey(driverName);
  return !key.empty() && names_.count(key) != 0;
}

}  // namespace prunex
