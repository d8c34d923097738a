#include "script/profile_database.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/text.h"
#include "text/path_parts.h"
#include "script/script_text.h"

namespace prunex {

namespace {

std::string_view FirstWord(std::string_view text) { return text.substr(0, text.find(' ')); }

bool NameLess(const CUninstallProfile& a, const CUninstallProfile& b) {
  return LessNoCase(a.name.view(), b.name.view());
}

// Finds printers' profiles without a linear walk per printer: the profiles
// by name (the first in list order among equal names) and the manufacturer
// profiles by first word (the last in list order among equal words).
class ProfileIndex {
 public:
  explicit ProfileIndex(const std::list<CUninstallProfile>& profiles) {
    for (const CUninstallProfile& p : profiles) {
      byName_.push_back(&p);
      if (p.isManufacturer) byWord_.emplace_back(FirstWord(p.name.view()), &p);
    }
    std::stable_sort(byName_.begin(), byName_.end(),
                     [](const CUninstallProfile* a, const CUninstallProfile* b) { return NameLess(*a, *b); });
    std::stable_sort(byWord_.begin(), byWord_.end(),
                     [](const Word& a, const Word& b) { return LessNoCase(a.first, b.first); });
  }

  const CUninstallProfile* ForDriver(std::string_view driverName) const {
    auto it = std::lower_bound(byName_.begin(), byName_.end(), driverName,
                               [](const CUninstallProfile* p, std::string_view n) { return LessNoCase(p->name.view(), n); });
    if (it != byName_.end() && EqualsNoCase((*it)->name.view(), driverName)) return *it;
    std::string_view word = FirstWord(driverName);
    auto end = std::upper_bound(byWord_.begin(), byWord_.end(), word,
                                [](std::string_view w, const Word& e) { return LessNoCase(w, e.first); });
    if (end != byWord_.begin() && EqualsNoCase(std::prev(end)->first, word)) return std::prev(end)->second;
    return nullptr;
  }

