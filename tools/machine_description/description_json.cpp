/*
 * Reads a machine description from parsed JSON into a MachineDescription and writes one back out.
 * Reader walks the JSON tree top-down, one method per section, checking types, allowed keys,
 * ranges and duplicate names compared after FoldAscii. It also turns paths, key roots and
 * environments into one canonical spelling. Each Reader method returns false at the first problem,
 * and Fail keeps only that first error with its dotted place, such as printers[2].name, and its
 * JSON line and column. Writer turns a description back into JSON, leaves out fields that hold
 * their defaults, and records the first text that is not UTF-8 while still finishing the tree.
 */
#include "tools/machine_description/description_json.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>

namespace prunex::machine {

namespace {

using Type = JsonValue::Type;

constexpr size_t kMaxPathLength = 32767;  // the longest path Windows takes
constexpr size_t kMaxServicePack = 127;   // the record's 128 characters with the NUL

constexpr size_t kMaxKeyDepth = 512;     // the deepest a registry key may be on Windows
// Names longer than this many bytes are shortened by Child in error places.
constexpr size_t kLongestNameShown = 200;

// Appends a member name to an error place. A name of letters, digits and underscores gives
// "where.name", or just the name at the top level; anything else goes in brackets and quotes, as
// in files["C:\x"].
std::string Child(const std::string& where, const std::string& original) {
  // A name of thousands of characters would bury the message: its start
  // and its length say which it is.
  std::string key = original;
  if (key.size() > kLongestNameShown) {
    // Keeps half the limit and moves the cut back off UTF-8 continuation bytes (10xxxxxx), so the
    // kept start never ends inside a character. A 300-byte name shows at most its first 100 bytes,
    // then "... (300 characters)".
    size_t cut = kLongestNameShown / 2;
    while (cut > 0 && (static_cast<unsigned char>(key[cut]) & 0xC0) == 0x80) --cut;
    key = key.substr(0, cut) + "... (" + std::to_string(original.size()) + " characters)";
  }
  const bool plain = !key.empty() && std::all_of(key.begin(), key.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
  });
  if (plain) return where.empty() ? key : where + "." + key;
  return where + "[\"" + key + "\"]";
}

// Adds an array position to an error place: Index("printers", 2) gives "printers[2]".
std::string Index(const std::string& where, size_t i) { return where + "[" + std::to_string(i) + "]"; }

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Why a file path cannot be used, or "" when it can. Paths are absolute on
// drive C: (the only drive the simulated machine has, and the one a stager
// may write to), with backslashes, and without "." or "..", so that a path
// names the same file on every machine and never climbs out of a folder.
std::string PathProblem(const std::string& path) {
  // Checked first, so the later scans never run over an overlong path.
  if (path.size() > kMaxPathLength) return "a path longer than 32767 characters";
  // At least one character must follow "C:\", so the drive root itself is refused. Either case of
  // the drive letter passes, and CanonicalPath makes it upper case.
  if (path.size() < 4 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':' || path[2] != '\\') {
    return "expected an absolute path on drive C: such as \"C:\\\\windows\\\\win.ini\"";
  }
  if (path.find('/') != std::string::npos) return "use backslashes in paths, not '/'";
  // Checks each name between backslashes in turn. `start` moves past each backslash, and after the
  // last name it is size + 1, which ends the loop.
  size_t start = 3;
  while (start <= path.size()) {
    size_t end = path.find('\\', start);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(start, end - start);
    // "C:\a\" fails as ending with a backslash, and "C:\a\\b" as holding an empty name.
    if (name.empty()) return end == path.size() ? "a path cannot end with a backslash" : "an empty name between backslashes";
    if (name == "." || name == "..") return "\".\" and \"..\" are not allowed in a path";
    for (char c : name) {
      // Control characters and <>:"|?* are refused in every name, so a colon after the drive, as
      // in "C:\a:b", fails as well.
      if (static_cast<unsigned char>(c) < 0x20 || std::string_view("<>:\"|?*").find(c) != std::string_view::npos) {
        if (static_cast<unsigned char>(c) < 0x20) return "a control character cannot be in a file name";
        return std::string("the character '") + c + "' cannot be in a file name";
      }
    }
    // Refuses a name with a trailing dot or blank, such as "C:\dir." or "C:\name ".
    if (name.back() == '.' || name.back() == ' ') return "a name in a path cannot end with a dot or a blank";
    start = end + 1;
  }
  return {};
}

// Changes only the drive letter: "c:\Windows" becomes "C:\Windows". PathProblem must pass first,
// since the rest of the text is kept as it stands.
std::string CanonicalPath(const std::string& path) { return "C" + path.substr(1); }

// The short and long spelling of each accepted root; keys are stored under the short one.
const std::pair<const char*, const char*> kRoots[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},
};

// The key path with its root abbreviated, or "" with the problem.
std::string CanonicalKeyPath(const std::string& path, std::string* problem) {
  // The root is the text up to the first backslash, or the whole path when there is none. For
  // example, "HKEY_LOCAL_MACHINE\Software" comes out as "HKLM\Software".
  const size_t cut = path.find('\\');
  const std::string root = path.substr(0, cut);
  const char* abbreviation = nullptr;
  for (const auto& [shortName, longName] : kRoots) {
    if (SameNameAscii(root, shortName) || SameNameAscii(root, longName)) abbreviation = shortName;
  }
  if (!abbreviation) {
    *problem = "expected a key path below HKLM, HKCU, HKCR or HKU, such as \"HKLM\\\\SOFTWARE\\\\VANTORIS\"";
    return {};
  }
  // "HKLM" and "HKLM\" both name only the root and are refused.
  if (cut == std::string::npos || cut + 1 >= path.size()) {
    *problem = "expected a key below the root, not the root itself";
    return {};
  }
  const std::string rest = path.substr(cut + 1);
  if (rest.back() == '\\') {
    *problem = "a key path cannot end with a backslash";
    return {};
  }
  // "HKLM\\A" and "HKLM\A\\B" are refused, since each holds an empty name.
  if (rest.front() == '\\' || rest.find("\\\\") != std::string::npos) {
    *problem = "an empty key name between backslashes";
    return {};
  }
  return std::string(abbreviation) + "\\" + rest;
}

// The only service states Reader accepts. ServiceState stores the text of the matching entry.
const char* const kServiceStates[] = {"stopped", "start pending", "stop pending", "running"};

// Validates and converts JSON section by section. Every method returns false once something fails,
// and each caller returns at once, so `error` holds the first problem found in member order.
class Reader {
 public:
  std::optional<DescriptionError> error;

  // Records the place and the value's line and column only while no error is set, and always
  // returns false. Callers can therefore write `return Fail(...)` or `ok || Fail(...)`.
  bool Fail(const JsonValue& at, const std::string& where, std::string message) {
    if (!error) error = DescriptionError{where, at.line, at.column, std::move(message)};
    return false;
  }

  // Checks that `v` is an object whose keys all come from `keys`. It requires none of them, so
  // each caller checks its required keys itself. The message lists the allowed keys in the order
  // given.
  bool Object(const JsonValue& v, const std::string& where, std::initializer_list<const char*> keys) {
    if (v.type != Type::kObject) return Fail(v, where, "expected an object");
    for (const JsonMember& member : v.members) {
      const std::string& k = member.first;
      const JsonValue& m = member.second;
      if (std::none_of(keys.begin(), keys.end(), [&k](const char* allowed) { return k == allowed; })) {
        std::string list;
        for (const char* allowed : keys) list += (list.empty() ? "" : ", ") + std::string(allowed);
        return Fail(m, Child(where, k), "unknown key (expected " + list + ")");
      }
    }
    return true;
  }

  // Accepts an object with any keys, for sections keyed by names, paths or environments.
  bool Map(const JsonValue& v, const std::string& where) {
    return v.type == Type::kObject || Fail(v, where, "expected an object");
  }

