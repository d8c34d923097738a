/*
 * Runs the "lint" command, which reports what the program would silently drop or change in
 * uninstall scripts. LintCommand parses the arguments, resolves the paths and calls LintScripts.
 * LintScripts reads each script whole through the file system and parses it with CScriptFile,
 * whose skip observer sends passed-over lines to a per-script ScriptLinter. The linter then checks
 * sections, starter profiles, category sections, unused sections, settings and scanner keys.
 * Findings stay buffered in the linter until Flush sorts them by line. A map of profile names
 * spans every script, so a later script's duplicate is reported against the first declaration.
 */
#include "tools/prunexctl/lint_command.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <string_view>

#include "text/path_parts.h"
#include "text/text.h"
#include "foundation/windows_components.h"
#include "script/profile_database.h"
#include "script/script_file.h"
#include "script/script_parser.h"
#include "script/script_text.h"
#include "tools/prunexctl/terminal_text.h"

namespace prunex::tools {

// Printed to `out` for --help and to `err` after every usage error.
const char kLintUsage[] =
    "usage: prunexctl lint SCRIPT...\n"
    "  reports, one line each as FILE:LINE: RULE: message, what the program drops\n"
    "  or changes without a word when it reads the scripts\n";

namespace {

// The field limit named in the too-long messages; it follows FixedText so that the messages match
// what the reader keeps.
constexpr size_t kMaxField = FixedText::kMaxLength;
constexpr char kPartOfWindowsRule[] = "part-of-windows";

// Inner quotes are not escaped; control bytes are escaped only at output, by EscapeControls.
std::string Quoted(std::string_view text) {
  std::string out = "\"";
  out += text;
  out += '"';
  return out;
}

// Singular and plural wording: LinesAre(1) gives "1 line is", while LinesAre(0) and LinesAre(3)
// give "0 lines are" and "3 lines are".
std::string Lines(size_t count) { return count == 1 ? "1 line" : std::to_string(count) + " lines"; }
std::string LinesAre(size_t count) { return Lines(count) + (count == 1 ? " is" : " are"); }

// The text a section's key gives when it is gathered whole or as a key name.
std::string GatheredText(const ScriptKey& k, bool wholeLines) {
  // Key "a" with value "b" gives "a=b" for whole lines and "a" for key names; an empty value adds
  // no "=", so a key "a" with no value gives "a" either way.
  std::string text = k.key.str();
  if (wholeLines && !k.value.empty()) {
    text += '=';
    text += k.value.view();
  }
  return text;
}

// Splits a buffer of NUL-terminated strings, stopping at the first empty one. The views point into
// the buffer, so the buffer must outlive the returned vector.
std::vector<std::string_view> Walk(const char* buffer) {
  std::vector<std::string_view> lines;
  for (const char* line = buffer; line != nullptr && *line != '\0'; line = NextString(line)) lines.emplace_back(line);
  return lines;
}

// Holds one script's findings in found_ and hands them to the shared out_ only on Flush, so the
// caller's vector must outlive the linter.
class ScriptLinter {
 public:
  // `file` is the path as the user gave it, and each finding carries it.
  ScriptLinter(std::string file, std::vector<LintFinding>& out) : file_(std::move(file)), out_(out) {}

  // Only queues the finding, so the order of Add calls does not matter until Flush sorts them.
  void Add(uint32_t line, const char* rule, std::string message) {
    found_.push_back(LintFinding{file_, line, rule, std::move(message)});
  }

  // Drops the queued findings, so skipped-line reports from a parse that later failed are not
  // shown.
  void Clear() { found_.clear(); }

  // The findings of this script, in line order.
  void Flush() {
    // A stable sort keeps findings on the same line in the order they were added.
    std::stable_sort(found_.begin(), found_.end(),
                     [](const LintFinding& a, const LintFinding& b) { return a.line < b.line; });
    out_.insert(out_.end(), found_.begin(), found_.end());
    found_.clear();
  }

