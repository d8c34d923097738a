/*
 * Checks and converts parsed JSON values into a machine description's own terms, and supplies the
 * text forms of paths and hex bytes that the writer also uses. Each ValueReader method takes the
 * value, a `where` path naming its place, and usually an out pointer. It returns true once the
 * result is stored, or false after Fail records a DescriptionError with that place and the value's
 * line and column. Only the first failure is kept in `error`, so a caller that stops on the first
 * false still reports the earliest cause. Compound readers such as Value and Values build on the
 * scalar ones and pass longer `where` paths made with Child and Index.
 */
#include "tools/machine_description/description_values.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string_view>

#include "tools/machine_description/description_places.h"

namespace prunex::machine {

namespace {

using Type = JsonValue::Type;

constexpr size_t kMaxPathLength = 32767;  // the longest path Windows takes

}  // namespace

// Checks run in a fixed order and only the first problem found is returned: "c:\\Temp\\a.txt"
// passes with an empty result, while "C:\\a\\..\\b" stops at the ".." name.
std::string PathProblem(const std::string& path) {
  if (path.size() > kMaxPathLength) return "a path longer than 32767 characters";
  // At least one character must follow "C:\", so "C:\" alone is refused here; the drive letter may
  // be of either case.
  if (path.size() < 4 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':' || path[2] != '\\') {
    return "expected an absolute path on drive C: such as \"C:\\\\windows\\\\win.ini\"";
  }
  if (path.find('/') != std::string::npos) return "use backslashes in paths, not '/'";
  // Names are scanned one backslash-separated piece at a time from just after "C:\"; `start`
  // passes path.size() only after the last name, which ends the loop.
  size_t start = 3;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    // An empty piece is either a trailing backslash, when the piece ends at the path's end, or two
    // backslashes in a row.
    if (name.empty()) return end == path.size() ? "a path cannot end with a backslash" : "an empty name between backslashes";
    if (name == "." || name == "..") return "\".\" and \"..\" are not allowed in a path";
    for (char c : name) {
      // Control characters below 0x20 and the reserved characters are refused; since ':' is among
      // them, the only colon a path can hold is the drive's.
      if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
        if (static_cast<unsigned char>(c) < 0x20) return "a control character cannot be in a file name";
        return std::string("the character '") + c + "' cannot be in a file name";
      }
    }
    // This runs after the character scan, so a name such as "a<." reports the '<' first.
    if (name.back() == '.' || name.back() == ' ') return "a name in a path cannot end with a dot or a blank";
    start = end + 1;
  }
  return {};
}

// The drive letter changed in place: "C" + path.substr(1) draws a false
// overlap warning from GCC 12 at -O2.
std::string CanonicalPath(const std::string& path) {
  std::string canonical = path;
  // Only the first character changes and the rest keeps its case; Path reaches this only after
  // short and empty paths have been refused.
  if (!canonical.empty()) canonical[0] = 'C';
  return canonical;
}

// Each byte becomes two upper-case hex digits with a blank before every pair but the first, so
// "MZ" gives "4D 5A" and no bytes give an empty text.
std::string HexText(const std::string& bytes) {
  std::string out;
  // Room for a blank, two digits and the terminating NUL.
  char pair[4];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : " %02X", c);
    out += pair;
  }
  return out;
}

// A later refusal never replaces the first one kept; the constant false lets callers write `return
// Fail(...)` or `ok || Fail(...)`.
bool ValueReader::Fail(const JsonValue& at, const std::string& where, std::string message) {
  if (!error) error = DescriptionError{where, at.line, at.column, std::move(message)};
  return false;
}

// Only keys outside `keys` are refused, none is required; the refusal sits at that member's value
// and place and lists the allowed keys, as in "unknown key (expected dword, expand)".
bool ValueReader::Object(const JsonValue& v, const std::string& where, std::initializer_list<const char*> keys) {
  if (v.type != Type::kObject) return Fail(v, where, "expected an object");
  for (const JsonMember& member : v.members) {
    const std::string& k = member.first;
    const JsonValue& m = member.second;
    if (std::none_of(keys.begin(), keys.end(), [&k](const char* allowed) { return k == allowed; })) {
      std::string list;
      for (const char* allowed : keys) (list += list.empty() ? "" : ", ") += allowed;
      return Fail(m, Child(where, k), "unknown key (expected " + list + ")");
    }
  }
  return true;
}