  // Refuses NUL inside a text; the comparison code joins names with NUL to build its match keys.
  bool Text(const JsonValue& v, const std::string& where, std::string* out) {
    if (v.type != Type::kString) return Fail(v, where, "expected a text");
    if (v.text.find('\0') != std::string::npos) return Fail(v, where, "a text cannot hold a NUL character");
    *out = v.text;
    return true;
  }

  // A Name is a Text that must also be non-empty.
  bool Name(const JsonValue& v, const std::string& where, std::string* out) {
    if (!Text(v, where, out)) return false;
    return !out->empty() || Fail(v, where, "expected a name, not an empty text");
  }

  // A name used as a key: the value's position stands for it.
  bool KeyName(const std::string& name, const JsonValue& at, const std::string& where) {
    // Applies Name's rules to member names, which have no JsonValue of their own.
    if (name.empty()) return Fail(at, where, "an empty name");
    if (name.find('\0') != std::string::npos) return Fail(at, where, "a name cannot hold a NUL character");
    return true;
  }

  // Reads the number's source digits, so a sign, fraction or exponent such as -1, 1.5 or 1e3
  // fails. The bound is checked after each digit, so "4294967296" fails at its last digit and n
  // never leaves 64-bit range.
  bool Number(const JsonValue& v, const std::string& where, uint32_t* out) {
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

  bool Flag(const JsonValue& v, const std::string& where, bool* out) {
    if (v.type != Type::kBool) return Fail(v, where, "expected true or false");
    *out = v.boolean;
    return true;
  }

  // Checks a path given as a member name, then stores it with an upper-case drive letter.
  bool Path(const JsonValue& at, const std::string& where, const std::string& path, std::string* out) {
    if (!KeyName(path, at, where)) return false;
    const std::string problem = PathProblem(path);
    if (!problem.empty()) return Fail(at, where, problem);
    *out = CanonicalPath(path);
    return true;
  }

  // Reads pairs of hex digits in either case into bytes: "4D 5A 00" gives three bytes. An empty
  // text gives no bytes and passes.
  bool Hex(const JsonValue& v, const std::string& where, std::string* bytes) {
    static const char* const kExpected = "expected bytes as pairs of hex digits, such as \"4D 5A 00\"";
    if (v.type != Type::kString) return Fail(v, where, kExpected);
    std::string out;
    int high = -1;
    for (char c : v.text) {
      // A blank may come only between pairs: "4D 5A" and "4D5A" both give two bytes, while "4 D"
      // fails.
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
    // A digit left over, as in "4D5", fails.
    if (high >= 0) return Fail(v, where, kExpected);
    *bytes = std::move(out);
    return true;
  }

  // A JSON text becomes a text value and a number becomes a dword. A one-member object chooses
  // another kind: dword, expand, multi, or binary with an optional type.
  bool Value(const JsonValue& v, const std::string& where, DataValue* out) {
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
      // Exactly one form key is allowed, plus "type" only beside "binary". {"binary": "00",
      // "type": 4} passes, while {"dword": 1, "type": 4} and {"dword": 1, "expand": "x"} fail.
      if (v.members.size() != (type ? 2u : 1u) || (type && !v.Find("binary"))) {
        return Fail(v, where, "expected one of \"dword\", \"expand\", \"multi\" or \"binary\" (\"type\" goes with \"binary\")");
      }
      // The form is whichever member is not "type", so either member order works.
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
        value.kind = DataValue::Kind::kBinary;
        if (!Hex(m, at, &value.bytes)) return false;
        // The binary type is read only when given.
        if (type && !Number(*type, Child(where, "type"), &value.type)) return false;
      }
    } else {
      return Fail(v, where, kExpected);
    }
    *out = std::move(value);
    return true;
  }

