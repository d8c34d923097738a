#include "script/uninstall_profile.h"

#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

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

// The entries of `from` that `remove` (sorted) does not name, in their order.
EntryList Difference(const EntryList& from, const EntryList& remove) {
  EntryList kept;
  kept.Reserve(from.size());
  if (IsSorted(from)) {
    auto r = remove.begin();
    for (const FixedText& entry : from) {
      const std::string_view text = entry.view();
      while (r != remove.end() && LessNoCase(r->view(), text)) ++r;
      if (r == remove.end() || !EqualsNoCase(r->view(), text)) kept.AppendView(text);
    }
    return kept;
  }
  for (const FixedText& entry : from) {
    if (!std::binary_search(remove.begin(), remove.end(), entry, EntryLess)) kept.AppendView(entry.view());
  }
  return kept;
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
    if (!IsSorted(remove)) {
      target.Subtract(remove);
      continue;
    }
    // The other list is sorted already (the keep set always is): search it
    // in place instead of sorting a copy of it, and when the plan is sorted
    // too (the plans always are) walk both lists side by side.
    target = Difference(target, remove);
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
    if (from.empty() || remove.empty()) {
      out.*f.list = from;
    } else if (!IsSorted(remove)) {
      out.*f.list = from;
      (out.*f.list).Subtract(remove);
    } else {
      out.*f.list = Difference(from, remove);
    }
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
