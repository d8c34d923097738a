// One uninstall profile: the entries of one manufacturer, driver, shared or
// protected component set, by category. The three plans of the database have
// the same shape.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>

#include "text/entry_list.h"
#include "text/fixed_text.h"
#include "platform/types.h"

namespace prunex {

class CUninstallProfile {
 public:
  void Clear();

  FixedText name;
  int32_t isManufacturer = 0;
  int32_t isCatchAll = 0;
  int32_t isIgnore = 0;
  int32_t number = 0;
  FixedText sectionBase;
  FixedText scriptPath;
  EntryList deleteIni;
  EntryList deleteLoadRun;
  EntryList unSelfRegister;
  EntryList printProcessors;
  EntryList monitors;
  EntryList services;
  EntryList hooks;
  EntryList files;
  EntryList drivers;
  EntryList shortcuts;
  EntryList oemPaths;
  EntryList registryKeys;
};

// The twelve lists by field name, in field order, for code that treats them
// alike (merging, subtracting, printing).
struct ProfileListField {
  const char* name;
  EntryList CUninstallProfile::*list;
};
extern const std::array<ProfileListField, 12> kProfileLists;

// Adds the profile's entries to the plan; every list of the plan ends sorted
// and free of duplicates, and where both hold an entry in different letter
// case the plan's stays. The plan's name, flags and texts do not change.
void MergeProfile(CUninstallProfile& plan, const CUninstallProfile& profile);
// The same result as MergeProfile for each profile in turn, computed with
// one sort per list instead of one per profile. The plans of the database
// are built this way from hundreds of profiles.
void MergeProfiles(CUninstallProfile& plan, std::span<const CUninstallProfile* const> profiles);
// The item an entry of a list names, as a key: two entries that name the
// same item have equal keys however they are spelled. Fields are cut at
// commas and lose the blanks and double quotes around them, letter case does
// not count, and empty fields at the end count as missing.
// - files: the file's name alone (the text before "=", without a folder),
//   as the file step looks for it;
// - registryKeys: the root ("HKLM" and "HKEY_LOCAL_MACHINE" alike), the key
//   path without empty parts, and the value name; the deltree field does not
//   count;
// - deleteIni: the INI file's name (without a folder), section and key;
// - every other list: all its fields.
std::string ItemKey(EntryList CUninstallProfile::*list, std::string_view entry);

// The items the entries of one list name, to ask whether another entry
// names one of them.
class ItemKeySet {
 public:
  ItemKeySet(EntryList CUninstallProfile::*list, const EntryList& entries);
  bool Names(std::string_view entry) const { return keys_.count(ItemKey(list_, entry)) != 0; }
  bool empty() const { return keys_.empty(); }

 private:
  EntryList CUninstallProfile::*list_;
  std::unordered_set<std::string> keys_;
};

// For each list: removes from the plan every entry that names an item the
// other profile's list names (see ItemKey); the rest keep their order.
void SubtractProfile(CUninstallProfile& plan, const CUninstallProfile& other);
// The plan with the other profile subtracted, built without copying the
// entries that go.
CUninstallProfile SubtractedProfile(const CUninstallProfile& plan, const CUninstallProfile& other);
void RemoveDuplicates(CUninstallProfile& profile);
void SortLists(CUninstallProfile& profile);

// A key path without empty parts, as entries are compared by it:
// "\\A\\B\\" is "A\\B". Letter case is kept.
std::string KeyPathKey(std::string_view path);

// Appends `BASE,"sub key","value name",deltree` to the profile's registry
// entries. Refuses (false, nothing added) a base key other than the four
// roots, an empty sub key, and an entry longer than a field holds: a cut
// entry would name another key.
bool AddRegistryEntry(CUninstallProfile& profile, platform::KeyHandle baseKey, const char* subKey,
                      const char* valueName, bool deltree);

}  // namespace prunex