  // Values of a registry key or printer data, by name.
  bool Values(const JsonValue& v, const std::string& where, bool allowAbsent, bool allowDefault,
              std::vector<NamedValue>* out) {
    // allowDefault admits the empty name, a key's default value. allowAbsent turns null into a
    // NamedValue without a value, which says that value must not exist. Registry keys allow both;
    // printer data allows neither.
    if (!Map(v, where)) return false;
    std::map<std::string, std::string> seen;
    for (const auto& [name, m] : v.members) {
      const std::string at = Child(where, name);
      if (name.empty() && !allowDefault) return Fail(m, at, "an empty name");
      if (name.find('\0') != std::string::npos) return Fail(m, at, "a name cannot hold a NUL character");
      // Names are compared after FoldAscii, and the first spelling is kept for the message, so
      // "Path" after "path" fails.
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

  // Reads the system record. Each key is optional; Object has already refused any other key.
  bool System(const JsonValue& v, const std::string& w, SystemDescription* s) {
    if (!Object(v, w, {"version", "platformId", "major", "minor", "build", "servicePack", "computerName",
                       "administrator", "environment"})) {
      return false;
    }
    for (const auto& [k, m] : v.members) {
      const std::string at = Child(w, k);
      std::string text;
      uint32_t n = 0;
      if (k == "version") {
        if (!Text(m, at, &text)) return false;
        // The Windows kind must be one of VersionKinds; the table's own spelling is stored.
        const VersionKind* kind = FindVersionKind(text);
        if (!kind) {
          std::string list;
          for (const VersionKind& known : VersionKinds()) list += (list.empty() ? "" : ", ") + std::string(known.name);
          return Fail(m, at, "unknown Windows kind " + Quoted(text) + " (expected " + list + ")");
        }
        s->version = kind->name;
      } else if (k == "platformId") {
        if (!Number(m, at, &n)) return false;
        // platformId is limited to 0, 1 or 2.
        if (n > 2) return Fail(m, at, "expected 0 (Win32s), 1 (the 9x line) or 2 (NT)");
        s->platformId = n;
      } else if (k == "major" || k == "minor" || k == "build") {
        if (!Number(m, at, &n)) return false;
        (k == "major" ? s->major : k == "minor" ? s->minor : s->build) = n;
      } else if (k == "servicePack") {
        if (!Text(m, at, &text)) return false;
        // At most 127 characters, so that the text and its NUL fit the record's 128.
        if (text.size() > kMaxServicePack) return Fail(m, at, "longer than the record's 127 characters");
        s->servicePack = text;
      } else if (k == "computerName") {
        if (!Name(m, at, &text)) return false;
        // A computer name is non-empty, at most 255 characters, and without backslashes.
        if (text.size() > 255 || text.find('\\') != std::string::npos) {
          return Fail(m, at, "expected a name of at most 255 characters without backslashes");
        }
        s->computerName = text;
      } else if (k == "administrator") {
        // Stored as text: true becomes "yes", false becomes "no", and "deny-only" is kept.
        if (m.type == Type::kBool) {
          s->administrator = m.boolean ? "yes" : "no";
        } else if (m.type == Type::kString && m.text == "deny-only") {
          s->administrator = "deny-only";
        } else {
          return Fail(m, at, "expected true, false or \"deny-only\"");
        }
      } else if (k == "environment") {
        if (!Environment(m, at, &s->environment)) return false;
      }
    }
    return true;
  }

  // A non-text value is looked up as an empty name. The canonical spelling is stored, and an empty
  // result means the environment is unknown.
  bool Environment(const JsonValue& at, const std::string& where, std::string* out) {
    const std::string name = at.type == Type::kString ? at.text : std::string();
    *out = CanonicalEnvironment(name);
    return !out->empty() || Fail(at, where, "unknown printer environment (expected \"Windows x64\", \"Windows NT x86\" or \"Windows 4.0\")");
  }

  // Checks an environment given as a member name, reporting at the position of that member's
  // value.
  bool EnvironmentKey(const std::string& key, const JsonValue& at, const std::string& where, std::string* out) {
    *out = CanonicalEnvironment(key);
    return !out->empty() || Fail(at, where, "unknown printer environment (expected \"Windows x64\", \"Windows NT x86\" or \"Windows 4.0\")");
  }

  // Reads the Windows, system, temporary and current folders, each a path checked by Path.
  bool Folders(const JsonValue& v, const std::string& w, FolderSettings* f) {
    if (!Object(v, w, {"windows", "system", "temp", "current"})) return false;
    for (const auto& [k, m] : v.members) {
      const std::string at = Child(w, k);
      std::string text;
      if (!Text(m, at, &text)) return false;
      // The temporary folder is given with its backslash, as GetTempPath gives it.
      const bool temp = k == "temp";
      // "C:\Temp\" is checked as "C:\Temp" and stored with its backslash again. The other folders
      // must not end in a backslash, since PathProblem refuses that.
      if (temp) {
        if (text.empty() || text.back() != '\\') return Fail(m, at, "expected a folder path ending with a backslash");
        text.pop_back();
      }
      std::string path;
      if (!Path(m, at, text, &path)) return false;
      (k == "windows" ? f->windows : k == "system" ? f->system : k == "temp" ? f->temp : f->current) =
          temp ? path + "\\" : path;
    }
    return true;
  }

  // Reads an array of printers. Names are unique after FoldAscii, and at most one printer is the
  // default.
  bool Printers(const JsonValue& v, const std::string& w, std::vector<PrinterDescription>* out) {
    if (v.type != Type::kArray) return Fail(v, w, "expected an array of printers");
    std::map<std::string, size_t> seen;
    std::optional<size_t> defaultPrinter;
    for (size_t i = 0; i < v.items.size(); ++i) {
      const JsonValue& p = v.items[i];
      const std::string at = Index(w, i);
      PrinterDescription printer;
      if (p.type != Type::kObject) return Fail(p, at, "expected an object");
      // A printer with "server" is a connection to a shared printer and accepts only name, server,
      // driver, default, data and jobs. A local printer accepts the full set.
      const bool connection = p.Find("server") != nullptr;
      if (connection) {
        if (!Object(p, at, {"name", "server", "driver", "default", "data", "jobs"})) return false;
      } else if (!Object(p, at, {"name", "driver", "port", "shareName", "comment", "location", "sepFile",
                                 "printProcessor", "datatype", "parameters", "attributes", "priority",
                                 "defaultPriority", "startTime", "untilTime", "status", "averagePpm", "default",
                                 "data", "jobs"})) {
        return false;
      }
      const JsonValue* name = p.Find("name");
      // The name is required, even though Object does not require it.
      if (!name) return Fail(p, at, "a printer needs a \"name\"");
      for (const auto& [k, m] : p.members) {
        const std::string place = Child(at, k);
        // Key-to-member tables let each text or number field share one check. A key matches at
        // most one entry, and `done` marks that a table handled it.
        struct TextField {
          const char* key;
          std::string PrinterDescription::*field;
        };
        static const TextField kTexts[] = {
            {"driver", &PrinterDescription::driver},         {"port", &PrinterDescription::port},
            {"shareName", &PrinterDescription::shareName},   {"comment", &PrinterDescription::comment},
            {"location", &PrinterDescription::location},     {"sepFile", &PrinterDescription::sepFile},
            {"printProcessor", &PrinterDescription::printProcessor},
            {"datatype", &PrinterDescription::datatype},     {"parameters", &PrinterDescription::parameters},
        };
        struct NumberField {
          const char* key;
          uint32_t PrinterDescription::*field;
        };
        static const NumberField kNumbers[] = {
            {"attributes", &PrinterDescription::attributes}, {"priority", &PrinterDescription::priority},
            {"defaultPriority", &PrinterDescription::defaultPriority},
            {"startTime", &PrinterDescription::startTime},   {"untilTime", &PrinterDescription::untilTime},
            {"status", &PrinterDescription::status},         {"averagePpm", &PrinterDescription::averagePpm},
        };
        bool done = false;
        for (const TextField& t : kTexts) {
          if (k != t.key) continue;
          if (!Text(m, place, &(printer.*t.field))) return false;
          done = true;
        }
        for (const NumberField& n : kNumbers) {
          if (k != n.key) continue;
          if (!Number(m, place, &(printer.*n.field))) return false;
          done = true;
        }
        if (done) continue;
        if (k == "name") {
          if (!Name(m, place, &printer.name)) return false;
          // The spooler refuses these in a printer's own name.
          if (printer.name.find_first_of("\\,") != std::string::npos) {
            return Fail(m, place, "a printer name cannot hold '\\' or ','");
          }
        } else if (k == "server") {
          if (!Name(m, place, &printer.server)) return false;
          if (printer.server.rfind("\\\\", 0) == 0) printer.server.erase(0, 2);
          if (printer.server.empty() || printer.server.find('\\') != std::string::npos) {
            return Fail(m, place, "expected a server name such as \"PRINTSRV\"");
          }
        } else if (k == "default") {
          if (!Flag(m, place, &printer.isDefault)) return false;
        } else if (k == "data") {
          if (!Values(m, place, false, false, &printer.data)) return false;
        } else if (k == "jobs") {
          if (m.type != Type::kArray) return Fail(m, place, "expected an array of document names");
          for (size_t j = 0; j < m.items.size(); ++j) {
            JobDescription job;
            if (!Text(m.items[j], Index(place, j), &job.document)) return false;
            printer.jobs.push_back(std::move(job));
          }
        }
      }
      // 0x54 is 4 | 16 | 64, so attributes 0x44 fail and 0x2 passes. Find is non-null here, since
      // only the "attributes" key sets these bits.
      if (printer.attributes & 0x54) {
        return Fail(*p.Find("attributes"), Child(at, "attributes"),
                    "the default (4), network (16) and local (64) bits come from \"default\" and \"server\"");
      }
      // Uniqueness uses the full name, so \\SRV\P and a local P may both exist, while P and p
      // cannot.
      const std::string full = printer.server.empty() ? printer.name : "\\\\" + printer.server + "\\" + printer.name;
      if (auto [it, fresh] = seen.emplace(FoldAscii(full), i); !fresh) {
        return Fail(*name, Child(at, "name"), "the same printer as printers[" + std::to_string(it->second) + "]");
      }
      // A second default printer fails, naming the index of the first.
      if (printer.isDefault) {
        if (defaultPrinter) {
          return Fail(*p.Find("default"), Child(at, "default"),
                      "printers[" + std::to_string(*defaultPrinter) + "] is the default printer already");
        }
        defaultPrinter = i;
      }
      out->push_back(std::move(printer));
    }
    return true;
  }

  // Members are environment spellings, each with an array of drivers given as bare names or
  // objects. Two spellings of one canonical environment are refused. Driver names must be unique
  // within an environment but may repeat across environments.
  bool Drivers(const JsonValue& v, const std::string& w, std::vector<DriverDescription>* out) {
    if (!Map(v, w)) return false;
    std::map<std::string, std::string> seenEnv;
    for (const auto& [envKey, list] : v.members) {
      const std::string at = Child(w, envKey);
      std::string env;
      if (!EnvironmentKey(envKey, list, at, &env)) return false;
      if (auto [it, fresh] = seenEnv.emplace(env, envKey); !fresh) return Fail(list, at, "the same environment as " + Quoted(it->second));
      if (list.type != Type::kArray) return Fail(list, at, "expected an array of drivers");
      std::map<std::string, size_t> seen;
      for (size_t i = 0; i < list.items.size(); ++i) {
        const JsonValue& d = list.items[i];
        const std::string place = Index(at, i);
        DriverDescription driver;
        driver.environment = env;
        if (d.type == Type::kString) {
          if (!Name(d, place, &driver.name)) return false;
        } else {
          if (!Object(d, place, {"name", "version", "driverPath", "dataFile", "configFile", "helpFile", "dependentFiles"})) {
            return false;
          }
          const JsonValue* name = d.Find("name");
          if (!name) return Fail(d, place, "a driver needs a \"name\"");
          if (!Name(*name, Child(place, "name"), &driver.name)) return false;
          // The version is read only when given.
          if (const JsonValue* n = d.Find("version"); n && !Number(*n, Child(place, "version"), &driver.version)) return false;
          for (auto [key, field] : {std::pair{"driverPath", &DriverDescription::driverPath},
                                    {"dataFile", &DriverDescription::dataFile},
                                    {"configFile", &DriverDescription::configFile},
                                    {"helpFile", &DriverDescription::helpFile}}) {
            // Each file field is read only when present and must be a text.
            if (const JsonValue* t = d.Find(key); t && !Text(*t, Child(place, key), &(driver.*field))) return false;
          }
          // Each dependent file is a non-empty text.
          if (const JsonValue* files = d.Find("dependentFiles")) {
            const std::string filesAt = Child(place, "dependentFiles");
            if (files->type != Type::kArray) return Fail(*files, filesAt, "expected an array of file names");
            for (size_t j = 0; j < files->items.size(); ++j) {
              std::string file;
              if (!Name(files->items[j], Index(filesAt, j), &file)) return false;
              driver.dependentFiles.push_back(std::move(file));
            }
          }
        }
        if (auto [it, fresh] = seen.emplace(FoldAscii(driver.name), i); !fresh) {
          return Fail(d, place, "the same driver as " + Index(at, it->second));
        }
        out->push_back(std::move(driver));
      }
    }
    return true;
  }

  // Reads monitors or print processors keyed by environment. Each entry is a name, or an object
  // with a name and an optional library, and names are unique within an environment.
  bool Modules(const JsonValue& v, const std::string& w, std::vector<SpoolerModule>* out) {
    if (!Map(v, w)) return false;
    std::map<std::string, std::string> seenEnv;
    for (const auto& [envKey, list] : v.members) {
      const std::string at = Child(w, envKey);
      std::string env;
      if (!EnvironmentKey(envKey, list, at, &env)) return false;
      if (auto [it, fresh] = seenEnv.emplace(env, envKey); !fresh) return Fail(list, at, "the same environment as " + Quoted(it->second));
      if (list.type != Type::kArray) return Fail(list, at, "expected an array of names or {\"name\": ..., \"dll\": ...}");
      std::map<std::string, size_t> seen;
      for (size_t i = 0; i < list.items.size(); ++i) {
        const JsonValue& d = list.items[i];
        const std::string place = Index(at, i);
        SpoolerModule module;
        module.environment = env;
        if (d.type == Type::kString) {
          if (!Name(d, place, &module.name)) return false;
        } else {
          if (!Object(d, place, {"name", "dll"})) return false;
          const JsonValue* name = d.Find("name");
          if (!name) return Fail(d, place, "expected a \"name\"");
          if (!Name(*name, Child(place, "name"), &module.name)) return false;
          if (const JsonValue* dll = d.Find("dll"); dll && !Text(*dll, Child(place, "dll"), &module.dll)) return false;
        }
        if (auto [it, fresh] = seen.emplace(FoldAscii(module.name), i); !fresh) {
          return Fail(d, place, "the same name as " + Index(at, it->second));
        }
        out->push_back(std::move(module));
      }
    }
    return true;
  }

  // A value that is not a text is matched as an empty text, so it matches no state and fails.
  bool ServiceState(const JsonValue& v, const std::string& where, std::string* out) {
    std::string text;
    if (v.type == Type::kString) text = v.text;
    for (const char* state : kServiceStates) {
      if (text == state) {
        *out = state;
        return true;
      }
    }
    return Fail(v, where, "expected \"running\", \"stopped\", \"start pending\" or \"stop pending\"");
  }

  // A service given as null must not exist, one given as a text has that state, and an object may
  // also give stopDelay and markedForDelete. Names are unique after FoldAscii.
  bool Services(const JsonValue& v, const std::string& w, std::vector<ServiceDescription>* out) {
    if (!Map(v, w)) return false;
    std::map<std::string, std::string> seen;
    for (const auto& [name, m] : v.members) {
      const std::string at = Child(w, name);
      if (!KeyName(name, m, at)) return false;
      if (auto [it, fresh] = seen.emplace(FoldAscii(name), name); !fresh) {
        return Fail(m, at, "the same service as " + Quoted(it->second) + " (names ignore case)");
      }
      ServiceDescription service;
      service.name = name;
      if (m.type == Type::kNull) {
        service.present = false;
      } else if (m.type == Type::kString) {
        if (!ServiceState(m, at, &service.state)) return false;
      } else {
        if (!Object(m, at, {"state", "stopDelay", "markedForDelete"})) return false;
        if (const JsonValue* s = m.Find("state"); s && !ServiceState(*s, Child(at, "state"), &service.state)) return false;
        if (const JsonValue* d = m.Find("stopDelay"); d && !Number(*d, Child(at, "stopDelay"), &service.stopDelay)) return false;
        // The limit is checked after reading, so a value above 1000 fails with the range message.
        if (service.stopDelay > 1000) return Fail(*m.Find("stopDelay"), Child(at, "stopDelay"), "expected at most 1000 status queries");
        if (const JsonValue* f = m.Find("markedForDelete"); f && !Flag(*f, Child(at, "markedForDelete"), &service.markedForDelete)) return false;
      }
      out->push_back(std::move(service));
    }
    return true;
  }

  // Reads registry keys by path into canonical form. Null marks a key that must not exist; an
  // object holds values.
  bool Registry(const JsonValue& v, const std::string& w, std::vector<RegistryKeyDescription>* out) {
    if (!Map(v, w)) return false;
    std::map<std::string, std::string> seen;
    for (const auto& [path, m] : v.members) {
      const std::string at = Child(w, path);
      if (!KeyName(path, m, at)) return false;
      std::string problem;
      RegistryKeyDescription key;
      key.path = CanonicalKeyPath(path, &problem);
      if (key.path.empty()) return Fail(m, at, problem);
      // Counts backslashes in the canonical path, which gives the number of levels below the root:
      // HKLM\A\B has depth 2.
      if (static_cast<size_t>(std::count(key.path.begin(), key.path.end(), '\\')) > kMaxKeyDepth) {
        return Fail(m, at, "a key deeper than " + std::to_string(kMaxKeyDepth) + " levels below its root");
      }
      // Duplicates are found after canonicalizing, so HKEY_LOCAL_MACHINE\X and HKLM\X collide.
      if (auto [it, fresh] = seen.emplace(FoldAscii(key.path), path); !fresh) {
        return Fail(m, at, "the same key as " + Quoted(it->second) + " (names ignore case)");
      }
      if (m.type == Type::kNull) {
        key.present = false;
      } else if (!Values(m, at, true, true, &key.values)) {
        return false;
      }
      out->push_back(std::move(key));
    }
    return true;
  }

  // Accepts a number without the folder bit, or letters of RHSA.
  bool Attributes(const JsonValue& v, const std::string& where, uint32_t* out) {
    if (v.type == Type::kNumber) {
      if (!Number(v, where, out)) return false;
      if (*out & 0x10) return Fail(v, where, "the folder bit (16) comes from \"folder\"");
      return true;
    }
    if (v.type != Type::kString) return Fail(v, where, "expected letters of \"RHSA\" or a number");
    uint32_t bits = 0;
    for (char c : v.text) {
      const std::string_view letters = "RHSA";
      // Letters R, H, S and A map to 0x1, 0x2, 0x4 and 0x20 in either case, so "rA" gives 0x21.
      // Repeated letters are harmless, and an empty text gives 0.
      const size_t at = letters.find(static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c));
      if (at == std::string_view::npos) return Fail(v, where, "expected letters of \"RHSA\" or a number");
      bits |= std::initializer_list<uint32_t>{0x1, 0x2, 0x4, 0x20}.begin()[at];
    }
    *out = bits;
    return true;
  }

  // Reads the sharing a holder keeps on an open file as bits: read 1, write 2, delete 4. true and
  // "none" both mean 0, and false fails.
  bool Sharing(const JsonValue& v, const std::string& where, uint32_t* out) {
    static const char* const kExpected = "expected true or the sharing: \"none\" or words of \"read write delete\"";
    if (v.type == Type::kBool) {
      if (!v.boolean) return Fail(v, where, kExpected);
      *out = 0;
      return true;
    }
    if (v.type != Type::kString) return Fail(v, where, kExpected);
    if (v.text == "none") {
      *out = 0;
      return true;
    }
    uint32_t bits = 0;
    std::string word;
    // Runs one step past the end so the last word is counted. Blanks and commas both separate
    // words, so "read, write" gives 3 and empty words are skipped.
    for (size_t i = 0; i <= v.text.size(); ++i) {
      if (i < v.text.size() && v.text[i] != ' ' && v.text[i] != ',') {
        word += v.text[i];
        continue;
      }
      if (word == "read") bits |= 1;
      else if (word == "write") bits |= 2;
      else if (word == "delete") bits |= 4;
      else if (!word.empty()) return Fail(v, where, kExpected);
      word.clear();
    }
    // A text with no words, such as "" or " , ", fails, since "none" is the spelling for no
    // sharing.
    if (bits == 0) return Fail(v, where, kExpected);
    *out = bits;
    return true;
  }

  // A file given as null must not exist, and one given as a text has that content. An object may
  // give content, hex bytes or folder, plus attributes and heldOpen.
  bool Files(const JsonValue& v, const std::string& w, std::vector<FileDescription>* out) {
    if (!Map(v, w)) return false;
    std::map<std::string, std::string> seen;
    for (const auto& [path, m] : v.members) {
      const std::string at = Child(w, path);
      FileDescription file;
      if (!Path(m, at, path, &file.path)) return false;
      if (auto [it, fresh] = seen.emplace(FoldAscii(file.path), path); !fresh) {
        return Fail(m, at, "the same path as " + Quoted(it->second) + " (names ignore case)");
      }
      if (m.type == Type::kNull) {
        file.present = false;
      } else if (m.type == Type::kString) {
        file.bytes = m.text;
      } else {
        if (!Object(m, at, {"content", "bytes", "folder", "attributes", "heldOpen"})) return false;
        const JsonValue* content = m.Find("content");
        const JsonValue* bytes = m.Find("bytes");
        if (const JsonValue* f = m.Find("folder"); f && !Flag(*f, Child(at, "folder"), &file.folder)) return false;
        // content, bytes and folder exclude one another. An object with none of them describes an
        // empty file.
        if ((content && bytes) || (file.folder && (content || bytes))) {
          return Fail(m, at, "give one of \"content\", \"bytes\" or \"folder\"");
        }
        if (content && !Text(*content, Child(at, "content"), &file.bytes)) return false;
        if (bytes && !Hex(*bytes, Child(at, "bytes"), &file.bytes)) return false;
        if (const JsonValue* a = m.Find("attributes")) {
          uint32_t bits = 0;
          if (!Attributes(*a, Child(at, "attributes"), &bits)) return false;
          file.attributes = bits;
        }
        if (const JsonValue* h = m.Find("heldOpen")) {
          uint32_t share = 0;
          if (!Sharing(*h, Child(at, "heldOpen"), &share)) return false;
          file.heldOpenSharing = share;
        }
      }
      out->push_back(std::move(file));
    }
    return true;
  }

  // Reads INI entries by file, section and key, each name unique after FoldAscii within its level.
  bool Ini(const JsonValue& v, const std::string& w, std::vector<IniFileDescription>* out) {
    if (!Map(v, w)) return false;
    std::map<std::string, std::string> seen;
    for (const auto& [path, m] : v.members) {
      const std::string at = Child(w, path);
      IniFileDescription file;
      if (path.find('\\') == std::string::npos) {
        // A bare name lives in the Windows folder, as the profile functions have it.
        if (!KeyName(path, m, at)) return false;
        // A bare name gets the path checks as if it sat directly under C:\, then is stored bare.
        // "win.ini" and "C:\Windows\win.ini" are therefore different members here.
        const std::string problem = PathProblem("C:\\" + path);
        if (!problem.empty()) return Fail(m, at, problem);
        file.path = path;
      } else if (!Path(m, at, path, &file.path)) {
        return false;
      }
      if (auto [it, fresh] = seen.emplace(FoldAscii(file.path), path); !fresh) {
        return Fail(m, at, "the same file as " + Quoted(it->second) + " (names ignore case)");
      }
      if (!Map(m, at)) return false;
      std::map<std::string, std::string> sections;
      for (const auto& [sectionName, s] : m.members) {
        const std::string place = Child(at, sectionName);
        if (!KeyName(sectionName, s, place)) return false;
        // A ']' or line break would end the header early once the section is written as text.
        if (sectionName.find_first_of("]\r\n") != std::string::npos) return Fail(s, place, "a section name cannot hold ']' or a line break");
        if (auto [it, fresh] = sections.emplace(FoldAscii(sectionName), sectionName); !fresh) {
          return Fail(s, place, "the same section as " + Quoted(it->second) + " (names ignore case)");
        }
        if (!Map(s, place)) return false;
        IniSection section;
        section.name = sectionName;
        std::map<std::string, std::string> keys;
        for (const auto& [keyName, value] : s.members) {
          const std::string spot = Child(place, keyName);
          if (!KeyName(keyName, value, spot)) return false;
          // These rules keep an entry readable back from file text the way the comparison parses
          // it. '[' starts a section, ';' a comment, and the first '=' splits key from value, so a
          // value may still hold '='.
          if (keyName.find_first_of("=\r\n") != std::string::npos || keyName.front() == '[' || keyName.front() == ';') {
            return Fail(value, spot, "a key name cannot hold '=' or a line break, nor start with '[' or ';'");
          }
          if (auto [it, fresh] = keys.emplace(FoldAscii(keyName), keyName); !fresh) {
            return Fail(value, spot, "the same key as " + Quoted(it->second) + " (names ignore case)");
          }
          IniEntry entry;
          entry.key = keyName;
          if (!Text(value, spot, &entry.value)) return false;
          // A value must stay on its own line.
          if (entry.value.find_first_of("\r\n") != std::string::npos) return Fail(value, spot, "an INI value cannot hold a line break");
          section.entries.push_back(std::move(entry));
        }
        file.sections.push_back(std::move(section));
      }
      out->push_back(std::move(file));
    }
    return true;
  }

  // Reads devices with unique ids, then checks that every parent is one of them and that no chain
  // of parents loops.
  bool Devices(const JsonValue& v, const std::string& w, std::vector<DeviceDescription>* out) {
    if (v.type != Type::kArray) return Fail(v, w, "expected an array of devices");
    std::map<std::string, size_t> index;
    std::vector<DeviceDescription> devices;
    for (size_t i = 0; i < v.items.size(); ++i) {
      const JsonValue& d = v.items[i];
      const std::string at = Index(w, i);
      if (!Object(d, at, {"id", "hardwareIds", "parent"})) return false;
      DeviceDescription device;
      const JsonValue* id = d.Find("id");
      if (!id) return Fail(d, at, "a device needs an \"id\" (its instance id)");
      if (!Name(*id, Child(at, "id"), &device.instanceId)) return false;
      if (auto [it, fresh] = index.emplace(FoldAscii(device.instanceId), i); !fresh) {
        return Fail(*id, Child(at, "id"), "the same device as " + Index(w, it->second));
      }
      if (const JsonValue* ids = d.Find("hardwareIds")) {
        const std::string place = Child(at, "hardwareIds");
        if (ids->type != Type::kArray) return Fail(*ids, place, "expected an array of hardware ids");
        for (size_t j = 0; j < ids->items.size(); ++j) {
          std::string hw;
          if (!Name(ids->items[j], Index(place, j), &hw)) return false;
          device.hardwareIds.push_back(std::move(hw));
        }
      }
      if (const JsonValue* p = d.Find("parent"); p && !Name(*p, Child(at, "parent"), &device.parent)) return false;
      devices.push_back(std::move(device));
    }
    // Every parent is a device of the description, and following parents
    // ends at the root. Each device is walked once (0: not yet, 1: on the
    // walk now, 2: ends at the root), so a long chain costs no more than
    // its length.
    std::vector<size_t> parentOf(devices.size(), SIZE_MAX);
    // Parents resolve through the folded id index; an unknown parent fails at that device's
    // "parent".
    for (size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].parent.empty()) continue;
      auto it = index.find(FoldAscii(devices[i].parent));
      if (it == index.end()) {
        return Fail(*v.items[i].Find("parent"), Child(Index(w, i), "parent"),
                    "no device of the description has the id " + Quoted(devices[i].parent));
      }
      parentOf[i] = it->second;
    }
    std::vector<int> state(devices.size(), 0);
    for (size_t i = 0; i < devices.size(); ++i) {
      std::vector<size_t> walk;
      size_t n = i;
      // Take device A with parent B and device B with parent A. The walk from A marks A and then B
      // as 1 and reaches A again while it is still 1, which is a loop, and the message reads "A ->
      // B -> A". A device that names itself gives "A -> A".
      while (n != SIZE_MAX && state[n] == 0) {
        state[n] = 1;
        walk.push_back(n);
        n = parentOf[n];
      }
      if (n != SIZE_MAX && state[n] == 1) {
        // The loop is the part of the walk from n on.
        std::string chain;
        const auto from = std::find(walk.begin(), walk.end(), n);
        for (auto it = from; it != walk.end(); ++it) chain += devices[*it].instanceId + " -> ";
        chain += devices[n].instanceId;
        return Fail(*v.items[n].Find("parent"), Child(Index(w, n), "parent"), "the parents make a loop: " + chain);
      }
      // Every device on this walk ends at a root or at a device already known to, so each is
      // marked 2 and never walked again.
      for (size_t done : walk) state[done] = 2;
    }
    *out = std::move(devices);
    return true;
  }

  // Folders are keyed by a number of up to three digits or by a name that ShellFolderId knows.
  // null leaves the path unset.
  bool ShellFolders(const JsonValue& v, const std::string& w, std::vector<ShellFolderDescription>* out) {
    if (!Map(v, w)) return false;
    std::map<int, std::string> seen;
    for (const auto& [key, m] : v.members) {
      const std::string at = Child(w, key);
      ShellFolderDescription folder;
      // "7" and "007" both give 7, and "256" fails the range check. "1000" has four digits, so it
      // is looked up as a name.
      if (!key.empty() && key.size() <= 3 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        folder.csidl = std::stoi(key);
        if (folder.csidl > 255) return Fail(m, at, "expected a folder id from 0 to 255");
      } else if (auto id = ShellFolderId(key)) {
        folder.csidl = *id;
      } else {
        return Fail(m, at, "unknown shell folder (expected a number or a name such as \"startup\" or \"common_programs\")");
      }
      // Duplicates are found by number, so a number and a name for the same folder collide.
      if (auto [it, fresh] = seen.emplace(folder.csidl, key); !fresh) {
        return Fail(m, at, "the same folder as " + Quoted(it->second));
      }
      if (m.type != Type::kNull) {
        std::string path;
        if (!Text(m, at, &path)) return Fail(m, at, "expected a path or null");
        if (!Path(m, at, path, &path)) return false;
        folder.path = path;
      }
      out->push_back(std::move(folder));
    }
    return true;
  }

  // Object limits the keys, so the last branch of the chain can only be "shellFolders". Sections
  // are read in the order the JSON gives them, and the first failure stops the rest.
  bool Description(const JsonValue& v, MachineDescription* d) {
    if (!Object(v, "", {"system", "folders", "printers", "drivers", "monitors", "printProcessors", "services",
                        "registry", "files", "ini", "devices", "shellFolders"})) {
      return false;
    }
    for (const auto& [k, m] : v.members) {
      const bool ok = k == "system"            ? System(m, k, &d->system)
                      : k == "folders"         ? Folders(m, k, &d->folders)
                      : k == "printers"        ? Printers(m, k, &d->printers)
                      : k == "drivers"         ? Drivers(m, k, &d->drivers)
                      : k == "monitors"        ? Modules(m, k, &d->monitors)
                      : k == "printProcessors" ? Modules(m, k, &d->printProcessors)
                      : k == "services"        ? Services(m, k, &d->services)
                      : k == "registry"        ? Registry(m, k, &d->registry)
                      : k == "files"           ? Files(m, k, &d->files)
                      : k == "ini"             ? Ini(m, k, &d->ini)
                      : k == "devices"         ? Devices(m, k, &d->devices)
                                               : ShellFolders(m, k, &d->shellFolders);
      if (!ok) return false;
    }
    return true;
  }
};

