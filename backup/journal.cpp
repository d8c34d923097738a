/*
 * Writes and reads the backup journal as tab-separated text lines, each ending in a SHA-256 chain
 * field. JournalWriter::Start seeds the chain with the version line's digest, and Line folds each
 * record line into it, so Start must come before the first Line. ParseJournal recomputes the same
 * chain from the same seed and stops at the first line whose chain, record number, fields or
 * escapes do not read. EscapeField and UnescapeField keep tabs and line breaks out of field text,
 * so splitting on tabs and on line breaks stays unambiguous.
 */
#include "backup/journal.h"

#include "backup/sha256.h"

namespace prunex::backup {
namespace {

constexpr char kChainField[] = "chain=";

// The digest covers the previous digest's hex text followed by the line body, so each link depends
// on every line before it.
std::string Chained(const std::string& previous, std::string_view line) {
  std::string text = previous;
  text += line;
  return Sha256Hex(text);
}

}  // namespace

// Linear search that returns the first field of that name; a parsed record may hold a name twice,
// and then Get and Has see only the first.
std::string JournalRecord::Get(std::string_view name) const {
  for (const auto& [n, v] : fields) {
    if (n == name) return v;
  }
  return {};
}

bool JournalRecord::Has(std::string_view name) const {
  for (const auto& field : fields) {
    if (field.first == name) return true;
  }
  return false;
}

// Replaces the value in place when the name is present, keeping field order, and appends
// otherwise; returns *this so calls can be chained.
JournalRecord& JournalRecord::Set(std::string name, std::string value) {
  for (auto& [n, v] : fields) {
    if (n == name) {
      v = std::move(value);
      return *this;
    }
  }
  fields.emplace_back(std::move(name), std::move(value));
  return *this;
}

std::string EscapeField(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      default: out += c;
    }
  }
  return out;
}

// Reverses EscapeField; a lone trailing backslash, or one before anything other than t, n, r or
// another backslash, gives null, which ParseJournal reports as a bad escape.
std::optional<std::string> UnescapeField(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out += text[i];
      continue;
    }
    if (++i == text.size()) return std::nullopt;
    switch (text[i]) {
      case '\\': out += '\\'; break;
      case 't': out += '\t'; break;
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      default: return std::nullopt;
    }
  }
  return out;
}

std::string JournalWriter::Start() {
  chain_ = Sha256Hex(kJournalVersionLine);
  return std::string(kJournalVersionLine) + "\n";
}

std::string JournalWriter::Line(const JournalRecord& record) {
  // The record number is written unescaped and names as they are; the parser splits a field at its
  // first '=', so a value may hold '=' but a name may not.
  std::string line = std::to_string(record.seq) + "\t" + EscapeField(record.kind) + "\t" + EscapeField(record.state);
  for (const auto& [name, value] : record.fields) line += "\t" + name + "=" + EscapeField(value);
  chain_ = Chained(chain_, line);
  // The chain covers the line without its own chain field, which is exactly what ParseJournal cuts
  // off before hashing.
  return line + "\t" + kChainField + chain_ + "\n";
}

std::optional<std::string> ParseJournal(std::string_view text, std::vector<JournalRecord>* records) {
  records->clear();
  const size_t firstEnd = text.find('\n');
  if (firstEnd == std::string_view::npos || text.substr(0, firstEnd) != kJournalVersionLine) {
    return std::string("line 1: not a journal of this program's version 1");
  }
  std::string chain = Sha256Hex(kJournalVersionLine);
  size_t number = 1;
  uint64_t lastSeq = 0;
  // A text that ends right after the version line gives no records and no error; records already
  // pushed stay in the vector when a later line fails.
  for (size_t start = firstEnd + 1; start < text.size();) {
    ++number;
    const std::string where = "line " + std::to_string(number) + ": ";
    const size_t end = text.find('\n', start);
    if (end == std::string_view::npos) return where + "cut short (no line break)";
    const std::string_view line = text.substr(start, end - start);
    start = end + 1;
    const size_t chainAt = line.rfind(std::string("\t") + kChainField);
    if (chainAt == std::string_view::npos) return where + "no chain field";
    const std::string_view body = line.substr(0, chainAt);
    const std::string expected = Chained(chain, body);
    // The value starts one past the tab plus the six characters of "chain=" (sizeof counts the
    // terminating NUL, hence the minus one) and must equal the recomputed digest exactly.
    if (line.substr(chainAt + 1 + sizeof kChainField - 1) != expected) {
      return where + "changed: its chain does not match the lines before it";
    }
    chain = expected;
    std::vector<std::string_view> parts;
    for (size_t at = 0;;) {
      const size_t tab = body.find('\t', at);
      parts.push_back(body.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
      if (tab == std::string_view::npos) break;
      at = tab + 1;
    }
    if (parts.size() < 3) return where + "fewer than three fields";
    JournalRecord record;
    uint64_t seq = 0;
    // At most 18 digits keeps seq below 10^18, so the multiply cannot overflow 64 bits; numbers
    // must rise strictly, and since lastSeq starts at 0 the first must be at least 1.
    if (parts[0].empty() || parts[0].size() > 18) return where + "no record number";
    for (char c : parts[0]) {
      if (c < '0' || c > '9') return where + "no record number";
      seq = seq * 10 + static_cast<uint64_t>(c - '0');
    }
    if (seq <= lastSeq) return where + "record numbers out of order";
    lastSeq = seq;
    record.seq = seq;
    auto kindText = UnescapeField(parts[1]);
    auto stateText = UnescapeField(parts[2]);
    if (!kindText || !stateText) return where + "a bad escape";
    record.kind = *kindText;
    record.state = *stateText;
    for (size_t i = 3; i < parts.size(); ++i) {
      const size_t eq = parts[i].find('=');
      if (eq == std::string_view::npos || eq == 0) return where + "a field without a name";
      auto value = UnescapeField(parts[i].substr(eq + 1));
      if (!value) return where + "a bad escape";
      record.fields.emplace_back(std::string(parts[i].substr(0, eq)), std::move(*value));
    }
    records->push_back(std::move(record));
  }
  return std::nullopt;
}

}  // namespace prunex::backup
