#include "script/uninstall_profile.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include "text/path_parts.h"
#include "text/text.h"

namespace prunex {

const std::array<ProfileListField, 12> kProfileLists = {{
    {"deleteIni", &CUninstallProfile::deleteIni},
    {"deleteLoadRun", &CUninstallProfile::deleteLoadRun},
    {"unSelfRegister", &CUninstallProfile::unSelfRegister},
    {"printProcessors", &CUninstallProfile::printProcessors},
    {"monitors", &CUninstallProfile::monitors},
    {"services", &CUninstallProfile::services},
    {"hooks", &CUninstallProfile::hooks},
    {"files", &CUninstallProfile::files},
    {"drivers", &CUninstallProfile::drivers},
    {"shortcuts", &CUninstallProfile::shortcuts},
    {"oemPaths", &CUninstallProfile::oemPaths},
    {"registryKeys", &CUninstallProfile::registryKeys},
}};

namespace {

bool EntryLess(const FixedText& a, const FixedText& b) { return LessNoCase(a.view(), b.view()); }

bool IsSorted(const EntryList& list) {
  return std::is_sorted(list.begin(), list.end(), EntryLess);
}

// The entries of `from` that name no item `remove` names, in their order.
EntryList Difference(EntryList CUninstallProfile::*list, const EntryList& from, const EntryList& remove) {
  const ItemKeySet removed(list, remove);
  EntryList kept;
  kept.Reserve(from.size());
  for (const FixedText& entry : from) {
    if (!removed.Names(entry.view())) kept.AppendView(entry.view());
  }
  return kept;
}

bool IsFieldEdge(char c) { return c == ' ' || c == '\t' || c == '"'; }

std::string_view TrimField(std::string_view field) {
  while (!field.empty() && IsFieldEdge(field.front())) field.remove_prefix(1);
  while (!field.empty() && IsFieldEdge(field.back())) field.remove_suffix(1);
  return field;
}

// The fields of an entry at its commas, each trimmed; `maxFields` cuts the
// last one at a further comma (0: no limit).
std::vector<std::string_view> Fields(std::string_view entry, size_t maxFields = 0) {
  std::vector<std::string_view> fields;
  for (;;) {
    const size_t comma = entry.find(',');
    fields.push_back(TrimField(entry.substr(0, comma)));
    if (comma == std::string_view::npos || (maxFields != 0 && fields.size() == maxFields)) break;
    entry.remove_prefix(comma + 1);
  }
  while (!fields.empty() && fields.back().empty()) fields.pop_back();
  return fields;
}

// A file's name without its folder; the whole text when it names no file.
std::string_view FileNameOf(std::string_view path) {
  const PathParts parts = SplitPathParts(path);
  if (parts.name.empty() && parts.ext.empty()) return path;
  // Name and extension stand side by side at the end of the path.
  return TrimField(path.substr(path.size() - parts.name.size() - parts.ext.size()));
}

std::string_view RootName(std::string_view base) {
  struct Root {
    const char* abbreviation;
    const char* name;
  };
  static constexpr Root kRoots[] = {{"hklm", "HKEY_LOCAL_MACHINE"},
                                    {"hkcr", "HKEY_CLASSES_ROOT"},
                                    {"hkcu", "HKEY_CURRENT_USER"},
                                    {"hku", "HKEY_USERS"}};
  for (const Root& root : kRoots) {
    if (EqualsNoCase(base, root.abbreviation) || EqualsNoCase(base, root.name)) return root.abbreviation;
  }
  return base;
}

// Fields joined by a byte no entry holds, so that no two field lists give
// the same key.
std::string Joined(const std::vector<std::string_view>& fields) {
  std::string out;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += '\x01';
    out += fields[i];
  }
  return out;
}

}  // namespace