// --- writing ---

class Writer {
 public:
  // The first text that is not UTF-8, with its place. Line and column stay 0, as there is no
  // source position. Writing goes on after it, and DescriptionToJson discards the tree.
  std::optional<DescriptionError> error;

  // Checks a text for UTF-8 and records the first failure, returning the JSON text either way.
  JsonValue Str(const std::string& text, const std::string& where) {
    if (!error && !IsUtf8(text)) error = DescriptionError{where, 0, 0, "not UTF-8 text; the format carries UTF-8 only"};
    return JsonValue::String(text);
  }

  // Applies the same UTF-8 check to a member name.
  std::string Key(const std::string& text, const std::string& where) {
    if (!error && !IsUtf8(text)) error = DescriptionError{where, 0, 0, "not UTF-8 text; the format carries UTF-8 only"};
    return text;
  }

  // Writes "4D 5A 00", the form Reader::Hex reads. The buffer holds a blank, two digits and the
  // terminating NUL.
  static std::string HexText(const std::string& bytes) {
    std::string out;
    char pair[4];
    for (unsigned char c : bytes) {
      std::snprintf(pair, sizeof pair, out.empty() ? "%02X" : " %02X", c);
      out += pair;
    }
    return out;
  }

  // Works as the inverse of Reader::Value. A text becomes a JSON text and a dword a number, while
  // the other kinds become one-member objects. Binary bytes go out as hex, which needs no UTF-8
  // check, and a type of 3 is left out.
  JsonValue Value(const DataValue& value, const std::string& where) {
    JsonValue v = JsonValue::Object();
    switch (value.kind) {
      case DataValue::Kind::kText: return Str(value.text, where);
      case DataValue::Kind::kDword: return JsonValue::Number(value.dword);
      case DataValue::Kind::kExpand: v.Add("expand", Str(value.text, where)); return v;
      case DataValue::Kind::kMulti: {
        JsonValue list = JsonValue::Array();
        for (const std::string& s : value.multi) list.items.push_back(Str(s, where));
        v.Add("multi", std::move(list));
        return v;
      }
      case DataValue::Kind::kBinary:
        v.Add("binary", JsonValue::String(HexText(value.bytes)));
        if (value.type != 3) v.Add("type", JsonValue::Number(value.type));
        return v;
    }
    return v;
  }

