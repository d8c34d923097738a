// Writing a description: one function per section, in the canonical form
// (sections and keys in a fixed order, defaults left out).
#include <cstdint>
#include <utility>

#include "tools/machine_description/description_json.h"
#include "tools/machine_description/description_places.h"
#include "tools/machine_description/description_values.h"

namespace prunex::machine {

namespace {

// Builds the JSON tree section by section. Like ValueReader it keeps only the first error, but it
// carries on building; errors get line and column 0, since their place is the description field
// that `where` names.
class Writer {
 public:
  std::optional<DescriptionError> error;

  // Text that is not UTF-8 is recorded as the error yet still returned, so building goes on;
  // DescriptionToJson then discards the whole tree.
  JsonValue Str(const std::string& text, const std::string& where) {
    if (!error && !IsUtf8(text)) error = DescriptionError{where, 0, 0, "not UTF-8 text; the format carries UTF-8 only"};
    return JsonValue::String(text);
  }

  // Same check for a text used as an object key.
  std::string Key(const std::string& text, const std::string& where) {
    if (!error && !IsUtf8(text)) error = DescriptionError{where, 0, 0, "not UTF-8 text; the format carries UTF-8 only"};
    return text;
  }

  // Plain texts and dwords are written bare, as the reader's short forms; the other kinds become
  // one-member objects, and binary adds "type" only when it is not 3.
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
        // Bytes go out as hex digits, so they need no UTF-8 check.
        v.Add("binary", JsonValue::String(HexText(value.bytes)));
        if (value.type != 3) v.Add("type", JsonValue::Number(value.type));
        return v;
    }
    return v;
  }

  JsonValue Values(const std::vector<NamedValue>& values, const std::string& where) {
    JsonValue v = JsonValue::Object();
    for (const NamedValue& n : values) {
      const std::string at = Child(where, n.name);
      // An absent value is written as null, the form Values reads back when allowAbsent is set.
      v.Add(Key(n.name, at), n.value ? Value(*n.value, at) : JsonValue::Null());
    }
    return v;
  }