bool ValueReader::Map(const JsonValue& v, const std::string& where) {
  return v.type == Type::kObject || Fail(v, where, "expected an object");
}

bool ValueReader::Text(const JsonValue& v, const std::string& where, std::string* out) {
  if (v.type != Type::kString) return Fail(v, where, "expected a text");
  if (v.text.find('\0') != std::string::npos) return Fail(v, where, "a text cannot hold a NUL character");
  *out = v.text;
  return true;
}

bool ValueReader::Name(const JsonValue& v, const std::string& where, std::string* out) {
  if (!Text(v, where, out)) return false;
  // Text has already stored the value, so on an empty text `out` holds that empty text when false
  // is returned.
  return !out->empty() || Fail(v, where, "expected a name, not an empty text");
}

// A key has no line or column of its own, so the refusal is placed at the value `at` that the key
// names.
bool ValueReader::KeyName(const std::string& name, const JsonValue& at, const std::string& where) {
  if (name.empty()) return Fail(at, where, "an empty name");
  if (name.find('\0') != std::string::npos) return Fail(at, where, "a name cannot hold a NUL character");
  return true;
}

// Only digit characters are accepted, so "-1", "1.5" and "1e3" are refused; the total is checked
// after each digit, so "4294967296" fails at its last digit without overflowing the 64-bit total.
bool ValueReader::Number(const JsonValue& v, const std::string& where, uint32_t* out) {
  static const char* const kExpected = "expected a whole number from 0 to 4294967295";
  if (v.type != Type::kNumber) return Fail(v, where, kExpected);
  uint64_t n = 0;
  for (char c : v.text) {
    if (c < '0' || c > '9') return Fail(v, where, kExpected);
    n = n * 10 + static_cast<uint64_t>(c - '0');
    if (n > 0xFFFFFFFFull) return Fail(v, where, kExpected);
  }
  *out = static_cast<uint32_t>(n);
  return true;
}

bool ValueReader::Flag(const JsonValue& v, const std::string& where, bool* out) {
  if (v.type != Type::kBool) return Fail(v, where, "expected true or false");
  *out = v.boolean;
  return true;
}

// Empty or NUL-bearing paths are refused first, then PathProblem's problems; only a path that
// passes both is stored, with its drive letter as CanonicalPath gives it.
bool ValueReader::Path(const JsonValue& at, const std::string& where, const std::string& path, std::string* out) {
  if (!KeyName(path, at, where)) return false;
  const std::string problem = PathProblem(path);
  if (!problem.empty()) return Fail(at, where, problem);
  *out = CanonicalPath(path);
  return true;
}

// Digits of either case are read in pairs with blanks allowed only between pairs: "4D5A" and "4D
// 5A" both give 0x4D 0x5A, "4 D" is refused, and an empty text gives no bytes. `high` holds a
// pair's first digit, or -1 between pairs.
bool ValueReader::Hex(const JsonValue& v, const std::string& where, std::string* bytes) {
  static const char* const kExpected = "expected bytes as pairs of hex digits, such as \"4D 5A 00\"";
  if (v.type != Type::kString) return Fail(v, where, kExpected);
  std::string out;
  int high = -1;
  for (char c : v.text) {
    if (c == ' ') {
      if (high >= 0) return Fail(v, where, kExpected);
      continue;
    }
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
    if (d < 0) return Fail(v, where, kExpected);
    if (high < 0) {
      high = d;
    } else {
      out += static_cast<char>(high * 16 + d);
      high = -1;
    }
  }
  // An odd count of digits leaves half a byte over, which is refused.
  if (high >= 0) return Fail(v, where, kExpected);
  *bytes = std::move(out);
  return true;
}

