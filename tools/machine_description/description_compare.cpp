/*
 * Turns each machine description into a flat list of text lines, one per fact, each named by its
 * place: a printer, driver, service, key value, file, INI entry or device. Two descriptions are
 * compared by sorting both lists and keeping the lines only one side has. WithinScope first cuts a
 * description down to what a scope description names, copying only the fields that take part in a
 * comparison. A real machine and a simulated one are therefore compared over the same things. An
 * INI file reaches the lines either as parsed INI entries or, when its path ends in ".ini" and its
 * text parses, as the same entry lines read from its bytes, so both ways of describing one file
 * give equal lines.
 */
#include "tools/machine_description/description_compare.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <set>
#include <vector>

namespace prunex::machine {
namespace {

// The INI file a path names, as the profile functions find it: a bare name
// lives in the Windows folder.
std::string IniFileName(const std::string& path) {
  // Keeps only the text after the last backslash, so "C:\Windows\WIN.INI" and the bare "WIN.INI"
  // give the same FoldAscii name. INI entries can then match across the two spellings.
  const size_t slash = path.rfind('\\');
  return FoldAscii(slash == std::string::npos ? path : path.substr(slash + 1));
}

// Writes upper-case hex pairs separated by blanks, at most `limit` bytes, then " ..." when more
// bytes follow. For example, bytes 4D 5A 00 with a limit of 2 give "4D 5A ...".
std::string Hex(const std::string& bytes, size_t limit) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (size_t i = 0; i < bytes.size() && i < limit; ++i) {
    if (i) out += ' ';
    const auto byte = static_cast<unsigned char>(bytes[i]);
    // Writes the high nibble first and then the low one: byte 0x4D picks digits 4 and 13, giving
    // "4D".
    out += kDigits[byte >> 4];
    out += kDigits[byte & 15];
  }
  if (bytes.size() > limit) out += " ...";
  return out;
}

// Renders one registry or printer-data value in a form that keeps kinds apart, so a text "1" and a
// dword 1 give different lines. Binary values show their type number and at most 64 bytes.
std::string Shown(const DataValue& value) {
  switch (value.kind) {
    case DataValue::Kind::kText: return QuotedOnOneLine(value.text);
    case DataValue::Kind::kExpand: return "expand " + QuotedOnOneLine(value.text);
    case DataValue::Kind::kDword: return "dword " + std::to_string(value.dword);
    case DataValue::Kind::kMulti: {
      std::string out = "multi";
      for (const std::string& text : value.multi) out += " " + QuotedOnOneLine(text);
      return out;
    }
    case DataValue::Kind::kBinary:
      return "type " + std::to_string(value.type) + " bytes " + Hex(value.bytes, 64);
  }
  return "?";
}

// File content shows as quoted text when every byte is 0x20 or above, or is CR, LF or tab, so
// UTF-8 bytes above 0x7F count as text. Text is cut to 160 characters; other content shows as at
// most 32 hex bytes. The byte count is appended either way.
std::string ShownContent(const std::string& bytes) {
  const bool text = std::all_of(bytes.begin(), bytes.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 0x20 || c == '\r' || c == '\n' || c == '\t';
  });
  std::string size = " (" + std::to_string(bytes.size()) + " bytes)";
  if (text) return QuotedOnOneLine(bytes.size() > 160 ? bytes.substr(0, 160) + "..." : bytes) + size;
  return Hex(bytes, 32) + size;
}

// Builds one INI entry line, naming the file by its last path part and folding the section and
// key, with the value kept as given. Entries from a parsed INI description and from a file's own
// text therefore produce the same line.
std::string IniLine(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  return "ini " + QuotedOnOneLine(IniFileName(file)) + " [" + FoldAscii(section) + "] " + FoldAscii(key) + " = " + QuotedOnOneLine(value);
}

