/*
 * Holds the fixed tables a machine description refers to: Windows release version records, printer
 * environment names and shell folder ids, each found by a name compared without ASCII case.
 * ResolveVersion combines a release's record with a description's overrides. EncodeValue and
 * DecodeValue convert a DataValue to registry type and bytes and back. DecodeValue checks its
 * result by re-encoding it, so any value it returns encodes back to the bytes it was given.
 */
#include "tools/machine_description/machine_description.h"

#include <algorithm>

#include "tools/machine_description/json_tree.h"

namespace prunex::machine {

// Built once and never changed, so the pointers FindVersionKind returns stay valid. Each entry is
// name, platform id, major, minor, build.
const std::vector<VersionKind>& VersionKinds() {
  // Build numbers of each release's final build; the 9x line reports the
  // build number alone in the low word, and so does this record.
  static const std::vector<VersionKind> kinds = {
      {"win32s", 0, 3, 10, 0},   {"95", 1, 4, 0, 950},     {"98", 1, 4, 10, 1998},   {"me", 1, 4, 90, 3000},
      {"nt351", 2, 3, 51, 1057}, {"nt4", 2, 4, 0, 1381},   {"2000", 2, 5, 0, 2195},  {"xp", 2, 5, 1, 2600},
      {"2003", 2, 5, 2, 3790},   {"vista", 2, 6, 0, 6002}, {"7", 2, 6, 1, 7601},     {"8", 2, 6, 2, 9200},
      {"8.1", 2, 6, 3, 9600},    {"10", 2, 10, 0, 19045},
  };
  return kinds;
}

// Returns the first match in table order regardless of ASCII case, so "XP" finds "xp"; nullptr
// when none matches.
const VersionKind* FindVersionKind(const std::string& name) {
  for (const VersionKind& k : VersionKinds()) {
    if (SameNameAscii(name, k.name)) return &k;
  }
  return nullptr;
}

VersionRecord ResolveVersion(const SystemDescription& system) {
  const VersionKind* kind = FindVersionKind(system.version);
  // "7" is in the table, so kind is non-null from here on.
  if (!kind) kind = FindVersionKind("7");
  VersionRecord r;
  // A given field replaces only its own part: "xp" with build 2700 yields platform 2, version 5.1,
  // build 2700.
  r.platformId = system.platformId.value_or(kind->platformId);
  r.major = system.major.value_or(kind->major);
  r.minor = system.minor.value_or(kind->minor);
  r.build = system.build.value_or(kind->build);
  r.servicePack = system.servicePack.value_or("");
  return r;
}

const std::vector<std::string>& Environments() {
  static const std::vector<std::string> names = {"Windows x64", "Windows NT x86", "Windows 4.0"};
  return names;
}

// Returns the table's spelling: "windows nt x86" yields "Windows NT x86".
std::string CanonicalEnvironment(const std::string& name) {
  for (const std::string& e : Environments()) {
    if (SameNameAscii(e, name)) return e;
  }
  return {};
}

namespace {
// Ids and names are each unique, so the two lookups are inverses on these pairs. Missing ids such
// as 1, 3 and 4 give "" or nullopt.
const std::pair<int, const char*> kShellFolders[] = {
    {0, "desktop"},          {2, "programs"},
    {5, "personal"},         {6, "favorites"},
    {7, "startup"},          {8, "recent"},
    {9, "sendto"},           {11, "startmenu"},
    {13, "mymusic"},         {16, "desktopdirectory"},
    {19, "nethood"},         {20, "fonts"},
    {21, "templates"},       {22, "common_startmenu"},
    {23, "common_programs"}, {24, "common_startup"},
    {25, "common_desktopdirectory"}, {26, "appdata"},
    {27, "printhood"},       {28, "local_appdata"},
    {29, "altstartup"},      {30, "common_altstartup"},
    {31, "common_favorites"}, {32, "internet_cache"},
    {33, "cookies"},         {34, "history"},
    {35, "common_appdata"},  {36, "windows"},
    {37, "system"},          {38, "program_files"},
    {43, "program_files_common"}, {45, "common_templates"},
    {46, "common_documents"},
};
}  // namespace

std::string ShellFolderName(int csidl) {
  for (const auto& [id, name] : kShellFolders) {
    if (id == csidl) return name;
  }
  return {};
}

std::optional<int> ShellFolderId(const std::string& name) {
  for (const auto& [id, n] : kShellFolders) {
    if (SameNameAscii(name, n)) return id;
  }
  return std::nullopt;
}

// Only A to Z are folded. Bytes from 0x80 up are left alone, so non-ASCII letters that differ in
// case stay different.
std::string FoldAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool SameNameAscii(const std::string& a, const std::string& b) { return FoldAscii(a) == FoldAscii(b); }

// Registry types: REG_SZ 1, REG_EXPAND_SZ 2, REG_DWORD 4, REG_MULTI_SZ 7.
void EncodeValue(const DataValue& value, uint32_t* type, std::string* bytes) {
  // The multi-string case appends, so the output must start empty.
  bytes->clear();
  switch (value.kind) {
    // A text gets one NUL terminator: "abc" is stored as 4 bytes.
    case DataValue::Kind::kText:
    case DataValue::Kind::kExpand:
      *type = value.kind == DataValue::Kind::kText ? 1 : 2;
      *bytes = value.text;
      *bytes += '\0';
      return;
    // Each string ends with a NUL and the list with one more: {"a","b"} is a\0b\0\0, and an empty
    // list is a single NUL.
    case DataValue::Kind::kMulti:
      *type = 7;
      for (const std::string& s : value.multi) {
        *bytes += s;
        *bytes += '\0';
      }
      *bytes += '\0';
      return;
    case DataValue::Kind::kDword: {
      *type = 4;
      char raw[4];
      // Little-endian: 0x12345678 is stored as 78 56 34 12.
      for (int i = 0; i < 4; ++i) raw[i] = static_cast<char>((value.dword >> (8 * i)) & 0xFF);
      bytes->assign(raw, 4);
      return;
    }
    case DataValue::Kind::kBinary:
      *type = value.type;
      *bytes = value.bytes;
      return;
  }
}

DataValue DecodeValue(uint32_t type, const std::string& bytes) {
  DataValue value;
  switch (type) {
    case 1:
    case 2:
      value.kind = type == 1 ? DataValue::Kind::kText : DataValue::Kind::kExpand;
      // Drops the last byte whatever it is. The check below refuses the value when that byte was
      // not a NUL or the bytes were empty.
      value.text = bytes.substr(0, bytes.empty() ? 0 : bytes.size() - 1);
      break;
    case 7:
      value.kind = DataValue::Kind::kMulti;
      for (size_t at = 0; at < bytes.size();) {
        const size_t end = bytes.find('\0', at);
        // Stops at the first empty string or an unterminated tail. A list that ended early
        // re-encodes shorter: a\0\0b\0\0 reads as {"a"} and falls back to bytes.
        if (end == std::string::npos || end == at) break;
        value.multi.push_back(bytes.substr(at, end - at));
        at = end + 1;
      }
      break;
    case 4:
      value.kind = DataValue::Kind::kDword;
      // Fewer than four bytes give a partial number; it re-encodes to four bytes and so falls back
      // to bytes.
      for (size_t i = 0; i < 4 && i < bytes.size(); ++i) {
        value.dword |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << (8 * i);
      }
      break;
    default:
      // A binary kind is never exact, so these types always take the fallback below.
      value.kind = DataValue::Kind::kBinary;
      break;
  }
  // What does not read back as the same bytes (a text without its NUL or
  // with one inside, text that is not UTF-8, a number of another size)
  // stays bytes.
  uint32_t againType = 0;
  std::string again;
  EncodeValue(value, &againType, &again);
  // A text holding a NUL round-trips but is still refused: a\0b\0 as type 1 decodes to "a\0b",
  // which encodes back to the same bytes.
  const auto readable = [](const std::string& s) { return IsUtf8(s) && s.find('\0') == std::string::npos; };
  const bool exact = value.kind != DataValue::Kind::kBinary && againType == type && again == bytes &&
                     readable(value.text) && std::all_of(value.multi.begin(), value.multi.end(), readable);
  if (!exact) {
    // A fresh value leaves no text, strings or number from the attempt to affect equality.
    value = DataValue{};
    value.kind = DataValue::Kind::kBinary;
    value.type = type;
    value.bytes = bytes;
  }
  return value;
}

}  // namespace prunex::machine