// A text keeps DataValue's default kind, a bare number becomes a dword, and a non-empty object
// must name one form; an empty object or any other JSON type gets the full list of forms.
bool ValueReader::Value(const JsonValue& v, const std::string& where, DataValue* out) {
  static const char* const kExpected =
      "expected a text, a number or {\"dword\": N} (or {\"expand\": TEXT}, {\"multi\": [TEXT, ...]}, "
      "{\"binary\": HEX, \"type\": N})";
  DataValue value;
  if (v.type == Type::kString) {
    if (!Text(v, where, &value.text)) return false;
  } else if (v.type == Type::kNumber) {
    value.kind = DataValue::Kind::kDword;
    if (!Number(v, where, &value.dword)) return false;
  } else if (v.type == Type::kObject && !v.members.empty()) {
    if (!Object(v, where, {"dword", "expand", "multi", "binary", "type"})) return false;
    const JsonValue* type = v.Find("type");
    // One member is allowed, or two when "type" goes with "binary"; so {"dword": 1, "expand": "x"}
    // and a lone {"type": 4} are both refused.
    if (v.members.size() != (type ? 2u : 1u) || (type && !v.Find("binary"))) {
      return Fail(v, where, "expected one of \"dword\", \"expand\", \"multi\" or \"binary\" (\"type\" goes with \"binary\")");
    }
    // The member that is not "type" is taken as the form: for {"type": 4, "binary": "00"} that is
    // the second member, "binary".
    const auto& [form, m] = v.members[0].first == "type" ? v.members[1] : v.members[0];
    const std::string at = Child(where, form);
    if (form == "dword") {
      value.kind = DataValue::Kind::kDword;
      if (!Number(m, at, &value.dword)) return false;
    } else if (form == "expand") {
      value.kind = DataValue::Kind::kExpand;
      if (!Text(m, at, &value.text)) return false;
    } else if (form == "multi") {
      value.kind = DataValue::Kind::kMulti;
      if (m.type != Type::kArray) return Fail(m, at, "expected an array of texts");
      for (size_t i = 0; i < m.items.size(); ++i) {
        std::string text;
        if (!Text(m.items[i], Index(at, i), &text)) return false;
        // An empty text would end the list where it stands.
        if (text.empty()) return Fail(m.items[i], Index(at, i), "a text of a multi-string cannot be empty");
        value.multi.push_back(std::move(text));
      }
    } else {
      // Object and the member count leave "binary" as the only key this branch can see; without
      // "type", value.type keeps DataValue's default.
      value.kind = DataValue::Kind::kBinary;
      if (!Hex(m, at, &value.bytes)) return false;
      if (type && !Number(*type, Child(where, "type"), &value.type)) return false;
    }
  } else {
    return Fail(v, where, kExpected);
  }
  *out = std::move(value);
  return true;
}

// Members keep document order. With allowAbsent a null is stored as a NamedValue with no value;
// allowDefault lets the empty name through. Names differing only in case, as "Path" and "PATH",
// are refused at the second.
bool ValueReader::Values(const JsonValue& v, const std::string& where, bool allowAbsent, bool allowDefault,
                         std::vector<NamedValue>* out) {
  if (!Map(v, where)) return false;
  std::map<std::string, std::string> seen;
  for (const auto& [name, m] : v.members) {
    const std::string at = Child(where, name);
    if (name.empty() && !allowDefault) return Fail(m, at, "an empty name");
    if (name.find('\0') != std::string::npos) return Fail(m, at, "a name cannot hold a NUL character");
    // `seen` maps each folded name to the spelling met first, which the message quotes.
    if (auto [it, fresh] = seen.emplace(FoldAscii(name), name); !fresh) {
      return Fail(m, at, "the same name as " + Quoted(it->second) + " (names ignore case)");
    }
    NamedValue named;
    named.name = name;
    if (m.type == Type::kNull && allowAbsent) {
      out->push_back(std::move(named));
      continue;
    }
    DataValue value;
    if (!Value(m, at, &value)) return false;
    named.value = std::move(value);
    out->push_back(std::move(named));
  }
  return true;
}

bool ValueReader::Environment(const JsonValue& at, const std::string& where, std::string* out) {
  const std::string name = at.type == Type::kString ? at.text : std::string();
  *out = CanonicalEnvironment(name);
  // An empty result from CanonicalEnvironment is taken as an unknown environment.
  return !out->empty() || Fail(at, where, "unknown printer environment (expected \"Windows x64\", \"Windows NT x86\" or \"Windows 4.0\")");
}

// The same check as Environment for a name given as a key, with the refusal placed at the key's
// value `at`.
bool ValueReader::EnvironmentKey(const std::string& key, const JsonValue& at, const std::string& where, std::string* out) {
  *out = CanonicalEnvironment(key);
  return !out->empty() || Fail(at, where, "unknown printer environment (expected \"Windows x64\", \"Windows NT x86\" or \"Windows 4.0\")");
}

}  // namespace prunex::machine