// A key path without empty parts: "\\A\\B\\" is "A\\B".
std::string KeyPathKey(std::string_view path) {
  std::string out;
  while (!path.empty()) {
    const size_t slash = path.find('\\');
    const std::string_view part = path.substr(0, slash);
    if (!part.empty()) {
      if (!out.empty()) out += '\\';
      out += part;
    }
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return out;
}

std::string ItemKey(EntryList CUninstallProfile::*list, std::string_view entry) {
  std::string key;
  if (list == &CUninstallProfile::files) {
    key = FileNameOf(TrimField(entry.substr(0, entry.find('='))));
  } else if (list == &CUninstallProfile::registryKeys) {
    std::vector<std::string_view> fields = Fields(entry, 4);
    fields.resize(3);
    key = Joined({RootName(fields[0]), KeyPathKey(fields[1]), fields[2]});
  } else if (list == &CUninstallProfile::deleteIni) {
    std::vector<std::string_view> fields = Fields(entry, 3);
    if (!fields.empty()) fields[0] = FileNameOf(fields[0]);
    key = Joined(fields);
  } else {
    key = Joined(Fields(entry));
  }
  return FoldedKey(key);
}

ItemKeySet::ItemKeySet(EntryList CUninstallProfile::*list, const EntryList& entries) : list_(list) {
  keys_.reserve(entries.size());
  for (const FixedText& entry : entries) keys_.insert(ItemKey(list, entry.view()));
}

void CUninstallProfile::Clear() {
  name.Clear();
  sectionBase.Clear();
  scriptPath.Clear();
  isManufacturer = isCatchAll = isIgnore = 0;
  number = 0;
  for (const ProfileListField& f : kProfileLists) (this->*f.list).Clear();
}

void MergeProfile(CUninstallProfile& plan, const CUninstallProfile& profile) {
  CUninstallProfile copy = profile;
  for (const ProfileListField& f : kProfileLists) {
    EntryList& target = plan.*f.list;
    target.Merge(copy.*f.list);
    if (!IsSorted(target)) target.Sort();  // a stable sort leaves sorted input as it is
  }
  RemoveDuplicates(plan);
}

void MergeProfiles(CUninstallProfile& plan, std::span<const CUninstallProfile* const> given) {
  // A profile merged a second time adds nothing: each of its entries is
  // already there, first in its run. The keep set names one profile per kept
  // printer, so on a print server most of the list repeats.
  std::vector<const CUninstallProfile*> profiles;
  profiles.reserve(given.size());
  std::unordered_set<const CUninstallProfile*> seen;
  for (const CUninstallProfile* p : given) {
    if (seen.insert(p).second) profiles.push_back(p);
  }
  for (const ProfileListField& f : kProfileLists) {
    EntryList& target = plan.*f.list;
    if (!IsSorted(target)) {
      // Merging into an unsorted list interleaves equal entries differently;
      // only the step-by-step merge gives its exact result.
      for (const CUninstallProfile* p : profiles) {
        EntryList copy = p->*f.list;
        target.Merge(copy);
        target.Sort();
        target.RemoveDuplicates();
      }
      continue;
    }
    // A sorted target keeps its own entry at equal texts, and each profile's
    // entries keep their order, so one stable sort of everything, keeping
    // the first of every run, leaves the same entries as merging one by one.
    // The texts are sorted as views and only the survivors copied.
    std::vector<std::string_view> all;
    size_t total = target.size();
    for (const CUninstallProfile* p : profiles) total += (p->*f.list).size();
    all.reserve(total);
    for (const FixedText& entry : target) all.push_back(entry.view());
    for (const CUninstallProfile* p : profiles) {
      for (const FixedText& entry : p->*f.list) all.push_back(entry.view());
    }
    StableSortNoCase(all);
    all.erase(std::unique(all.begin(), all.end(), [](std::string_view a, std::string_view b) { return EqualsNoCase(a, b); }),
              all.end());
    EntryList merged;
    merged.Reserve(all.size());
    for (std::string_view text : all) merged.AppendView(text);
    target = std::move(merged);
  }
}

void SubtractProfile(CUninstallProfile& plan, const CUninstallProfile& other) {
  for (const ProfileListField& f : kProfileLists) {
    EntryList& target = plan.*f.list;
    const EntryList& remove = other.*f.list;
    if (target.empty() || remove.empty()) continue;
    target = Difference(f.list, target, remove);
  }
}

CUninstallProfile SubtractedProfile(const CUninstallProfile& plan, const CUninstallProfile& other) {
  CUninstallProfile out;
  out.name = plan.name;
  out.isManufacturer = plan.isManufacturer;
  out.isCatchAll = plan.isCatchAll;
  out.isIgnore = plan.isIgnore;
  out.number = plan.number;
  out.sectionBase = plan.sectionBase;
  out.scriptPath = plan.scriptPath;
  for (const ProfileListField& f : kProfileLists) {
    const EntryList& from = plan.*f.list;
    const EntryList& remove = other.*f.list;
    out.*f.list = from.empty() || remove.empty() ? from : Difference(f.list, from, remove);
  }
  return out;
}

void RemoveDuplicates(CUninstallProfile& profile) {
  for (const ProfileListField& f : kProfileLists) (profile.*f.list).RemoveDuplicates();
}

void SortLists(CUninstallProfile& profile) {
  for (const ProfileListField& f : kProfileLists) {
    EntryList& list = profile.*f.list;
    if (!IsSorted(list)) list.Sort();
  }
}

bool AddRegistryEntry(CUninstallProfile& profile, platform::KeyHandle baseKey, const char* subKey,
                      const char* valueName, bool deltree) {
  const char* base = nullptr;
  if (baseKey == platform::kHkeyLocalMachine) {
    base = "HKLM";
  } else if (baseKey == platform::kHkeyClassesRoot) {
    base = "HKCR";
  } else if (baseKey == platform::kHkeyCurrentUser) {
    base = "HKCU";
  } else if (baseKey == platform::kHkeyUsers) {
    base = "HKU";
  }
  if (base == nullptr || IsEmptyText(subKey)) return false;
  std::string entry = base;
  entry += ",\"";
  entry += subKey;
  entry += "\",\"";
  entry += valueName ? valueName : "";
  entry += "\",";
  entry += deltree ? '1' : '0';
  if (entry.size() > FixedText::kMaxLength) return false;
  profile.registryKeys.Append(FixedText(entry));
  return true;
}

}  // namespace prunex
