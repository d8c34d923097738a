// Reading a description: one function per section, over the checked
// values of description_values.h.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>

#include "tools/machine_description/description_json.h"
#include "tools/machine_description/description_places.h"
#include "tools/machine_description/description_values.h"

namespace prunex::machine {

namespace {

using Type = JsonValue::Type;

constexpr size_t kMaxServicePack = 127;  // the record's 128 characters with the NUL
constexpr size_t kMaxKeyDepth = 512;     // the deepest a registry key may be on Windows

// Each root appears as its short and long name. CanonicalKeyPath accepts either spelling and
// always writes the short one.
const std::pair<const char*, const char*> kRoots[] = {
    {"HKLM", "HKEY_LOCAL_MACHINE"},
    {"HKCU", "HKEY_CURRENT_USER"},
    {"HKCR", "HKEY_CLASSES_ROOT"},
    {"HKU", "HKEY_USERS"},
};

// The key path with its root abbreviated, or "" with the problem.
std::string CanonicalKeyPath(const std::string& path, std::string* problem) {
  // With no backslash, `cut` is npos and `root` is the whole path, which the check below reports
  // as a bare root. Example: HKEY_LOCAL_MACHINE\SOFTWARE\X has the root HKEY_LOCAL_MACHINE, which
  // matches by its long name and gives HKLM\SOFTWARE\X.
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
  // "HKLM" alone (cut is npos) and "HKLM\" (cut is the last character) both name only the root.
  if (cut == std::string::npos || cut + 1 >= path.size()) {
    *problem = "expected a key below the root, not the root itself";
    return {};
  }
  const std::string rest = path.substr(cut + 1);
  // `rest` is non-empty here because cut + 1 < size, so back() and front() each have a character
  // to read.
  if (rest.back() == '\\') {
    *problem = "a key path cannot end with a backslash";
    return {};
  }
  // A leading backslash or a doubled one would leave an empty key name, as in HKLM\\A.
  if (rest.front() == '\\' || rest.find("\\\\") != std::string::npos) {
    *problem = "an empty key name between backslashes";
    return {};
  }
  return std::string(abbreviation) + "\\" + rest;
}

// There is one method per section, and each checks a JSON value, writes into its target and
// returns false at the first error through Fail, with `w` as the place its messages name. The
// targets are written as the reading goes, so after a failure the caller must drop the partly
// filled result, which DescriptionFromJson does.
class Reader : public ValueReader {
 public:
  // Members are handled in their text order. Object has already refused keys outside the list, so
  // each member meets exactly one branch.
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
        const VersionKind* kind = FindVersionKind(text);
        // On a miss the message lists every name of VersionKinds, joined with ", ".
        if (!kind) {
          std::string list;
          for (const VersionKind& known : VersionKinds()) (list += list.empty() ? "" : ", ") += known.name;
          return Fail(m, at, "unknown Windows kind " + Quoted(text) + " (expected " + list + ")");
        }
        s->version = kind->name;
      } else if (k == "platformId") {
        if (!Number(m, at, &n)) return false;
        // Only 0, 1 and 2 pass; any larger number fails.
        if (n > 2) return Fail(m, at, "expected 0 (Win32s), 1 (the 9x line) or 2 (NT)");
        s->platformId = n;
      } else if (k == "major" || k == "minor" || k == "build") {
        // One branch reads all three numbers and picks the field by key.
        if (!Number(m, at, &n)) return false;
        (k == "major" ? s->major : k == "minor" ? s->minor : s->build) = n;
      } else if (k == "servicePack") {
        if (!Text(m, at, &text)) return false;
        // size() counts bytes, so a text with multi-byte UTF-8 characters reaches the 127 limit
        // with fewer characters.
        if (text.size() > kMaxServicePack) return Fail(m, at, "longer than the record's 127 characters");
        s->servicePack = text;
      } else if (k == "computerName") {
        if (!Name(m, at, &text)) return false;
        // The 255 limit also counts bytes of the UTF-8 text.
        if (text.size() > 255 || text.find('\\') != std::string::npos) {
          return Fail(m, at, "expected a name of at most 255 characters without backslashes");
        }
        s->computerName = text;
      } else if (k == "administrator") {
        // true and false are stored as "yes" and "no", so the field ends up as one of "yes", "no"
        // or "deny-only".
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

  // Each of the four folders is a text checked by Path; any other key has already been refused by
  // Object.
  bool Folders(const JsonValue& v, const std::string& w, FolderSettings* f) {
    if (!Object(v, w, {"windows", "system", "temp", "current"})) return false;
    for (const auto& [k, m] : v.members) {
      const std::string at = Child(w, k);
      std::string text;
      if (!Text(m, at, &text)) return false;
      // The temporary folder is given with its backslash, as GetTempPath gives it.
      const bool temp = k == "temp";
      // Example: "C:\TEMP\" loses its final backslash, is checked as "C:\TEMP", and the checked
      // path is stored with the backslash added back. An empty text, or one without the final
      // backslash, fails before Path.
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

  // Printers come as an array. `seen` maps each folded full name to the index of the printer that
  // holds it, and `defaultPrinter` keeps the index of the first printer marked default.
  bool Printers(const JsonValue& v, const std::string& w, std::vector<PrinterDescription>* out) {
    if (v.type != Type::kArray) return Fail(v, w, "expected an array of printers");
    std::map<std::string, size_t> seen;
    std::optional<size_t> defaultPrinter;
    for (size_t i = 0; i < v.items.size(); ++i) {
      const JsonValue& p = v.items[i];
      const std::string at = Index(w, i);
      PrinterDescription printer;
      if (p.type != Type::kObject) return Fail(p, at, "expected an object");
      // Whether "server" is present picks the allowed keys. A printer with it takes only six keys,
      // and a printer without it takes the long list of local fields and never "server".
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
      // A name is required, and the duplicate check below reports at this "name" member.
      if (!name) return Fail(p, at, "a printer needs a \"name\"");
      for (const auto& [k, m] : p.members) {
        const std::string place = Child(at, k);
        // Text and number fields are read through tables of member pointers, so such a key needs
        // no branch of its own.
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
        // `done` marks a key found in either table. The two tables share no key, so a key matches
        // at most one entry.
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
          // A leading "\\" is dropped, so "\\PRINTSRV" and "PRINTSRV" name the same server. What
          // remains must be non-empty and hold no further backslash.
          if (printer.server.rfind("\\\\", 0) == 0) printer.server.erase(0, 2);
          if (printer.server.empty() || printer.server.find('\\') != std::string::npos) {
            return Fail(m, place, "expected a server name such as \"PRINTSRV\"");
          }
        } else if (k == "default") {
          if (!Flag(m, place, &printer.isDefault)) return false;
        } else if (k == "data") {
          // Printer data is read with Values like a registry key's values, but with both flags
          // false where Registry passes true.
          if (!Values(m, place, false, false, &printer.data)) return false;
        } else if (k == "jobs") {
          // Each job is given only by its document name, and jobs keep their array order.
          if (m.type != Type::kArray) return Fail(m, place, "expected an array of document names");
          for (size_t j = 0; j < m.items.size(); ++j) {
            JobDescription job;
            if (!Text(m.items[j], Index(place, j), &job.document)) return false;
            printer.jobs.push_back(std::move(job));
          }
        }
      }
      // 0x54 is 4 + 16 + 64: the default, network and local bits. A description cannot give them
      // in "attributes"; they follow from "default" and "server".
      if (printer.attributes & 0x54) {
        return Fail(*p.Find("attributes"), Child(at, "attributes"),
                    "the default (4), network (16) and local (64) bits come from \"default\" and \"server\"");
      }
      // A printer with a server is keyed by its full name, e.g. server "PRINTSRV" and name "Laser"
      // give \\PRINTSRV\Laser. The same name locally and on a server therefore does not clash,
      // while names differing only in ASCII case do, after FoldAscii.
      const std::string full = printer.server.empty() ? printer.name : "\\\\" + printer.server + "\\" + printer.name;
      if (auto [it, fresh] = seen.emplace(FoldAscii(full), i); !fresh) {
        return Fail(*name, Child(at, "name"), "the same printer as printers[" + std::to_string(it->second) + "]");
      }
      // At most one printer may be the default. The error points at the second printer's "default"
      // and names the first one.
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

  // Lists by printer environment ({"Windows x64": [...], ...}): each
  // environment once, each name once in its list. `readItem` reads one
  // entry, its environment already set.
  template <typename Item, typename ReadItem>
  bool ByEnvironment(const JsonValue& v, const std::string& w, const char* notAList, const char* sameAs,
                     ReadItem readItem, std::vector<Item>* out) {
    // Environment keys go through EnvironmentKey, and `seenEnv` maps each resulting environment to
    // its key as written. Two spellings of one environment therefore clash, and the message quotes
    // the first. `seen` starts fresh for each list, so a name must be unique only within its
    // environment. The item's environment is set before readItem runs.
    if (!Map(v, w)) return false;
    std::map<std::string, std::string> seenEnv;
    for (const auto& [envKey, list] : v.members) {
      const std::string at = Child(w, envKey);
      std::string env;
      if (!EnvironmentKey(envKey, list, at, &env)) return false;
      if (auto [it, fresh] = seenEnv.emplace(env, envKey); !fresh) return Fail(list, at, "the same environment as " + Quoted(it->second));
      if (list.type != Type::kArray) return Fail(list, at, notAList);
      std::map<std::string, size_t> seen;
      for (size_t i = 0; i < list.items.size(); ++i) {
        const JsonValue& d = list.items[i];
        const std::string place = Index(at, i);
        Item item;
        item.environment = env;
        if (!readItem(d, place, &item)) return false;
        // `sameAs` and the place of the first entry give messages such as "the same driver as
        // drivers["Windows x64"][0]". The key is bracketed there because it holds a space.
        if (auto [it, fresh] = seen.emplace(FoldAscii(item.name), i); !fresh) {
          return Fail(d, place, sameAs + Index(at, it->second));
        }
        out->push_back(std::move(item));
      }
    }
    return true;
  }

  // A driver is either a bare name string or an object in which only "name" is required. The other
  // keys are read only when present.
  bool Driver(const JsonValue& d, const std::string& place, DriverDescription* driver) {
    if (d.type == Type::kString) return Name(d, place, &driver->name);
    if (!Object(d, place, {"name", "version", "driverPath", "dataFile", "configFile", "helpFile", "dependentFiles"})) {
      return false;
    }
    const JsonValue* name = d.Find("name");
    if (!name) return Fail(d, place, "a driver needs a \"name\"");
    if (!Name(*name, Child(place, "name"), &driver->name)) return false;
    if (const JsonValue* n = d.Find("version"); n && !Number(*n, Child(place, "version"), &driver->version)) return false;
    // The four file fields are read by one loop over pairs of key and member pointer.
    for (auto [key, field] : {std::pair{"driverPath", &DriverDescription::driverPath},
                              {"dataFile", &DriverDescription::dataFile},
                              {"configFile", &DriverDescription::configFile},
                              {"helpFile", &DriverDescription::helpFile}}) {
      if (const JsonValue* t = d.Find(key); t && !Text(*t, Child(place, key), &(driver->*field))) return false;
    }
    // Dependent files must be an array, each item passing Name, and they are kept in array order.
    if (const JsonValue* files = d.Find("dependentFiles")) {
      const std::string filesAt = Child(place, "dependentFiles");
      if (files->type != Type::kArray) return Fail(*files, filesAt, "expected an array of file names");
      for (size_t j = 0; j < files->items.size(); ++j) {
        std::string file;
        if (!Name(files->items[j], Index(filesAt, j), &file)) return false;
        driver->dependentFiles.push_back(std::move(file));
      }
    }
    return true;
  }

  bool Drivers(const JsonValue& v, const std::string& w, std::vector<DriverDescription>* out) {
    // The lambda binds this reader so that the template can call Driver as a plain callable.
    const auto driver = [this](const JsonValue& d, const std::string& place, DriverDescription* item) {
      return Driver(d, place, item);
    };
    return ByEnvironment(v, w, "expected an array of drivers", "the same driver as ", driver, out);
  }

  // Like Driver: a string is the name alone, and an object needs "name" and may give "dll".
  bool Module(const JsonValue& d, const std::string& place, SpoolerModule* module) {
    if (d.type == Type::kString) return Name(d, place, &module->name);
    if (!Object(d, place, {"name", "dll"})) return false;
    const JsonValue* name = d.Find("name");
    if (!name) return Fail(d, place, "expected a \"name\"");
    if (!Name(*name, Child(place, "name"), &module->name)) return false;
    // Without "dll" the module keeps the value it was constructed with.
    return !d.Find("dll") || Text(*d.Find("dll"), Child(place, "dll"), &module->dll);
  }

  bool Modules(const JsonValue& v, const std::string& w, std::vector<SpoolerModule>* out) {
    const auto module = [this](const JsonValue& d, const std::string& place, SpoolerModule* item) {
      return Module(d, place, item);
    };
    // Monitors and print processors share this reader and its messages.
    return ByEnvironment(v, w, "expected an array of names or {\"name\": ..., \"dll\": ...}", "the same name as ",
                         module, out);
  }

  // The state must equal an entry of kServiceStates exactly, and the stored text is that entry.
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

  // Services form a map from service name to its state. `seen` keeps each folded name with the
  // spelling first used, for the duplicate message.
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
      // null describes a service that is absent, a string gives only its state, and an object may
      // add stopDelay and markedForDelete.
      if (m.type == Type::kNull) {
        service.present = false;
      } else if (m.type == Type::kString) {
        if (!ServiceState(m, at, &service.state)) return false;
      } else {
        if (!Object(m, at, {"state", "stopDelay", "markedForDelete"})) return false;
        if (const JsonValue* s = m.Find("state"); s && !ServiceState(*s, Child(at, "state"), &service.state)) return false;
        if (const JsonValue* d = m.Find("stopDelay"); d && !Number(*d, Child(at, "stopDelay"), &service.stopDelay)) return false;
        // The bound is checked after the read, and the message counts stopDelay in status queries.
        if (service.stopDelay > 1000) return Fail(*m.Find("stopDelay"), Child(at, "stopDelay"), "expected at most 1000 status queries");
        if (const JsonValue* f = m.Find("markedForDelete"); f && !Flag(*f, Child(at, "markedForDelete"), &service.markedForDelete)) return false;
      }
      out->push_back(std::move(service));
    }
    return true;
  }

  // Keys are compared after CanonicalKeyPath and FoldAscii, so HKEY_LOCAL_MACHINE\X and HKLM\X
  // clash, and the message quotes the first spelling.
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
      // Depth is the number of backslashes in the canonical path: HKLM\A\B is 2 levels below its
      // root, so 512 levels pass and 513 fail.
      if (static_cast<size_t>(std::count(key.path.begin(), key.path.end(), '\\')) > kMaxKeyDepth) {
        return Fail(m, at, "a key deeper than " + std::to_string(kMaxKeyDepth) + " levels below its root");
      }
      if (auto [it, fresh] = seen.emplace(FoldAscii(key.path), path); !fresh) {
        return Fail(m, at, "the same key as " + Quoted(it->second) + " (names ignore case)");
      }
      // null records a key that is absent; otherwise its values are read with both flags true.
      if (m.type == Type::kNull) {
        key.present = false;
      } else if (!Values(m, at, true, true, &key.values)) {
        return false;
      }
      out->push_back(std::move(key));
    }
    return true;
  }

