#include "tools/machine_description/machine_description.h"

namespace prunex::machine {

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

const VersionKind* FindVersionKind(const std::string& name) {
  for (const VersionKind& k : VersionKinds()) {
    if (SameNameAscii(name, k.name)) return &k;
  }
  return nullptr;
}

VersionRecord ResolveVersion(const SystemDescription& system) {
  const VersionKind* kind = FindVersionKind(system.version);
  if (!kind) kind = FindVersionKind("7");
  VersionRecord r;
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

std::string CanonicalEnvironment(const std::string& name) {
  for (const std::string& e : Environments()) {
    if (SameNameAscii(e, name)) return e;
  }
  return {};
}

namespace {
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

std::string FoldAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

bool SameNameAscii(const std::string& a, const std::string& b) { return FoldAscii(a) == FoldAscii(b); }

}  // namespace prunex::machine