  // Called through the reader's skip observer during parsing, with one rule for each reason a line
  // is passed over.
  void SkippedLine(uint32_t line, prunex::SkippedLine why, std::string_view text) {
    switch (why) {
      case prunex::SkippedLine::kIndented:
        // Blank lines and indented comments are meant to be passed over.
        text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
        if (text.empty() || text.front() == ';') return;
        Add(line, "indented", "the line begins with a space and is not read; entries start at the beginning of the line");
        return;
      case prunex::SkippedLine::kBeforeFirstSection:
        Add(line, "outside-section", "the line stands before the first [section] header and is not read");
        return;
      case prunex::SkippedLine::kUnclosedHeader:
        Add(line, "unclosed-header", "a header without \"]\" is not read, and its lines go to the section before it");
        return;
      case prunex::SkippedLine::kAtNul:
        Add(line, "nul-byte", "a NUL byte ends the script: this line and everything after it are not read");
        return;
    }
  }

  // A cut name is reported alone. A duplicate shows up when FindSection returns a different
  // section for the same name, which the message names as the first.
  void Sections(const CScriptFile& reader) {
    for (const ScriptSection& s : reader.sections()) {
      if (s.nameCut) {
        Add(s.line, "too-long",
            std::string("the section name is longer than ") + std::to_string(kMaxField) +
                " characters: no lookup finds this section, and its " + LinesAre(s.keys.size()) + " not read");
        continue;
      }
      const ScriptSection* first = reader.FindSection(s.name.c_str());
      if (first != nullptr && first != &s) {
        Add(s.line, "duplicate-section",
            std::string("[") + s.name.str() + "] is already defined at line " + std::to_string(first->line) +
                "; only the first counts, and its " + LinesAre(s.keys.size()) + " not read here");
      }
    }
  }

  // A gathered section: the keys it holds (in the order gathering takes
  // them), how many were gathered, and the buffer size. Reports what was
  // left out and why: an empty text ends the gathering, a text that does not
  // fit ends it too.
  void Gathered(const std::vector<const ScriptKey*>& keys, const std::vector<std::string_view>& taken,
                bool wholeLines, int32_t bufferSize, const std::string& sectionName, const char* overflowRule,
                const char* what) {
    // When every key was taken, nothing was left out.
    if (taken.size() >= keys.size()) return;
    int64_t used = 0;
    // Each gathered text uses its length plus one NUL: "ab" and "c" give 3 + 2 = 5.
    for (std::string_view t : taken) used += static_cast<int64_t>(t.size()) + 1;
    // Gathering takes keys in order, so the first key not taken is where it stopped.
    const ScriptKey& stop = *keys[taken.size()];
    const std::string stopText = GatheredText(stop, wholeLines);
    // An empty text with room still left means the empty entry ended the list, not a full buffer:
    // with 5 used of 64, the check 6 < 64 holds and the finding is empty-key.
    if (stopText.empty() && used + 1 < bufferSize) {
      // The number of keys after the stop key, none of which are read.
      const size_t after = keys.size() - taken.size() - 1;
      Add(stop.line, "empty-key",
          std::string(wholeLines ? "an empty line" : "a line with nothing before \"=\"") + " ends [" + sectionName +
              "] here: the " + LinesAre(after) + " after it not read");
      return;
    }
    // The sum grows with each key left out, so each overflow finding states the total needed up to
    // its own line: with 10 bytes and 8 used, a key "abc" needs 8 + 4 = 12.
    int64_t total = used;
    for (size_t i = taken.size(); i < keys.size(); ++i) {
      total += static_cast<int64_t>(GatheredText(*keys[i], wholeLines).size()) + 1;
      Add(keys[i]->line, overflowRule,
          std::string(what) + " is not read: the lines of [" + sectionName + "] are read into " +
              std::to_string(bufferSize) + " bytes, and with this one they would need " + std::to_string(total) +
              " bytes and a closing NUL");
    }
  }