  // An unknown version is written as "7", and "7" itself is left out. Each version number is
  // written only when set and different from the kind's own: a build equal to kind->build gives no
  // "build" key.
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
      if (pair.first && *pair.first != pair.second) v.Add(key, JsonValue::Number(*pair.first));
    }
    if (s.servicePack && !s.servicePack->empty()) v.Add("servicePack", Str(*s.servicePack, "system.servicePack"));
    // Compared with a default-constructed SystemDescription, so an unchanged name is left out.
    if (s.computerName != SystemDescription{}.computerName) v.Add("computerName", Str(s.computerName, "system.computerName"));
    // Only these two settings of `administrator` are written; any other leaves the key out.
    if (s.administrator == "no") v.Add("administrator", JsonValue::Bool(false));
    if (s.administrator == "deny-only") v.Add("administrator", JsonValue::String("deny-only"));
    if (s.environment != SystemDescription{}.environment) v.Add("environment", JsonValue::String(s.environment));
    return v;
  }

  JsonValue Folders(const FolderSettings& f) {
    JsonValue v = JsonValue::Object();
    // Always in the order windows, system, temp, current; empty folders are left out.
    for (auto [key, text] : {std::pair{"windows", &f.windows}, {"system", &f.system}, {"temp", &f.temp}, {"current", &f.current}}) {
      if (!text->empty()) v.Add(key, Str(*text, std::string("folders.") + key));
    }
    return v;
  }

  JsonValue Printers(const std::vector<PrinterDescription>& printers) {
    JsonValue list = JsonValue::Array();
    // Fields equal to this default-constructed printer are left out.
    const PrinterDescription defaults;
    for (size_t i = 0; i < printers.size(); ++i) {
      const PrinterDescription& p = printers[i];
      const std::string at = Index("printers", i);
      JsonValue v = JsonValue::Object();
      v.Add("name", Str(p.name, at + ".name"));
      if (!p.server.empty()) v.Add("server", Str(p.server, at + ".server"));
      if (!p.driver.empty()) v.Add("driver", Str(p.driver, at + ".driver"));
      // A printer with a server gets only name, server, driver, default, data and jobs; its local
      // settings such as port and priority are not written.
      if (p.server.empty()) {
        const std::pair<const char*, std::string PrinterDescription::*> texts[] = {
            {"port", &PrinterDescription::port},           {"shareName", &PrinterDescription::shareName},
            {"comment", &PrinterDescription::comment},     {"location", &PrinterDescription::location},
            {"sepFile", &PrinterDescription::sepFile},     {"printProcessor", &PrinterDescription::printProcessor},
            {"datatype", &PrinterDescription::datatype},   {"parameters", &PrinterDescription::parameters},
        };
        for (const auto& [key, field] : texts) {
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
        // Only each job's document text is written.
        for (const JobDescription& j : p.jobs) jobs.items.push_back(Str(j.document, at + ".jobs"));
        v.Add("jobs", std::move(jobs));
      }
      list.items.push_back(std::move(v));
    }
    return list;
  }

  JsonValue Drivers(const std::vector<DriverDescription>& drivers) {
    JsonValue v = JsonValue::Object();
    // Drivers are grouped under their environment in the order Environments() gives; an
    // environment without drivers gets no key.
    for (const std::string& env : Environments()) {
      JsonValue list = JsonValue::Array();
      for (const DriverDescription& d : drivers) {
        if (d.environment != env) continue;
        const std::string at = Child("drivers", env);
        // A version 3 driver with no files is written as its bare name; any other becomes an
        // object that leaves out version 3 and every empty file field.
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

  JsonValue Modules(const std::vector<SpoolerModule>& modules, const std::string& where) {
    JsonValue v = JsonValue::Object();
    for (const std::string& env : Environments()) {
      JsonValue list = JsonValue::Array();
      for (const SpoolerModule& m : modules) {
        if (m.environment != env) continue;
        const std::string at = Child(where, env);
        // A module with no dll is written as its bare name.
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

  JsonValue Services(const std::vector<ServiceDescription>& services) {
    JsonValue v = JsonValue::Object();
    for (const ServiceDescription& s : services) {
      const std::string at = Child("services", s.name);
      // An absent service is null, one with only a state is that state's text, and a stop delay or
      // deletion mark needs the object form.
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
      // An absent key is null; a present one is written as its values.
      v.Add(Key(k.path, at), k.present ? Values(k.values, at) : JsonValue::Null());
    }
    return v;
  }

  // Letters follow kAttributeLetters' order, so bits 0x21 give "RA"; bits with no letter are
  // dropped.
  static std::string AttributeText(uint32_t bits) {
    std::string letters;
    for (auto [bit, letter] : kAttributeLetters) {
      if (bits & bit) letters += letter;
    }
    return letters;
  }

  JsonValue Files(const std::vector<FileDescription>& files) {
    JsonValue v = JsonValue::Object();
    for (const FileDescription& f : files) {
      const std::string at = Child("files", f.path);
      const std::string key = Key(f.path, at);
      if (!f.present) {
        v.Add(key, JsonValue::Null());
        continue;
      }
      // Bytes count as text only when they are UTF-8 and hold no NUL; any others go out as hex.
      const bool text = IsUtf8(f.bytes) && f.bytes.find('\0') == std::string::npos;
      // A text file with no attributes and no sharing is written as its content alone.
      if (!f.folder && text && !f.attributes && !f.heldOpenSharing) {
        v.Add(key, JsonValue::String(f.bytes));
        continue;
      }
      JsonValue o = JsonValue::Object();
      // A folder's bytes are not written.
      if (f.folder) {
        o.Add("folder", JsonValue::Bool(true));
      } else if (text) {
        o.Add("content", JsonValue::String(f.bytes));
      } else {
        o.Add("bytes", JsonValue::String(HexText(f.bytes)));
      }
      if (f.attributes) {
        // 0x27 is the union of the four lettered bits 0x1, 0x2, 0x4 and 0x20; any other bit forces
        // the number form, so 0x80 is written as 128, while attributes of 0 give an empty text.
        const bool lettersOnly = (*f.attributes & ~0x27u) == 0;
        o.Add("attributes", lettersOnly ? JsonValue::String(AttributeText(*f.attributes)) : JsonValue::Number(*f.attributes));
      }
      if (f.heldOpenSharing) {
        const uint32_t share = *f.heldOpenSharing;
        // Sharing 0 is written as true; other values become words in kShareWords' order, so 3
        // gives "read write".
        if (share == 0) {
          o.Add("heldOpen", JsonValue::Bool(true));
        } else {
          std::string words;
          for (auto [bit, word] : kShareWords) {
            if (!(share & bit)) continue;
            // Appended piece by piece: GCC 12 warns falsely on "literal" + string at -O2.
            if (!words.empty()) words += ' ';
            words += word;
          }
          o.Add("heldOpen", JsonValue::String(words));
        }
      }
      v.Add(key, std::move(o));
    }
    return v;
  }

  JsonValue Ini(const std::vector<IniFileDescription>& files) {
    JsonValue v = JsonValue::Object();
    for (const IniFileDescription& f : files) {
      const std::string at = Child("ini", f.path);
      JsonValue sections = JsonValue::Object();
      for (const IniSection& s : f.sections) {
        JsonValue entries = JsonValue::Object();
        // Entries and sections keep their stored order.
        for (const IniEntry& e : s.entries) entries.Add(Key(e.key, at), Str(e.value, at));
        sections.Add(Key(s.name, at), std::move(entries));
      }
      v.Add(Key(f.path, at), std::move(sections));
    }
    return v;
  }

  JsonValue Devices(const std::vector<DeviceDescription>& devices) {
    JsonValue list = JsonValue::Array();
    for (size_t i = 0; i < devices.size(); ++i) {
      const DeviceDescription& d = devices[i];
      const std::string at = Index("devices", i);
      JsonValue o = JsonValue::Object();
      // The id is always written; hardware ids and the parent only when there are any.
      o.Add("id", Str(d.instanceId, at + ".id"));
      JsonValue ids = JsonValue::Array();
      for (const std::string& id : d.hardwareIds) ids.items.push_back(Str(id, at + ".hardwareIds"));
      if (!ids.items.empty()) o.Add("hardwareIds", std::move(ids));
      if (!d.parent.empty()) o.Add("parent", Str(d.parent, at + ".parent"));
      list.items.push_back(std::move(o));
    }
    return list;
  }

  JsonValue ShellFolders(const std::vector<ShellFolderDescription>& folders) {
    JsonValue v = JsonValue::Object();
    for (const ShellFolderDescription& f : folders) {
      // A csidl without a name from ShellFolderName is written as its decimal number; a folder
      // with no path is written as null.
      std::string name = ShellFolderName(f.csidl);
      if (name.empty()) name = std::to_string(f.csidl);
      v.Add(name, f.path ? Str(*f.path, Child("shellFolders", name)) : JsonValue::Null());
    }
    return v;
  }

  JsonValue Description(const MachineDescription& d) {
    JsonValue v = JsonValue::Object();
    // A section is left out when it comes back with no members and no items.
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

// `json` is set only when no error was recorded; after an error it is left as it was.
std::optional<DescriptionError> DescriptionToJson(const MachineDescription& description, JsonValue* json) {
  Writer writer;
  JsonValue v = writer.Description(description);
  if (writer.error) return writer.error;
  *json = std::move(v);
  return std::nullopt;
}

// `text` is written only when the tree was built without error.
std::optional<DescriptionError> WriteDescription(const MachineDescription& description, std::string* text) {
  JsonValue json;
  if (auto error = DescriptionToJson(description, &json)) return error;
  *text = WriteJson(json);
  return std::nullopt;
}

}  // namespace prunex::machine