  // A value without data is written as null, the way Reader's allowAbsent reads it.
  JsonValue Values(const std::vector<NamedValue>& values, const std::string& where) {
    JsonValue v = JsonValue::Object();
    for (const NamedValue& n : values) {
      const std::string at = Child(where, n.name);
      v.Add(Key(n.name, at), n.value ? Value(*n.value, at) : JsonValue::Null());
    }
    return v;
  }

  // Writes only what differs from defaults. Kind "7" is left out, and is also used when the stored
  // version is unknown. platformId, major, minor and build are written only when set and different
  // from the kind's own figures.
  JsonValue System(const SystemDescription& s) {
    JsonValue v = JsonValue::Object();
    const VersionKind* kind = FindVersionKind(s.version);
    if (!kind) kind = FindVersionKind("7");
    if (std::string(kind->name) != "7") v.Add("version", JsonValue::String(kind->name));
    const std::pair<const char*, std::pair<std::optional<uint32_t>, uint32_t>> overrides[] = {
        {"platformId", {s.platformId, kind->platformId}},
        {"major", {s.major, kind->major}},
        {"minor", {s.minor, kind->minor}},
        {"build", {s.build, kind->build}},
    };
    for (const auto& [key, pair] : overrides) {
      // A build set to the kind's own build number writes nothing, while any other set value
      // writes a number.
      if (pair.first && *pair.first != pair.second) v.Add(key, JsonValue::Number(*pair.first));
    }
    if (s.servicePack && !s.servicePack->empty()) v.Add("servicePack", Str(*s.servicePack, "system.servicePack"));
    // Compared with a default-constructed SystemDescription, so the default computer name is left
    // out.
    if (s.computerName != SystemDescription{}.computerName) v.Add("computerName", Str(s.computerName, "system.computerName"));
    // "yes" writes nothing; "no" becomes false and "deny-only" stays a text, as Reader::System
    // reads them.
    if (s.administrator == "no") v.Add("administrator", JsonValue::Bool(false));
    if (s.administrator == "deny-only") v.Add("administrator", JsonValue::String("deny-only"));
    if (s.environment != SystemDescription{}.environment) v.Add("environment", JsonValue::String(s.environment));
    return v;
  }