  // The profile lines the starter section gives, with their line numbers.
  struct ProfileLine {
    std::string text;
    uint32_t line;
  };
  // Returns no lines when the starter section is absent or has no keys.
  std::vector<ProfileLine> Starter(const CScriptFile& reader, const StarterSection& starter) {
    std::vector<ProfileLine> lines;
    const ScriptSection* s = reader.FindSection(starter.name);
    if (s == nullptr || s->keys.empty()) return lines;
    // The zeroed buffer ends Walk at once even when gathering writes nothing.
    char buffer[kStarterBufferSize] = {};
    GatherStarterSection(reader, starter, buffer);
    const std::vector<std::string_view> taken = Walk(buffer);
    std::vector<const ScriptKey*> keys;
    for (const ScriptKey& k : s->keys) keys.push_back(&k);
    Gathered(keys, taken, starter.wholeLines, kStarterBufferSize, starter.name, "starter-overflow", "the profile line");
    for (size_t i = 0; i < taken.size(); ++i) {
      const ScriptKey& k = *keys[i];
      // When the section is gathered by key name, the value after "=" is lost, and the finding
      // says so.
      if (!starter.wholeLines && !k.value.empty()) {
        Add(k.line, "value-ignored",
            std::string("[") + starter.name + "] reads the text before \"=\": the profile line is " +
                Quoted(taken[i]) + ", and \"=" + k.value.str() + "\" is not read");
      }
      // The text is copied because `taken` points into `buffer`, which ends with this function.
      lines.push_back(ProfileLine{std::string(taken[i]), k.line});
    }
    return lines;
  }

  // A category subsection: what the gathering drops and the entries the
  // steps pass over (`firstRead`, once per section), and the entries that
  // name a part of Windows (`removable`: once per section that a profile
  // whose entries can reach the removal reads).
  void Category(const CScriptFile& reader, const std::string& name, const char* keyword, bool firstRead,
                bool removable) {
    // Keys that are not whole entries are left out of `keys`, so that keys[i] lines up with
    // taken[i] as gathering took them.
    const ScriptSection* s = reader.FindSection(name.c_str());
    if (s == nullptr || s->keys.empty()) return;
    char buffer[kCategoryBufferSize] = {};
    GatherCategorySection(reader, name.c_str(), buffer);
    const std::vector<std::string_view> taken = Walk(buffer);
    std::vector<const ScriptKey*> keys;
    for (const ScriptKey& k : s->keys) {
      if (IsWholeEntry(k)) {
        keys.push_back(&k);
      } else if (firstRead) {
        Add(k.line, "too-long",
            std::string("the entry is longer than ") + std::to_string(kMaxField) + " characters and is not read");
      }
    }
    // Gathering losses are reported only on the first read, so a section shared by several
    // profiles is reported once.
    if (firstRead) Gathered(keys, taken, true, kCategoryBufferSize, name, "category-overflow", "the entry");
    for (size_t i = 0; i < taken.size(); ++i) {
      if (firstRead) Entry(keys[i]->line, keyword, taken[i]);
      // The check for parts of Windows has its own once-per-section gate, set by the caller
      // through windowsChecked.
      if (removable) WindowsEntry(keys[i]->line, keyword, taken[i]);
    }
  }

  void Entry(uint32_t line, std::string_view keyword, std::string_view text) {
    // Reports only when the removal step would pass over the entry.
    if (std::optional<std::string> why = SkippedEntryReason(keyword, text)) {
      Add(line, "skipped-entry", std::string(keyword) + " entry " + Quoted(text) + ": " + *why);
    }
  }

  void WindowsEntry(uint32_t line, std::string_view keyword, std::string_view text) {
    if (std::optional<std::string> why = PartOfWindowsReason(keyword, text)) {
      Add(line, kPartOfWindowsRule, std::string(keyword) + " entry " + Quoted(text) + ": " + *why);
    }
  }