 private:
  using Word = std::pair<std::string_view, const CUninstallProfile*>;
  std::vector<const CUninstallProfile*> byName_;
  std::vector<Word> byWord_;
};

}  // namespace

CProfileDatabase::CProfileDatabase(PlatformFamily family, uint32_t majorVersion) {
  SetPlatform(family, majorVersion);
}

void CProfileDatabase::SetPlatform(PlatformFamily family, uint32_t majorVersion) {
  platformFamily_ = family;
  platformMajorVersion_ = majorVersion;
  isWin9x = family == PF_WIN9X ? 1 : 0;
}

int32_t CProfileDatabase::CountListedPrinters() const {
  int32_t count = 0;
  for (const InstalledPrinterInfo& p : printers) {
    if (!p.isForeign && !p.isRemoved && p.isListed) ++count;
  }
  return count;
}

const CUninstallProfile* CProfileDatabase::FindByName(const char* name) const {
  std::string_view wanted = name ? name : "";
  for (const CUninstallProfile& p : profiles) {
    if (EqualsNoCase(p.name.view(), wanted)) return &p;
  }
  return nullptr;
}

const CUninstallProfile* CProfileDatabase::FindManufacturer(const char* driverName) const {
  std::string_view word = FirstWord(driverName ? driverName : "");
  const CUninstallProfile* found = nullptr;
  for (const CUninstallProfile& p : profiles) {
    if (p.isManufacturer && EqualsNoCase(FirstWord(p.name.view()), word)) found = &p;
  }
  return found;
}

bool CProfileDatabase::FindProfileByName(CUninstallProfile& out, const char* name) const {
  out.Clear();
  const CUninstallProfile* p = FindByName(name);
  if (p == nullptr) return false;
  out = *p;
  return true;
}

bool CProfileDatabase::FindManufacturerProfile(CUninstallProfile& out, const char* driverName) const {
  out.Clear();
  const CUninstallProfile* p = FindManufacturer(driverName);
  if (p == nullptr) return false;
  out = *p;
  return true;
}

bool CProfileDatabase::BuildCompletePlan(CUninstallProfile& plan) {
  SortAll();
  plan.Clear();
  std::vector<const CUninstallProfile*> merged;
  for (const CUninstallProfile& p : profiles) {
    if (!p.isIgnore) merged.push_back(&p);
  }
  MergeProfiles(plan, merged);
  return !merged.empty();
}

void CProfileDatabase::PrepareCompletePlan(bool aliasToolOnly) {
  BuildCompletePlan(completePlan);
  const CUninstallProfile* aliasTool = FindByName(kAliasToolProfile);
  if (aliasTool == nullptr) return;
  if (aliasToolOnly) {
    completePlan = *aliasTool;
  } else {
    SubtractProfile(completePlan, *aliasTool);
  }
}

void CProfileDatabase::AddFullCleanupEntries(CUninstallProfile& plan) {
  if (const CUninstallProfile* aliasTool = FindByName(kAliasToolProfile)) MergeProfile(plan, *aliasTool);
  for (const CUninstallProfile& p : profiles) {
    PathParts parts = SplitPathParts(p.scriptPath.view());
    if (EqualsNoCase(parts.ext, ".unv")) {
      FixedText fileName(parts.name);
      fileName.Append(parts.ext);
      plan.files.Append(fileName);
    }
    if (p.isCatchAll) MergeProfile(plan, p);
  }
  AddRegistryEntry(plan, platform::kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\OEM7K", "", true);
  AddRegistryEntry(plan, platform::kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\QSR32_7K", "", true);
  AddRegistryEntry(plan, platform::kHkeyLocalMachine, "SOFTWARE\\VANTORIS\\Filters", "", true);
  AddRegistryEntry(plan, platform::kHkeyLocalMachine, "SOFTWARE\\VANTORIS", "", false);
}

bool CProfileDatabase::BuildRemovalPlan() {
  keepSet.Clear();
  removalPlan.Clear();
  keptPrinterCount = 0;
  removedPrinterCount = 0;

  // A printer whose alias names a printer being removed goes with it. One
  // pass in list order: a printer removed here hands the removal on to its
  // own aliases only when it comes later in the list.
  std::vector<std::pair<std::string_view, InstalledPrinterInfo*>> byAlias;
  for (InstalledPrinterInfo& p : printers) {
    if (!p.aliasName.empty()) byAlias.emplace_back(p.aliasName.view(), &p);
  }
  auto aliasLess = [](const auto& a, const auto& b) { return LessNoCase(a.first, b.first); };
  std::sort(byAlias.begin(), byAlias.end(), aliasLess);
  for (const InstalledPrinterInfo& p : printers) {
    if (p.keepInstalled || p.isForeign || p.isRemoved) continue;
    std::pair<std::string_view, InstalledPrinterInfo*> key{p.printerName.view(), nullptr};
    auto [first, last] = std::equal_range(byAlias.begin(), byAlias.end(), key, aliasLess);
    for (auto it = first; it != last; ++it) it->second->keepInstalled = 0;
  }

  ProfileIndex index(profiles);
  std::vector<const CUninstallProfile*> kept;
  for (const InstalledPrinterInfo& p : printers) {
    if (p.isForeign || p.isRemoved) continue;
    const CUninstallProfile* profile = index.ForDriver(p.driverName.view());
    if (p.keepInstalled) {
      ++keptPrinterCount;
      if (profile) kept.push_back(profile);
    } else {
      ++removedPrinterCount;
    }
  }
  // A printer without a record stays whatever was selected; when it is the
  // family's, what its driver's profile names stays with it, and the full
  // cleanup is not for this run.
  for (const PrinterLeftOut& p : printersLeftOut) {
    if (!p.isFamily) continue;
    ++keptPrinterCount;
    if (const CUninstallProfile* profile = index.ForDriver(p.driverName)) kept.push_back(profile);
  }
  for (const CUninstallProfile& p : profiles) {
    if (p.isIgnore || p.isCatchAll) kept.push_back(&p);
  }
  MergeProfiles(keepSet, kept);

  // The full cleanup belongs to this computation only. Added to the complete
  // plan itself it would outlive it: a preview made while every printer was
  // selected would leave the scripts, the maker's keys and the aliasing
  // utility in every later plan, even once the user keeps a printer again.
  if (keptPrinterCount == 0) {
    removalPlan = completePlan;
    AddFullCleanupEntries(removalPlan);
    SubtractProfile(removalPlan, keepSet);
  } else {
    removalPlan = SubtractedProfile(completePlan, keepSet);
  }

  const char* tool = platformFamily_ == PF_WIN32S ? kAliasToolProgramWin32s : kAliasToolProgram;
  aliasToolStays = removalPlan.files.Contains(tool) ? 0 : 1;
  SortAll();
  return true;
}

void CProfileDatabase::SortProfiles() {
  profiles.sort(NameLess);
  profiles.unique([](const CUninstallProfile& a, const CUninstallProfile& b) {
    return EqualsNoCase(a.name.view(), b.name.view());
  });
}

void CProfileDatabase::SortAll() {
  profiles.sort(NameLess);
  SortLists(keepSet);
  SortLists(removalPlan);
  profiles.unique([](const CUninstallProfile& a, const CUninstallProfile& b) {
    return EqualsNoCase(a.name.view(), b.name.view());
  });
  RemoveDuplicates(keepSet);
  RemoveDuplicates(removalPlan);
}

}  // namespace prunex