// An INI file given by its text reads as the entries it holds, as the same
// file given by its entries does: one machine may describe it one way and
// the other the other way. False when the name or text is not of an INI
// file (a line that is neither a section, an entry, a comment nor blank).
bool IniLines(const FileDescription& file, std::vector<std::string>* lines) {
  // Only names that end in ".ini" after FoldAscii are read as INI text; any other file keeps its
  // content line.
  const std::string name = FoldAscii(file.path);
  if (name.size() < 4 || name.compare(name.size() - 4, 4, ".ini") != 0) return false;
  // Entries collect apart from `lines`, so a text that fails halfway adds nothing and the caller
  // can fall back to the file's content line.
  std::vector<std::string> found;
  std::string section;
  size_t start = 0;
  while (start < file.bytes.size()) {
    size_t end = file.bytes.find('\n', start);
    if (end == std::string::npos) end = file.bytes.size();
    std::string line = file.bytes.substr(start, end - start);
    // Steps past the newline. A last line without one ends at the end of the text, and text ending
    // in a newline stops the loop without producing an empty line.
    start = end + 1;
    // Dropping a trailing CR makes CRLF and LF line ends give the same line.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line[0] == ';') continue;
    // A section header takes the text between '[' and the first ']' and ignores the rest, so
    // "[Ports]x" opens section "Ports".
    if (line[0] == '[') {
      const size_t close = line.find(']');
      if (close == std::string::npos) return false;
      section = line.substr(1, close - 1);
      continue;
    }
    const size_t equals = line.find('=');
    // The key is everything before the first '=' and the value everything after, untrimmed: "a =
    // b=c" gives key "a " and value " b=c". An entry before any section, or under "[]", means the
    // file is not read as INI text.
    if (equals == std::string::npos || section.empty()) return false;
    found.push_back(IniLine(file.path, section, line.substr(0, equals), line.substr(equals + 1)));
  }
  lines->insert(lines->end(), found.begin(), found.end());
  return true;
}

// Produces each fact of a description as one line, starting with a word for its kind so lines from
// different parts never collide. Lines come in description order; the caller sorts them.
std::vector<std::string> Lines(const MachineDescription& d) {
  std::vector<std::string> lines;
  for (const PrinterDescription& p : d.printers) {
    // A connection to a shared printer is named \\server\name and a local one by its name alone,
    // the same full name Reader uses to keep printers apart.
    const std::string place = "printer " + QuotedOnOneLine(p.server.empty() ? p.name : "\\\\" + p.server + "\\" + p.name);
    lines.push_back(place + " driver = " + QuotedOnOneLine(p.driver));
    lines.push_back(place + " port = " + QuotedOnOneLine(p.port));
    if (p.isDefault) lines.push_back(place + " is the default printer");
    // Comment and location give lines only when non-empty, and a data entry without a value gives
    // no line.
    if (!p.comment.empty()) lines.push_back(place + " comment = " + QuotedOnOneLine(p.comment));
    if (!p.location.empty()) lines.push_back(place + " location = " + QuotedOnOneLine(p.location));
    for (const NamedValue& v : p.data) {
      if (v.value) lines.push_back(place + " data " + QuotedOnOneLine(FoldAscii(v.name)) + " = " + Shown(*v.value));
    }
  }
  for (const DriverDescription& x : d.drivers) {
    // Environments pass through CanonicalEnvironment, so two spellings of one environment give the
    // same line.
    lines.push_back("driver " + QuotedOnOneLine(CanonicalEnvironment(x.environment)) + " " + QuotedOnOneLine(x.name));
  }
  for (const SpoolerModule& m : d.monitors) {
    lines.push_back("monitor " + QuotedOnOneLine(CanonicalEnvironment(m.environment)) + " " + QuotedOnOneLine(m.name));
  }
  for (const SpoolerModule& m : d.printProcessors) {
    lines.push_back("print processor " + QuotedOnOneLine(CanonicalEnvironment(m.environment)) + " " + QuotedOnOneLine(m.name));
  }
  for (const ServiceDescription& s : d.services) {
    // A service described as absent gives no line, so saying null and leaving a service out
    // compare equal.
    if (!s.present) continue;
    lines.push_back("service " + QuotedOnOneLine(FoldAscii(s.name)) + " " + s.state +
                    (s.markedForDelete ? ", marked for delete" : ""));
  }
  for (const RegistryKeyDescription& k : d.registry) {
    if (!k.present) continue;
    const std::string place = "key " + QuotedOnOneLine(FoldAscii(k.path));
    // The key itself gets a line, so an existing key without values differs from a missing key.
    lines.push_back(place);
    for (const NamedValue& v : k.values) {
      if (v.value) lines.push_back(place + " value " + QuotedOnOneLine(FoldAscii(v.name)) + " = " + Shown(*v.value));
    }
  }
  for (const FileDescription& f : d.files) {
    if (!f.present) continue;
    // A folder is never read as INI text. A file that IniLines accepts is shown only by its entry
    // lines, not by its bytes or attributes.
    if (!f.folder && IniLines(f, &lines)) continue;
    const std::string place = (f.folder ? "folder " : "file ") + QuotedOnOneLine(FoldAscii(f.path));
    lines.push_back(f.folder ? place : place + " = " + ShownContent(f.bytes));
    // Attributes give a line only when the description sets them.
    if (f.attributes) lines.push_back(place + " attributes = " + std::to_string(*f.attributes));
  }
  for (const IniFileDescription& i : d.ini) {
    for (const IniSection& s : i.sections) {
      for (const IniEntry& e : s.entries) {
        lines.push_back(IniLine(i.path, s.name, e.key, e.value));
      }
    }
  }
  // Only a device's instance id and hardware ids give lines.
  for (const DeviceDescription& x : d.devices) {
    const std::string place = "device " + QuotedOnOneLine(FoldAscii(x.instanceId));
    lines.push_back(place);
    for (const std::string& id : x.hardwareIds) lines.push_back(place + " hardware id " + QuotedOnOneLine(FoldAscii(id)));
  }
  return lines;
}

}  // namespace