  JsonValue Folders(const FolderSettings& f) {
    JsonValue v = JsonValue::Object();
    for (auto [key, text] : {std::pair{"windows", &f.windows}, {"system", &f.system}, {"temp", &f.temp}, {"current", &f.current}}) {
      if (!text->empty()) v.Add(key, Str(*text, std::string("folders.") + key));
    }
    return v;
  }

  // Writes each printer as an object that always carries "name".
  JsonValue Printers(const std::vector<PrinterDescription>& printers) {
    JsonValue list = JsonValue::Array();
    const PrinterDescription defaults;
    for (size_t i = 0; i < printers.size(); ++i) {
      const PrinterDescription& p = printers[i];
      const std::string at = Index("printers", i);
      JsonValue v = JsonValue::Object();
      v.Add("name", Str(p.name, at + ".name"));
      if (!p.server.empty()) v.Add("server", Str(p.server, at + ".server"));
      if (!p.driver.empty()) v.Add("driver", Str(p.driver, at + ".driver"));
      // A connection writes no local-only fields, since Reader would refuse them beside "server".
      if (p.server.empty()) {
        const std::pair<const char*, std::string PrinterDescription::*> texts[] = {
            {"port", &PrinterDescription::port},           {"shareName", &PrinterDescription::shareName},
            {"comment", &PrinterDescription::comment},     {"location", &PrinterDescription::location},
            {"sepFile", &PrinterDescription::sepFile},     {"printProcessor", &PrinterDescription::printProcessor},
            {"datatype", &PrinterDescription::datatype},   {"parameters", &PrinterDescription::parameters},
        };
        for (const auto& [key, field] : texts) {
          // Each field is written only when it differs from a default-constructed
          // PrinterDescription.
          if (p.*field != defaults.*field) v.Add(key, Str(p.*field, Child(at, key)));
        }
        const std::pair<const char*, uint32_t PrinterDescription::*> numbers[] = {
            {"attributes", &PrinterDescription::attributes}, {"priority", &PrinterDescription::priority},
            {"defaultPriority", &PrinterDescription::defaultPriority},
            {"startTime", &PrinterDescription::startTime},   {"untilTime", &PrinterDescription::untilTime},
            {"status", &PrinterDescription::status},         {"averagePpm", &PrinterDescription::averagePpm},
        };
        for (const auto& [key, field] : numbers) {
          if (p.*field != defaults.*field) v.Add(key, JsonValue::Number(p.*field));
        }
      }
      if (p.isDefault) v.Add("default", JsonValue::Bool(true));
      if (!p.data.empty()) v.Add("data", Values(p.data, at + ".data"));
      if (!p.jobs.empty()) {
        JsonValue jobs = JsonValue::Array();
        for (const JobDescription& j : p.jobs) jobs.items.push_back(Str(j.document, at + ".jobs"));
        v.Add("jobs", std::move(jobs));
      }
      list.items.push_back(std::move(v));
    }
    return list;
  }