  // A driver profile named after a driver Windows ships: the removal never
  // deletes that driver.
  void WindowsDriver(uint32_t line, std::string_view driver) {
    // A driver profile's name is checked as a "drivers" entry.
    if (std::optional<std::string> why = PartOfWindowsReason("drivers", driver)) {
      Add(line, kPartOfWindowsRule, std::string("driver profile ") + Quoted(driver) + ": " + *why);
    }
  }

  // The first key of a name, as the integer lookups find it.
  static const ScriptKey* FirstKey(const ScriptSection& s, std::string_view name) {
    // Compares without regard to case and returns the earliest match in file order.
    for (const ScriptKey& k : s.keys) {
      if (EqualsNoCase(k.key.view(), name)) return &k;
    }
    return nullptr;
  }

  // An integer setting whose text is not a whole number is read as its
  // leading digits; a later key of the same name is never read.
  void Number(const ScriptSection& s, const char* name) {
    // No key means nothing to check, and no duplicate report either.
    const ScriptKey* k = FirstKey(s, name);
    if (k == nullptr) return;
    // Every later key of the same name is reported, not only the second one.
    for (const ScriptKey& other : s.keys) {
      if (&other != k && EqualsNoCase(other.key.view(), name)) {
        Add(other.line, "duplicate-key",
            std::string(name) + " is already set at line " + std::to_string(k->line) + "; only the first counts");
      }
    }
    if (k->value.empty()) return;
    // A value is fine when it prints back the same: "12abc" is read as 12, which differs from the
    // text, so it goes on to the plain check below.
    const int32_t read = ParseLeadingInt(k->value.c_str());
    if (k->value.view() != std::to_string(read)) {
      // "+5" and "007" are read as written.
      std::string_view digits = k->value.view();
      if (digits.front() == '+' || digits.front() == '-') digits.remove_prefix(1);
      // "007" has only digits and stoll gives 7, equal to `read`, so it passes. The limit of ten
      // digits keeps stoll in range, and an empty digit run stops before stoll is called.
      const bool plain = !digits.empty() && digits.size() <= 10 &&
                         digits.find_first_not_of("0123456789") == std::string_view::npos &&
                         std::stoll(k->value.str()) == read;
      if (!plain) {
        Add(k->line, "not-a-number",
            std::string(name) + "=" + k->value.str() + " is read as " + std::to_string(read));
      }
    }
  }

  // A settings line longer than a field is read cut to 259 characters.
  void CutSettings(const ScriptSection& s) {
    for (const ScriptKey& k : s.keys) {
      if (k.cut) {
        Add(k.line, "too-long",
            std::string("the key or its value is longer than ") + std::to_string(kMaxField) +
                " characters; only the first " + std::to_string(kMaxField) + " are read");
      }
    }
  }

  void Settings(const CScriptFile& reader, const CProfileDatabase& db) {
    const ScriptSection* s = reader.FindSection(kSettingsSection);
    if (s == nullptr || s->keys.empty()) return;
    // Cut keys are reported before the number checks.
    CutSettings(*s);
    Number(*s, "NOPICK");
    Number(*s, "RemoveOEMInf");
    const ScriptKey* remove = FirstKey(*s, "RemoveOEMInf");
    // A missing key reads as the default 0, so the match keys count as unused unless RemoveOEMInf
    // is 1 or more.
    if (reader.GetInt(kSettingsSection, "RemoveOEMInf", 0) < 1) {
      for (const char* name : {"OEMInfMatchLineNumber", "OEMInfMatchLineString"}) {
        if (const ScriptKey* k = FirstKey(*s, name)) {
          Add(k->line, "setting-unused",
              std::string(name) + " is not read: RemoveOEMInf is not 1 or more");
        }
      }
      return;
    }
    Number(*s, "OEMInfMatchLineNumber");
    // The match checks apply only when the loaded database turns OEM INF removal on.
    if (!db.removeOemInf) return;
    const ScriptKey* number = FirstKey(*s, "OEMInfMatchLineNumber");
    const ScriptKey* text = FirstKey(*s, "OEMInfMatchLineString");
    if (db.oemInfMatchLineNumber <= 0) {
      // When the key is missing, the finding goes on the RemoveOEMInf line.
      Add(number ? number->line : remove->line, "oem-line-number",
          std::string("OEMInfMatchLineNumber is ") + std::string(number ? "0 or less" : "missing") +
              ": no OEM INF file matches, none is removed");
    }
    if (db.oemInfMatchLineString.empty()) {
      Add(text ? text->line : remove->line, "oem-match-empty",
          std::string("OEMInfMatchLineString is ") + std::string(text ? "empty" : "missing") +
              " while RemoveOEMInf is set: it matches nothing, no OEM INF file is removed");
    }
  }