  // A number is taken as the bit mask but must not hold 0x10, the folder bit, which only "folder"
  // sets. A string is a set of letters, each upper-cased in ASCII and looked up in
  // kAttributeLetters, so "rh" and "RH" agree. Repeated letters OR the same bit, and an empty
  // string gives 0.
  bool Attributes(const JsonValue& v, const std::string& where, uint32_t* out) {
    if (v.type == Type::kNumber) {
      if (!Number(v, where, out)) return false;
      if (*out & 0x10) return Fail(v, where, "the folder bit (16) comes from \"folder\"");
      return true;
    }
    if (v.type != Type::kString) return Fail(v, where, "expected letters of \"RHSA\" or a number");
    uint32_t bits = 0;
    for (char c : v.text) {
      const char letter = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
      const auto known = std::find_if(std::begin(kAttributeLetters), std::end(kAttributeLetters),
                                      [letter](const auto& named) { return named.second == letter; });
      if (known == std::end(kAttributeLetters)) return Fail(v, where, "expected letters of \"RHSA\" or a number");
      bits |= known->first;
    }
    *out = bits;
    return true;
  }

  // true and "none" both store 0, and false is refused. Any other text is split into words at
  // spaces and commas, and each word is looked up in kShareWords and OR-ed in.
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
    // The loop runs to i == size so that the last word is flushed. Example: "read, write" gives
    // "read" and "write", and the empty stretch between ',' and ' ' is skipped.
    for (size_t i = 0; i <= v.text.size(); ++i) {
      if (i < v.text.size() && v.text[i] != ' ' && v.text[i] != ',') {
        word += v.text[i];
        continue;
      }
      if (!word.empty()) {
        const auto known = std::find_if(std::begin(kShareWords), std::end(kShareWords),
                                        [&word](const auto& named) { return word == named.second; });
        if (known == std::end(kShareWords)) return Fail(v, where, kExpected);
        bits |= known->first;
      }
      word.clear();
    }
    // A text of separators only, such as " ,", finds no word and fails here; sharing nothing must
    // be written as "none".
    if (bits == 0) return Fail(v, where, kExpected);
    *out = bits;
    return true;
  }