// Backslashes and quotes pass through unchanged. Only CR, LF, tab and NUL become two-character
// escapes, so a line break inside a value shows as backslash-n and the whole value stays on one
// line.
std::string QuotedOnOneLine(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\r') {
      out += "\\r";
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\0') {
      out += "\\0";
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace {

// The paths a scope names, folded, and whether each names a folder; a path
// is in scope when it or a folder above it is named (a file's own path, or
// any named path above a folder), found by looking up each of its prefixes
// that ends at a backslash, so a scope of many paths costs no more than one.
class PathScope {
 public:
  // Maps each named path, folded, to whether any item naming it is a folder; a path named once as
  // a file and once as a folder counts as a folder.
  template <typename Item, typename PathOf, typename IsFolder>
  PathScope(const std::vector<Item>& items, PathOf pathOf, IsFolder isFolder) {
    for (const Item& item : items) {
      bool& folder = named_[FoldAscii(pathOf(item))];
      folder = folder || isFolder(item);
    }
  }

  // Named itself, or below a named folder (below anything named when the
  // path itself is a folder).
  bool Covers(const std::string& path, bool pathIsFolder) const {
    // Looks up, at each backslash in the folded path, the prefix before it and the prefix
    // including it. With folder C:\A named, C:\A\B.TXT tries C:, C:\, C:\A and C:\A\, finds C:\A
    // marked as a folder, and is covered. Had C:\A been named only as a file, only a folder path
    // below it would be covered.
    const std::string folded = FoldAscii(path);
    if (named_.count(folded)) return true;
    for (size_t cut = folded.find('\\'); cut != std::string::npos; cut = folded.find('\\', cut + 1)) {
      // "top" and "top\" both stand above "top\rest".
      for (size_t length : {cut, cut + 1}) {
        const auto it = named_.find(folded.substr(0, length));
        if (it != named_.end() && (pathIsFolder || it->second)) return true;
      }
    }
    return false;
  }

 private:
  // Folded path mapped to whether it names a folder.
  std::map<std::string, bool> named_;
};

// Joins two folded names with a NUL, which Reader refuses inside texts. ("ab", "c") and ("a",
// "bc") therefore give different keys.
std::string Folded(const std::string& a, const std::string& b = {}) { return FoldAscii(a) + '\0' + FoldAscii(b); }

}  // namespace

// Builds one set of folded identities per kind from `scope`, then copies from `d` each item whose
// identity is in its set, keeping only the compared fields. Registry keys and files are matched
// through PathScope, and INI entries through the three entry sets below.
MachineDescription WithinScope(const MachineDescription& d, const MachineDescription& scope) {
  MachineDescription out;
  std::set<std::string> printers, drivers, monitors, processors, services, devices;
  for (const PrinterDescription& s : scope.printers) printers.insert(Folded(s.name, s.server));
  for (const DriverDescription& s : scope.drivers) drivers.insert(Folded(CanonicalEnvironment(s.environment), s.name));
  for (const SpoolerModule& s : scope.monitors) monitors.insert(Folded(CanonicalEnvironment(s.environment), s.name));
  for (const SpoolerModule& s : scope.printProcessors) processors.insert(Folded(CanonicalEnvironment(s.environment), s.name));
  for (const ServiceDescription& s : scope.services) services.insert(Folded(s.name));
  for (const DeviceDescription& s : scope.devices) devices.insert(Folded(s.instanceId));

  for (const PrinterDescription& p : d.printers) {
    // Printers match by name and server together, so a local printer and a connection with the
    // same name are different printers.
    if (!printers.count(Folded(p.name, p.server))) continue;
    // Only the listed fields are copied; the rest of a PrinterDescription, such as jobs and status
    // figures, stays at its default on the kept side.
    PrinterDescription kept;
    kept.name = p.name;
    kept.server = p.server;
    kept.driver = p.driver;
    kept.port = p.port;
    kept.comment = p.comment;
    kept.location = p.location;
    kept.isDefault = p.isDefault;
    kept.data = p.data;
    out.printers.push_back(kept);
  }
  for (const DriverDescription& x : d.drivers) {
    if (!drivers.count(Folded(CanonicalEnvironment(x.environment), x.name))) continue;
    DriverDescription kept;
    // Stored in canonical form, so the driver's line matches whichever spelling either side used.
    kept.environment = CanonicalEnvironment(x.environment);
    kept.name = x.name;
    out.drivers.push_back(kept);
  }
  auto modules = [](const std::vector<SpoolerModule>& from, const std::set<std::string>& named,
                    std::vector<SpoolerModule>* to) {
    for (const SpoolerModule& m : from) {
      if (!named.count(Folded(CanonicalEnvironment(m.environment), m.name))) continue;
      // The library is left empty, so monitors and print processors compare by environment and
      // name only.
      to->push_back(SpoolerModule{CanonicalEnvironment(m.environment), m.name, ""});
    }
  };
  modules(d.monitors, monitors, &out.monitors);
  modules(d.printProcessors, processors, &out.printProcessors);
  for (const ServiceDescription& s : d.services) {
    if (s.present && services.count(Folded(s.name))) {
      ServiceDescription kept = s;
      // With stopDelay zeroed and absent services skipped, only the state and the
      // marked-for-delete flag reach the comparison.
      kept.stopDelay = 0;
      out.services.push_back(kept);
    }
  }
  // A key is in scope at or below a named key: every named key stands as a
  // folder does for files.
  const PathScope keys(scope.registry, [](const RegistryKeyDescription& k) { return k.path; },
                       [](const RegistryKeyDescription&) { return true; });
  for (const RegistryKeyDescription& k : d.registry) {
    // Every scope key is marked as a folder, so passing false here still covers keys at or below
    // any named key and nothing else.
    if (k.present && keys.Covers(k.path, false)) out.registry.push_back(k);
  }
  const PathScope files(scope.files, [](const FileDescription& f) { return f.path; },
                        [](const FileDescription& f) { return f.folder; });
  // Paths the scope names as files; an INI description at one of these exact paths keeps all its
  // entries.
  std::set<std::string> wholeFiles;
  for (const FileDescription& f : scope.files) wholeFiles.insert(FoldAscii(f.path));
  for (const FileDescription& f : d.files) {
    if (!f.present || !files.Covers(f.path, f.folder)) continue;
    FileDescription kept = f;
    // Which other program holds a file open is cleared, so that it never reaches the comparison.
    kept.heldOpenSharing.reset();
    out.files.push_back(kept);
  }
  // INI entries named by the scope: by the file's name alone where either
  // side gives a bare name (it lives in the Windows folder), else by path.
  std::set<std::string> entriesByName, entriesByPath, entriesOfBareFiles;
  for (const IniFileDescription& s : scope.ini) {
    // A scope INI path without a backslash is a bare name; its entries may match a file of that
    // name anywhere.
    const bool bare = s.path.find('\\') == std::string::npos;
    for (const IniSection& section : s.sections) {
      for (const IniEntry& e : section.entries) {
        const std::string entry = Folded(section.name, e.key);
        entriesByName.insert(IniFileName(s.path) + '\0' + entry);
        if (bare) entriesOfBareFiles.insert(IniFileName(s.path) + '\0' + entry);
        if (!bare) entriesByPath.insert(FoldAscii(s.path) + '\0' + entry);
      }
    }
  }
  for (const IniFileDescription& i : d.ini) {
    IniFileDescription kept;
    kept.path = i.path;
    const bool bare = i.path.find('\\') == std::string::npos;
    // An INI file whose path the scope names among its files keeps every entry.
    const bool wholeFile = wholeFiles.count(FoldAscii(i.path)) > 0;
    for (const IniSection& section : i.sections) {
      IniSection keptSection;
      keptSection.name = section.name;
      for (const IniEntry& e : section.entries) {
        const std::string entry = Folded(section.name, e.key);
        const std::string byName = IniFileName(i.path) + '\0' + entry;
        // A bare description file matches any scope entry with the same file name, section and
        // key. A file given by path matches a bare scope entry of its name, or a scope entry at
        // the same path. For example, scope "win.ini" matches C:\Windows\win.ini, while scope
        // C:\Other\win.ini does not.
        const bool named = wholeFile || (bare ? entriesByName.count(byName) > 0
                                              : entriesOfBareFiles.count(byName) > 0 ||
                                                    entriesByPath.count(FoldAscii(i.path) + '\0' + entry) > 0);
        if (named) keptSection.entries.push_back(e);
      }
      // Sections with no kept entries are dropped, as are files below, so they give no lines.
      if (!keptSection.entries.empty()) kept.sections.push_back(keptSection);
    }
    if (!kept.sections.empty()) out.ini.push_back(kept);
  }
  for (const DeviceDescription& x : d.devices) {
    // Devices match by folded instance id and are kept whole.
    if (devices.count(Folded(x.instanceId))) out.devices.push_back(x);
  }
  return out;
}

// Sorting both lists lets set_difference act as a multiset difference: a line twice in expected
// and once in actual gives one "- " line. All missing lines come first, then all extra lines, each
// group in sorted order.
std::string DescriptionDifferences(const MachineDescription& expected, const MachineDescription& actual) {
  std::vector<std::string> e = Lines(expected), a = Lines(actual);
  std::sort(e.begin(), e.end());
  std::sort(a.begin(), a.end());
  std::vector<std::string> missing, extra;
  std::set_difference(e.begin(), e.end(), a.begin(), a.end(), std::back_inserter(missing));
  std::set_difference(a.begin(), a.end(), e.begin(), e.end(), std::back_inserter(extra));
  std::string out;
  for (const std::string& line : missing) out += "- " + line + "\n";
  for (const std::string& line : extra) out += "+ " + line + "\n";
  return out;
}

}  // namespace prunex::machine