  void Scanner(const CScriptFile& reader, const CProfileDatabase& old, const CProfileDatabase& current) {
    const ScriptSection* s = reader.FindSection(kScannerSection);
    if (s == nullptr || s->keys.empty()) return;
    CutSettings(*s);
    Number(*s, "UninstallScanner");
    // With the scanner flag at 0 or below, the product keys do not matter.
    if (reader.GetInt(kScannerSection, "UninstallScanner", 0) <= 0) return;
    const ScriptKey* flag = FirstKey(*s, "UninstallScanner");
    struct Platform {
      const CProfileDatabase& db;
      const char* key;
      const char* versions;
    } platforms[] = {{old, "ProductGUID_XP", "5 and earlier"}, {current, "ProductGUID_VISTA", "6 and later"}};
    for (const Platform& p : platforms) {
      // A database with the scanner set has nothing to report.
      if (p.db.uninstallScanner) continue;
      const ScriptKey* k = FirstKey(*s, p.key);
      Add(k ? k->line : flag->line, "scanner-key-empty",
          std::string(p.key) + " is " + (k ? "empty" : "missing") +
              ": the scanner driver is not removed on Windows " + p.versions);
    }
  }

 private:
  std::string file_;
  std::vector<LintFinding>& out_;
  std::vector<LintFinding> found_;
};

}  // namespace

// Each rule is the condition on which the category's removal step goes on to
// the next entry without acting.
std::optional<std::string> SkippedEntryReason(std::string_view keyword, std::string_view text) {
  // SplitAt cuts this copy in place at each separator, so the fields below are views into `entry`.
  FixedText entry(text);
  auto skipped = [](const std::string& why) { return std::optional<std::string>(why); };
  if (keyword == "RegistryKeys") {
    char* base = entry.data();
    char* subKey = SplitAt(base, ',');
    char* valueName = SplitAt(subKey, ',');
    // SplitAt on a missing separator gives null, and the split after it is given that null, so one
    // check finds a missing second or third field.
    if (valueName == nullptr) return skipped("it needs base key, sub-key and value name; the entry is passed over");
    TrimChar(base, '"');
    TrimChar(subKey, '"');
    bool known = false;
    // The base key is compared without regard to case.
    for (const char* root : {"HKLM", "HKCR", "HKCU", "HKU"}) known = known || EqualsNoCase(base, root);
    if (!known) return skipped(std::string("the base key ") + Quoted(base) + " is not HKLM, HKCR, HKCU or HKU; the entry is passed over");
    // A sub-key of only backslashes, such as "\\", counts as empty.
    if (std::string_view(subKey).find_first_not_of('\\') == std::string_view::npos) {
      return skipped("the sub-key is empty; the entry is passed over");
    }
  } else if (keyword == "DeleteIni") {
    char* file = entry.data();
    char* section = SplitAt(file, ',');
    char* key = SplitAt(section, ',');
    if (IsEmptyText(file) || IsEmptyText(section) || IsEmptyText(key)) {
      return skipped("it needs an INI file, a section and an entry; the entry is passed over");
    }
    const PathParts parts = SplitPathParts(file);
    // A path such as "dir\" has neither name nor extension.
    if (parts.name.empty() && parts.ext.empty()) return skipped("it names no INI file; the entry is passed over");
  } else if (keyword == "DeleteLoadRun") {
    char* display = entry.data();
    char* fileWord = SplitAt(display, ',');
    if (IsEmptyText(display) || IsEmptyText(fileWord)) {
      return skipped("it needs a value name and a file name; the entry is passed over");
    }
  } else if (keyword == "Hooks") {
    char* library = entry.data();
    char* exportName = SplitAt(library, ',');
    if (exportName == nullptr || IsEmptyText(library) || IsEmptyText(exportName)) {
      return skipped("it needs a library and an export; the entry is passed over");
    }
    const PathParts parts = SplitPathParts(library);
    std::string leaf(parts.name);
    leaf += parts.ext;
    // A leaf of only dots, such as "." or "..", is not a file name.
    bool fileName = !leaf.empty() && leaf.find_first_not_of('.') != std::string::npos;
    for (unsigned char c : leaf) {
      // Control bytes and these reserved characters also disqualify it, so a quoted library fails
      // too.
      if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) {
        fileName = false;
      }
    }
    if (!fileName) return skipped("the library is not a plain file name (quotes are not removed here); the hook is not called");
  } else if (keyword == "Shortcuts") {
    char* group = entry.data();
    // Only the program group before the first comma is checked.
    SplitAt(group, ',');
    if (IsEmptyText(group)) return skipped("the program group is empty; the entry is passed over");
  } else if (keyword == "Files") {
    SplitAt(entry.data(), '=');
    if (entry.empty()) return skipped("there is no file name before \"=\"; the entry is passed over");
    const PathParts parts = SplitPathParts(entry.view());
    std::string leaf(parts.name);
    leaf += parts.ext;
    if (leaf.empty() || leaf == "." || leaf == "..") {
      return skipped("it names a folder, not a file: it is not looked for in the system folders");
    }
  }
  return std::nullopt;
}