  // Each key is a path checked by Path, and duplicates are found among the folded checked paths.
  // null is an absent file, a string is its bytes taken as text, and an object may give content,
  // bytes, folder, attributes and heldOpen.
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
        // content, bytes and folder exclude one another: both texts together fail, and so does
        // folder true with either text. folder false with a text passes.
        if ((content && bytes) || (file.folder && (content || bytes))) {
          return Fail(m, at, "give one of \"content\", \"bytes\" or \"folder\"");
        }
        // "content" is read as text and "bytes" as hex, and both fill the same field.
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

  bool Ini(const JsonValue& v, const std::string& w, std::vector<IniFileDescription>* out) {
    if (!Map(v, w)) return false;
    std::map<std::string, std::string> seen;
    for (const auto& [path, m] : v.members) {
      const std::string at = Child(w, path);
      IniFileDescription file;
      // A name with no backslash stays bare. To check it as a file name it is tried as "C:\" plus
      // the name, so win.ini is checked as C:\win.ini but stored as win.ini.
      if (path.find('\\') == std::string::npos) {
        // A bare name lives in the Windows folder, as the profile functions have it.
        if (!KeyName(path, m, at)) return false;
        const std::string problem = PathProblem("C:\\" + path);
        if (!problem.empty()) return Fail(m, at, problem);
        file.path = path;
      } else if (!Path(m, at, path, &file.path)) {
        return false;
      }
      if (auto [it, fresh] = seen.emplace(FoldAscii(file.path), path); !fresh) {
        return Fail(m, at, "the same file as " + Quoted(it->second) + " (names ignore case)");
      }
      // A file is a map of sections, and a section is a map from key to text. Names are unique,
      // ignoring case, within their level, and sections and entries keep their text order.
      if (!Map(m, at)) return false;
      std::map<std::string, std::string> sections;
      for (const auto& [sectionName, s] : m.members) {
        const std::string place = Child(at, sectionName);
        if (!KeyName(sectionName, s, place)) return false;
        // A ']' or a line break would end the "[section]" line of the INI file early.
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
          // '=' separates a key from its value, and a line starting with '[' or ';' would read as
          // a section header or a comment.
          if (keyName.find_first_of("=\r\n") != std::string::npos || keyName.front() == '[' || keyName.front() == ';') {
            return Fail(value, spot, "a key name cannot hold '=' or a line break, nor start with '[' or ';'");
          }
          if (auto [it, fresh] = keys.emplace(FoldAscii(keyName), keyName); !fresh) {
            return Fail(value, spot, "the same key as " + Quoted(it->second) + " (names ignore case)");
          }
          IniEntry entry;
          entry.key = keyName;
          if (!Text(value, spot, &entry.value)) return false;
          // A line break inside the value would start a new line of the file.
          if (entry.value.find_first_of("\r\n") != std::string::npos) return Fail(value, spot, "an INI value cannot hold a line break");
          section.entries.push_back(std::move(entry));
        }
        file.sections.push_back(std::move(section));
      }
      out->push_back(std::move(file));
    }
    return true;
  }

  // Devices are read in two passes. The first reads each device, and `index` maps its folded id to
  // its position. The second resolves every parent through `index` and walks the chains. Only
  // after both passes succeed do the devices replace *out.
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
    for (size_t i = 0; i < devices.size(); ++i) {
      if (devices[i].parent.empty()) continue;
      // A parent is looked up with the same folding as ids. A parent that names no device fails at
      // that device's "parent".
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
      // The walk stops at a root (SIZE_MAX), at a device already known to end at a root (state 2),
      // or at a device met earlier on this same walk (state 1).
      while (n != SIZE_MAX && state[n] == 0) {
        state[n] = 1;
        walk.push_back(n);
        n = parentOf[n];
      }
      // Example: A has parent B and B has parent A. Starting at A, the walk marks A and then B,
      // then meets A in state 1. The chain "A -> B -> A" is reported at A's "parent".
      if (n != SIZE_MAX && state[n] == 1) {
        // The loop is the part of the walk from n on.
        std::string chain;
        const auto from = std::find(walk.begin(), walk.end(), n);
        for (auto it = from; it != walk.end(); ++it) chain += devices[*it].instanceId + " -> ";
        chain += devices[n].instanceId;
        return Fail(*v.items[n].Find("parent"), Child(Index(w, n), "parent"), "the parents make a loop: " + chain);
      }
      // Here the walk ended at a root or at a device already known to reach one, so every device
      // on it is marked 2 and never walked again.
      for (size_t done : walk) state[done] = 2;
    }
    *out = std::move(devices);
    return true;
  }

  // A key of one to three digits is the folder id itself, so std::stoi sees at most 999, and 256
  // to 999 fail. Any other key must be a name that ShellFolderId knows. `seen` is keyed by id, so
  // a number and a name giving the same id clash.
  bool ShellFolders(const JsonValue& v, const std::string& w, std::vector<ShellFolderDescription>* out) {
    if (!Map(v, w)) return false;
    std::map<int, std::string> seen;
    for (const auto& [key, m] : v.members) {
      const std::string at = Child(w, key);
      ShellFolderDescription folder;
      if (!key.empty() && key.size() <= 3 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        folder.csidl = std::stoi(key);
        if (folder.csidl > 255) return Fail(m, at, "expected a folder id from 0 to 255");
      } else if (auto id = ShellFolderId(key)) {
        folder.csidl = *id;
      } else {
        return Fail(m, at, "unknown shell folder (expected a number or a name such as \"startup\" or \"common_programs\")");
      }
      if (auto [it, fresh] = seen.emplace(folder.csidl, key); !fresh) {
        return Fail(m, at, "the same folder as " + Quoted(it->second));
      }
      // null leaves the path unset; any other value must be a text that passes Path.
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

  // Only the listed sections are admitted, so the last branch of the chain runs only for
  // "shellFolders". Each section receives its key as its place, so messages read like
  // "printers[2].name". A section absent from the text keeps its default in `d`.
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

}  // namespace

// Reading goes into a local description, which is moved into *out only on success; this is how
// *out stays unchanged on an error. On failure the function returns the error held in
// reader.error.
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
  // A parse error has a text position but no place in the description's terms. `where` stays
  // empty, and Text() then gives "line L, column C: message".
  if (auto error = ParseJson(text, &json, limits)) return DescriptionError{"", error->line, error->column, error->message};
  return DescriptionFromJson(json, out);
}

}  // namespace prunex::machine