  // Groups drivers by environment in the order Environments() gives. A version-3 driver with no
  // files is written as a bare name, and any other driver as an object.
  JsonValue Drivers(const std::vector<DriverDescription>& drivers) {
    JsonValue v = JsonValue::Object();
    for (const std::string& env : Environments()) {
      JsonValue list = JsonValue::Array();
      for (const DriverDescription& d : drivers) {
        if (d.environment != env) continue;
        const std::string at = Child("drivers", env);
        if (d.version == 3 && d.driverPath.empty() && d.dataFile.empty() && d.configFile.empty() &&
            d.helpFile.empty() && d.dependentFiles.empty()) {
          list.items.push_back(Str(d.name, at));
          continue;
        }
        JsonValue o = JsonValue::Object();
        o.Add("name", Str(d.name, at));
        if (d.version != 3) o.Add("version", JsonValue::Number(d.version));
        if (!d.driverPath.empty()) o.Add("driverPath", Str(d.driverPath, at));
        if (!d.dataFile.empty()) o.Add("dataFile", Str(d.dataFile, at));
        if (!d.configFile.empty()) o.Add("configFile", Str(d.configFile, at));
        if (!d.helpFile.empty()) o.Add("helpFile", Str(d.helpFile, at));
        if (!d.dependentFiles.empty()) {
          JsonValue files = JsonValue::Array();
          for (const std::string& file : d.dependentFiles) files.items.push_back(Str(file, at));
          o.Add("dependentFiles", std::move(files));
        }
        list.items.push_back(std::move(o));
      }
      if (!list.items.empty()) v.Add(env, std::move(list));
    }
    return v;
  }

  // A module without a library is written as a bare name, and one with a library as {"name",
  // "dll"}.
  JsonValue Modules(const std::vector<SpoolerModule>& modules, const std::string& where) {
    JsonValue v = JsonValue::Object();
    for (const std::string& env : Environments()) {
      JsonValue list = JsonValue::Array();
      for (const SpoolerModule& m : modules) {
        if (m.environment != env) continue;
        const std::string at = Child(where, env);
        if (m.dll.empty()) {
          list.items.push_back(Str(m.name, at));
        } else {
          JsonValue o = JsonValue::Object();
          o.Add("name", Str(m.name, at));
          o.Add("dll", Str(m.dll, at));
          list.items.push_back(std::move(o));
        }
      }
      if (!list.items.empty()) v.Add(env, std::move(list));
    }
    return v;
  }

  // An absent service is written as null, and one with neither stopDelay nor markedForDelete as
  // its state text. Any other service is an object carrying only the fields that are set.
  JsonValue Services(const std::vector<ServiceDescription>& services) {
    JsonValue v = JsonValue::Object();
    for (const ServiceDescription& s : services) {
      const std::string at = Child("services", s.name);
      if (!s.present) {
        v.Add(Key(s.name, at), JsonValue::Null());
      } else if (s.stopDelay == 0 && !s.markedForDelete) {
        v.Add(Key(s.name, at), JsonValue::String(s.state));
      } else {
        JsonValue o = JsonValue::Object();
        o.Add("state", JsonValue::String(s.state));
        if (s.stopDelay) o.Add("stopDelay", JsonValue::Number(s.stopDelay));
        if (s.markedForDelete) o.Add("markedForDelete", JsonValue::Bool(true));
        v.Add(Key(s.name, at), std::move(o));
      }
    }
    return v;
  }