std::optional<std::string> PartOfWindowsReason(std::string_view keyword, std::string_view entry) {
  const char* what = nullptr;
  // Only these four keywords are checked; any other keyword gives no reason.
  if (keyword == "Services" && IsWindowsService(entry)) {
    what = "the service is part of Windows; the removal never stops or deletes it";
  } else if (keyword == "Monitors" && IsWindowsPortMonitor(entry)) {
    what = "the port monitor is part of Windows; the removal never deletes it or its key";
  } else if (keyword == "PrintProcessors" && IsWindowsPrintProcessor(entry)) {
    what = "the print processor is part of Windows; the removal never deletes it or moves its printers";
  } else if (keyword == "drivers" && IsWindowsPrinterDriver(entry)) {
    what = "the printer driver is part of Windows; the removal never deletes it";
  }
  if (what == nullptr) return std::nullopt;
  return std::string(what);
}

namespace {

// Where a profile was first declared, across all scripts.
struct Declared {
  std::string file;
  uint32_t line;
};

}  // namespace

std::vector<LintFinding> LintScripts(const std::vector<ScriptPath>& scripts, platform::IFileSystem& files,
                                     platform::IProfile& profileReader, std::string* unreadable) {
  // The program's loading order: ascending full path without regard to case.
  std::vector<ScriptPath> ordered = scripts;
  std::stable_sort(ordered.begin(), ordered.end(),
                   [](const ScriptPath& a, const ScriptPath& b) { return LessNoCase(a.full, b.full); });
  // std::unique removes only adjacent equals, which the case-insensitive sort brings together, so
  // a path given twice or in another case is read once, under its first given name.
  ordered.erase(std::unique(ordered.begin(), ordered.end(),
                            [](const ScriptPath& a, const ScriptPath& b) { return EqualsNoCase(a.full, b.full); }),
                ordered.end());

  std::vector<LintFinding> findings;
  // The map spans all scripts, so a profile declared again in a later script is dropped there.
  std::map<std::string, Declared> profiles;  // by folded name: where it was first declared
  for (const ScriptPath& script : ordered) {
    std::string bytes;
    // Any unreadable script ends the whole run with no findings, including those of scripts
    // already linted.
    if (files.ReadWholeFile(script.full, 0, &bytes) != platform::kErrSuccess) {
      if (unreadable) *unreadable = script.given;
      return {};
    }
    ScriptLinter lint(script.given, findings);
    CScriptFile reader(files);
    // The observer captures `lint` by reference; both live only within this loop iteration.
    reader.SetSkipObserver([&lint](uint32_t line, SkippedLine why, std::string_view text) {
      lint.SkippedLine(line, why, text);
    });
    if (!reader.LoadBytes(script.full.c_str(), bytes)) {
      lint.Clear();  // lines passed over before the parse gave up
      // The reason is chosen in order: an empty file reports "it is empty", a file over the size
      // limit reports the size, and any other failure reports the line count.
      const char* why = bytes.empty()                              ? "it is empty"
                        : bytes.size() > CScriptFile::kMaxFileSize ? "it is larger than 16 MiB"
                                                                   : "it has more than 200000 lines";
      lint.Add(1, "not-read", std::string("the program does not read this script: ") + why);
      lint.Flush();
      continue;
    }
    lint.Sections(reader);

    int32_t starterLines = 0;
    // Counts the keys of every starter section; a total of zero means no profile is declared.
    for (const StarterSection& starter : kStarterSections) starterLines += reader.GetKeyCount(starter.name);
    if (starterLines == 0) {
      std::string names;
      for (const StarterSection& starter : kStarterSections) {
        names += names.empty() ? "" : ", ";
        names += starter.name;
      }
      lint.Add(1, "no-profiles", std::string("no line in ") + names + ": the program reads nothing of this script");
      lint.Flush();
      continue;
    }

    // The profiles, in the order they arrive, and their category sections.
    std::set<std::string> categoriesRead;
    // Kept apart from categoriesRead because a section first read for a non-removing profile must
    // still be checked when a removing profile reads it.
    std::set<std::string> windowsChecked;  // sections read for a profile that removes
    for (const StarterSection& starter : kStarterSections) {
      for (const ScriptLinter::ProfileLine& p : lint.Starter(reader, starter)) {
        CUninstallProfile profile;
        ParseProfileLine(profile, reader, p.text.c_str());
        // FoldedKey makes names that differ only in case collide, and try_emplace keeps the first
        // declaration.
        auto [at, first] = profiles.try_emplace(FoldedKey(profile.name.view()), Declared{script.given, p.line});
        if (!first) {
          lint.Add(p.line, "duplicate-profile",
                   std::string("profile ") + Quoted(profile.name.view()) + " is already declared at " + at->second.file + ":" +
                       std::to_string(at->second.line) + "; this one is dropped");
          continue;  // nothing of its categories is used
        }
        // Catch-all and ignore profiles only keep what they name: their
        // entries never reach the removal.
        const std::string_view kind = starter.name;
        const bool driverProfile = kind == "UnPrinterDrivers";
        // Only profiles from these two starter sections reach the removal.
        const bool removable = driverProfile || kind == "UnPrinterMfgs";
        if (driverProfile) lint.WindowsDriver(p.line, profile.name.view());
        std::vector<std::string> tooLong;
        for (const char* keyword : kCategoryKeywords) {
          std::string name;
          // When the section name would be too long, the keyword is collected and reported once
          // per profile.
          if (!CategorySectionName(name, profile.sectionBase.c_str(), keyword)) {
            tooLong.push_back(keyword);
            continue;
          }
          // insert().second is true only the first time this script reads the section.
          const bool firstRead = categoriesRead.insert(FoldedKey(name)).second;
          const bool windows = removable && windowsChecked.insert(FoldedKey(name)).second;
          if (firstRead || windows) lint.Category(reader, name, keyword, firstRead, windows);
        }
        if (!tooLong.empty()) {
          std::string list;
          for (const std::string& k : tooLong) list += (list.empty() ? "" : ", ") + k;
          lint.Add(p.line, "too-long",
                   std::string("the section base is so long that its sections for ") + list + " would have names over " +
                       std::to_string(kMaxField) + " characters; they are never read");
        }
      }
    }

    // Sections nothing reads: a typing error in a section base or keyword,
    // or the categories of a profile that was dropped.
    std::set<std::string> read = categoriesRead;
    // Starter, settings, scanner and "Strings" sections count as read even though no profile names
    // them.
    for (const StarterSection& starter : kStarterSections) read.insert(FoldedKey(starter.name));
    for (const char* name : {kSettingsSection, kScannerSection, "Strings"}) read.insert(FoldedKey(name));
    for (const ScriptSection& s : reader.sections()) {
      // Cut names and later duplicates are skipped here because Sections already reported them.
      if (s.nameCut || reader.FindSection(s.name.c_str()) != &s || read.count(FoldedKey(s.name.view()))) continue;
      lint.Add(s.line, "unused-section", std::string("no profile reads [") + s.name.str() + "]: nothing in it is acted on");
    }

    // The settings as the program takes them, on both sides of the scanner
    // key's version boundary.
    CProfileDatabase old(PF_WINNT, 5);
    CProfileDatabase current(PF_WINNT, 6);
    // Loads the script again through the program's own loader, so the settings are those the
    // program would take.
    LoadUninstallScript(old, script.full.c_str(), files, profileReader);
    LoadUninstallScript(current, script.full.c_str(), files, profileReader);
    lint.Settings(reader, current);
    lint.Scanner(reader, old, current);
    lint.Flush();
  }
  return findings;
}

