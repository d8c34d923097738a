#include "script/uninstall_profile.h"

#include <algorithm>
#include <string>

#include "common/text.h"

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

}  // namespace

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

void MergeProfiles(CUninstallProfile& plan, std::span<const CUninstallProfile* const> profiles) {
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
    // entries keep their order, so appending everything and one stable sort
    // leaves the same first entry of every run as merging one by one.
    size_t total = target.size();
    for (const CUninstallProfile* p : profiles) total += (p->*f.list).size();
    target.Reserve(total);
    for (const CUninstallProfile* p : profiles) {
      for (const FixedText& entry : p->*f.list) target.Append(entry);
    }
    target.Sort();
    target.RemoveDuplicates();
  }
}

void SubtractProfile(CUninstallProfile& plan, const CUninstallProfile& other) {
  for (const ProfileListField& f : kProfileLists) {
    EntryList& target = plan.*f.list;
    const EntryList& remove = other.*f.list;
    if (target.empty() || remove.empty()) continue;
    if (!IsSorted(remove)) {
      target.Subtract(remove);
      continue;
    }
    // The other list is sorted already (the keep set always is): search it
    // in place instead of sorting a copy of it.
    EntryList kept;
    kept.Reserve(target.size());
    for (const FixedText& entry : target) {
      if (!std::binary_search(remove.begin(), remove.end(), entry, EntryLess)) kept.Append(entry);
    }
    target = std::move(kept);
  }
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
