#include "cleanup/ini_entries.h"

#include <string>
#include <string_view>

#include "text/path_parts.h"
#include "text/text.h"
#include "foundation/left_items.h"
#include "foundation/path_record.h"

namespace prunex {

using namespace platform;

namespace {

// Other programs may keep reading the file while it is edited; nobody may
// write it meanwhile.
constexpr uint32_t kShare = kFileShareRead;

// The file as the scans see it: empty when it cannot be opened for reading
// and writing, or holds nothing, or begins with a NUL byte.
std::string ReadIniText(Machine& machine, const char* file) {
  std::string bytes;
  if (machine.files.ReadFileForUpdate(file, kShare, &bytes) != kErrSuccess) return {};
  if (bytes.empty() || bytes[0] == '\0') return {};
  return bytes;
}

bool MatchesAt(std::string_view text, size_t at, std::string_view what) {
  return at <= text.size() && text.size() - at >= what.size() && EqualsNoCase(text.substr(at, what.size()), what);
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The first byte after the blanks that begin the line starting at `at`.
size_t SkipBlanks(std::string_view text, size_t at) {
  while (at < text.size() && IsBlank(text[at])) ++at;
  return at;
}

// The position after the line feed that ends the line holding `at`, or the
// end of the text.
size_t NextLine(std::string_view text, size_t at) {
  const size_t feed = text.find('\n', at);
  return feed == std::string_view::npos ? text.size() : feed + 1;
}

// Whether the line that begins at `at` (after its blanks) is the key's own:
// the key, blanks, then "=". A longer name that begins with the key ("Ports"
// for "Port", "docx" for "doc") is another program's entry, and a line
// without "=" is no entry the profile functions would find.
bool IsKeysLine(std::string_view text, size_t at, std::string_view key) {
  // A name holding "=" would end at it: no line is such a key's own.
  if (key.empty() || key.find('=') != std::string_view::npos || !MatchesAt(text, at, key)) return false;
  const size_t after = SkipBlanks(text, at + key.size());
  return after < text.size() && text[after] == '=';
}

// Whether the line that begins at `at` is another entry whose name begins
// with the key: "Ports=" for "Port".
bool IsLongerNamesLine(std::string_view text, size_t at, std::string_view key) {
  if (key.empty() || !MatchesAt(text, at, key) || IsKeysLine(text, at, key)) return false;
  const size_t lineEnd = text.find('\n', at);
  const size_t equals = text.find('=', at);
  return equals != std::string_view::npos && (lineEnd == std::string_view::npos || equals < lineEnd);
}

// The key's line in the section of the first header that stands at the start
// of a line: [first byte of the key, byte after its line feed). False when
// the header or such a line is missing; then `longerName`, when given, says
// whether the section holds an entry whose name begins with the key.
bool FindKeyLine(std::string_view text, std::string_view header, std::string_view key, size_t* begin, size_t* end,
                 bool* longerName = nullptr) {
  // Blanks around a name are no part of it, to the profile functions either.
  while (!key.empty() && IsBlank(key.front())) key.remove_prefix(1);
  while (!key.empty() && IsBlank(key.back())) key.remove_suffix(1);
  size_t line = 0;
  bool inSection = false;
  while (line < text.size()) {
    const size_t first = SkipBlanks(text, line);
    const size_t next = NextLine(text, line);
    if (first < text.size() && text[first] == '[') {
      // A later header ends the section that matched; the first one wins.
      if (inSection) return false;
      inSection = MatchesAt(text, first, header);
    } else if (inSection && IsKeysLine(text, first, key)) {
      *begin = first;
      *end = next;
      return true;
    } else if (inSection && longerName != nullptr && IsLongerNamesLine(text, first, key)) {
      *longerName = true;
    }
    line = next;
  }
  return false;
}

// Whether the section holds, instead of the key's own line, an entry whose
// name begins with the key: another program's, which stays.
bool HoldsOnlyLongerNames(Machine& machine, const char* file, const char* section, const char* key) {
  const std::string content = ReadIniText(machine, file);
  size_t begin = 0;
  size_t end = 0;
  bool longerName = false;
  return !FindKeyLine(content, std::string("[") + section + "]", key, &begin, &end, &longerName) && longerName;
}

// True for a file field without a folder, or whose folder is the Windows
// folder itself (`windowsFolder` ends in a backslash), in any letter case
// and with either slash.
bool IsWindowsFolderPart(const PathParts& parts, const std::string& windowsFolder) {
  if (parts.drive.empty() && parts.dir.empty()) return true;
  std::string named = std::string(parts.drive) + std::string(parts.dir);
  for (char& c : named) {
    if (c == '/') c = '\\';
  }
  return EqualsNoCase(named, windowsFolder);
}

}  // namespace

size_t FindIniEntry(Machine& machine, const char* file, const char* section, const char* key) {
  if (IsEmptyText(file) || IsEmptyText(section) || IsEmptyText(key)) return 0;
  const std::string header = std::string("[") + section + "]";
  const std::string content = ReadIniText(machine, file);
  size_t begin = 0;
  size_t end = 0;
  // The header comes first, so a line found is never at position 0.
  if (!FindKeyLine(content, header, key, &begin, &end)) return 0;
  return begin;
}

bool CutIniEntry(Machine& machine, const char* file, const char* section, const char* key) {
  if (IsEmptyText(file) || IsEmptyText(section) || IsEmptyText(key)) return false;
  const std::string header = std::string("[") + section + "]";
  const std::string content = ReadIniText(machine, file);
  size_t begin = 0;
  size_t end = 0;
  if (!FindKeyLine(content, header, key, &begin, &end)) return false;
  const std::string rewritten = content.substr(0, begin) + content.substr(end);
  return machine.files.RewriteFile(file, kShare, rewritten) == kErrSuccess;
}

void RemoveIniEntries(CleanupContext& context) {
  Machine& machine = context.machine;
  for (const FixedText& listed : context.database.removalPlan.deleteIni) {
    FixedText entry = listed;
    char* file = entry.data();
    char* section = SplitAt(file, ',');
    char* key = SplitAt(section, ',');
    SplitAt(key, ',');
    if (IsEmptyText(file) || IsEmptyText(section) || IsEmptyText(key)) continue;

    CFileSpec record;
    record.SetFolder(machine, FC_WINDOWS);
    const std::string folder = record.GetFolderPath();
    // Without the Windows folder the name alone would be looked for in the
    // current folder: some other file of that name.
    if (record.directory.empty()) continue;
    const PathParts parts = SplitPathParts(file);
    if (parts.name.empty() && parts.ext.empty()) continue;
    // Only the Windows folder is searched, so an entry that names another
    // folder names another file than the one a name of the Windows folder
    // would be: it is not known to be the family's there, and stays.
    if (!IsWindowsFolderPart(parts, folder)) {
      context.database.leftByRule.Leave("deleteIni", listed.view(), leave_reason::kPassedOverByRule);
      continue;
    }
    record.name.Assign(parts.name);
    record.extension.Assign(parts.ext);
    const std::string path = record.GetFullPath();
    // A path cut at 259 characters would name another file.
    if (path != folder + std::string(parts.name) + std::string(parts.ext)) continue;

    if (FindIniEntry(machine, path.c_str(), section, key) != 0) {
      CutIniEntry(machine, path.c_str(), section, key);
    } else if (HoldsOnlyLongerNames(machine, path.c_str(), section, key)) {
      context.database.leftByRule.Leave("deleteIni", listed.view(), leave_reason::kNotTheFamilys);
    }
  }
}

}  // namespace prunex