  JsonValue Registry(const std::vector<RegistryKeyDescription>& keys) {
    JsonValue v = JsonValue::Object();
    for (const RegistryKeyDescription& k : keys) {
      const std::string at = Child("registry", k.path);
      v.Add(Key(k.path, at), k.present ? Values(k.values, at) : JsonValue::Null());
    }
    return v;
  }

  // 0x21 gives "RA"; bits outside R, H, S and A are ignored here, and Files writes those as a
  // number instead.
  static std::string AttributeText(uint32_t bits) {
    std::string letters;
    for (auto [bit, letter] : {std::pair{0x1u, 'R'}, {0x2u, 'H'}, {0x4u, 'S'}, {0x20u, 'A'}}) {
      if (bits & bit) letters += letter;
    }
    return letters;
  }

  // A file is written as a plain text only when it is a file, not a folder, with text content and
  // neither attributes nor heldOpen. Otherwise it is written as an object.
  JsonValue Files(const std::vector<FileDescription>& files) {
    JsonValue v = JsonValue::Object();
    for (const FileDescription& f : files) {
      const std::string at = Child("files", f.path);
      const std::string key = Key(f.path, at);
      if (!f.present) {
        v.Add(key, JsonValue::Null());
        continue;
      }
      // Content counts as text when it is UTF-8 without NUL, since Reader::Text refuses NUL. Any
      // other content goes out as hex bytes.
      const bool text = IsUtf8(f.bytes) && f.bytes.find('\0') == std::string::npos;
      if (!f.folder && text && !f.attributes && !f.heldOpenSharing) {
        v.Add(key, JsonValue::String(f.bytes));
        continue;
      }
      JsonValue o = JsonValue::Object();
      if (f.folder) {
        o.Add("folder", JsonValue::Bool(true));
      } else if (text) {
        o.Add("content", JsonValue::String(f.bytes));
      } else {
        o.Add("bytes", JsonValue::String(HexText(f.bytes)));
      }
      if (f.attributes) {
        // 0x27 is R|H|S|A, so 0x21 writes "RA" and 0x80 writes 128.
        const bool lettersOnly = (*f.attributes & ~0x27u) == 0;
        o.Add("attributes", lettersOnly ? JsonValue::String(AttributeText(*f.attributes)) : JsonValue::Number(*f.attributes));
      }
      if (f.heldOpenSharing) {
        const uint32_t share = *f.heldOpenSharing;
        // Sharing 0 is written as true. Other values become words in read, write, delete order, so
        // 5 gives "read delete".
        if (share == 0) {
          o.Add("heldOpen", JsonValue::Bool(true));
        } else {
          std::string words;
          for (auto [bit, word] : {std::pair{1u, "read"}, {2u, "write"}, {4u, "delete"}}) {
            if (share & bit) words += (words.empty() ? "" : " ") + std::string(word);
          }
          o.Add("heldOpen", JsonValue::String(words));
        }
      }
      v.Add(key, std::move(o));
    }
    return v;
  }

  // Writes each INI file as an object of sections, each an object of key and value texts.
  JsonValue Ini(const std::vector<IniFileDescription>& files) {
    JsonValue v = JsonValue::Object();
    for (const IniFileDescription& f : files) {
      const std::string at = Child("ini", f.path);
      JsonValue sections = JsonValue::Object();
      for (const IniSection& s : f.sections) {
        JsonValue entries = JsonValue::Object();
        for (const IniEntry& e : s.entries) entries.Add(Key(e.key, at), Str(e.value, at));
        sections.Add(Key(s.name, at), std::move(entries));
      }
      v.Add(Key(f.path, at), std::move(sections));
    }
    return v;
  }

  // hardwareIds and parent are written only when present.
  JsonValue Devices(const std::vector<DeviceDescription>& devices) {
    JsonValue list = JsonValue::Array();
    for (size_t i = 0; i < devices.size(); ++i) {
      const DeviceDescription& d = devices[i];
      const std::string at = Index("devices", i);
      JsonValue o = JsonValue::Object();
      o.Add("id", Str(d.instanceId, at + ".id"));
      JsonValue ids = JsonValue::Array();
      for (const std::string& id : d.hardwareIds) ids.items.push_back(Str(id, at + ".hardwareIds"));
      if (!ids.items.empty()) o.Add("hardwareIds", std::move(ids));
      if (!d.parent.empty()) o.Add("parent", Str(d.parent, at + ".parent"));
      list.items.push_back(std::move(o));
    }
    return list;
  }

  // Uses ShellFolderName's name when it gives one, else the number's digits.
  JsonValue ShellFolders(const std::vector<ShellFolderDescription>& folders) {
    JsonValue v = JsonValue::Object();
    for (const ShellFolderDescription& f : folders) {
      std::string name = ShellFolderName(f.csidl);
      if (name.empty()) name = std::to_string(f.csidl);
      v.Add(name, f.path ? Str(*f.path, Child("shellFolders", name)) : JsonValue::Null());
    }
    return v;
  }

  // Sections with no members and no items are left out, so an empty description writes an empty
  // object.
  JsonValue Description(const MachineDescription& d) {
    JsonValue v = JsonValue::Object();
    const auto add = [&](const char* key, JsonValue section) {
      if (!section.members.empty() || !section.items.empty()) v.Add(key, std::move(section));
    };
    add("system", System(d.system));
    add("folders", Folders(d.folders));
    add("printers", Printers(d.printers));
    add("drivers", Drivers(d.drivers));
    add("monitors", Modules(d.monitors, "monitors"));
    add("printProcessors", Modules(d.printProcessors, "printProcessors"));
    add("services", Services(d.services));
    add("registry", Registry(d.registry));
    add("files", Files(d.files));
    add("ini", Ini(d.ini));
    add("devices", Devices(d.devices));
    add("shellFolders", ShellFolders(d.shellFolders));
    return v;
  }
};

}  // namespace

std::string DescriptionError::Text() const {
  std::string place;
  if (line) place = "line " + std::to_string(line) + ", column " + std::to_string(column);
  if (where.empty()) return place.empty() ? message : place + ": " + message;
  return where + (place.empty() ? std::string() : " (" + place + ")") + ": " + message;
}

// Reads into a local description and moves it out only on success, so *out is untouched when an
// error comes back.
std::optional<DescriptionError> DescriptionFromJson(const JsonValue& json, MachineDescription* out) {
  Reader reader;
  MachineDescription description;
  if (!reader.Description(json, &description)) return reader.error;
  *out = std::move(description);
  return std::nullopt;
}

std::optional<DescriptionError> ReadDescription(std::string_view text, MachineDescription* out,
                                                const JsonLimits& limits) {
  JsonValue json;
  // Parse errors carry a line and column but no place, so Text shows them as "line L, column C:
  // message".
  if (auto error = ParseJson(text, &json, limits)) return DescriptionError{"", error->line, error->column, error->message};
  return DescriptionFromJson(json, out);
}

// Builds the whole tree and hands it out only when no text failed the UTF-8 check.
std::optional<DescriptionError> DescriptionToJson(const MachineDescription& description, JsonValue* json) {
  Writer writer;
  JsonValue v = writer.Description(description);
  if (writer.error) return writer.error;
  *json = std::move(v);
  return std::nullopt;
}

// Serializes with WriteJson only after DescriptionToJson succeeds; *text is untouched on error.
std::optional<DescriptionError> WriteDescription(const MachineDescription& description, std::string* text) {
  JsonValue json;
  if (auto error = DescriptionToJson(description, &json)) return error;
  *text = WriteJson(json);
  return std::nullopt;
}

}  // namespace prunex::machine