// args[0] is skipped. Options count only before "--", and a lone "-" is taken as a script. Returns
// 0 for no findings, 1 for findings and 2 for usage or read errors.
int LintCommand(const std::vector<std::string>& args, platform::IFileSystem& files,
                platform::IProfile& profileReader, std::ostream& out, std::ostream& err) {
  std::vector<std::string> scripts;
  bool optionsDone = false;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (!optionsDone && a == "--") {
      optionsDone = true;
    } else if (!optionsDone && (a == "--help" || a == "-h")) {
      out << kLintUsage;
      return 0;
    } else if (!optionsDone && a.size() > 1 && a[0] == '-') {
      err << "prunexctl: unknown option " << a << "\n" << kLintUsage;
      return 2;
    } else if (a.empty()) {
      err << "prunexctl: a SCRIPT cannot be an empty path\n" << kLintUsage;
      return 2;
    } else {
      scripts.push_back(a);
    }
  }
  if (scripts.empty()) {
    err << "prunexctl: no SCRIPT given\n" << kLintUsage;
    return 2;
  }
  std::vector<ScriptPath> resolved;
  // A resolution error is printed as returned, and no script is linted.
  if (std::optional<std::string> error = ResolveScriptPaths(files, scripts, &resolved)) {
    err << "prunexctl: " << *error << "\n";
    return 2;
  }
  std::string unreadable;
  const std::vector<LintFinding> findings = LintScripts(resolved, files, profileReader, &unreadable);
  if (!unreadable.empty()) {
    err << "prunexctl: cannot read " << EscapeControls(unreadable) << "\n";
    return 2;
  }
  // One finding a line, whatever bytes the file name or the script's text
  // bring: none of them acts on the terminal or starts a line of its own.
  for (const LintFinding& f : findings) {
    out << EscapeControls(f.file) << ":" << f.line << ": " << f.rule << ": " << EscapeControls(f.message) << "\n";
  }
  // Any finding makes the exit status 1, even when it is only informational.
  return findings.empty() ? 0 : 1;
}

}  // namespace prunex::tools
