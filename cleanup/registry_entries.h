// The registry keys and values of the plan, deepest first, after the maker's
// program-groups key.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "cleanup/cleanup_context.h"
#include "text/entry_list.h"
#include "platform/machine.h"

namespace prunex {

// What the keep set names in the registry, so that no deletion of the
// registry step reaches it: a value entry names that value, a key entry the
// key with its values, a tree entry (deltree "1") the key with everything
// below it. Roots as the keep set writes them, abbreviated or in full, and a
// class key under HKCR also under HKLM's and HKCU's "Software\Classes" (and
// back); paths and value names without the quotes around them, without
// regard to case, empty path parts not counting.
class KeptRegistry {
 public:
  explicit KeptRegistry(const EntryList& keepEntries);
  // The value, or with an empty value name the key, is something the keep
  // set names or lies within it. A key holding a kept value is covered: its
  // deletion would take the value.
  bool Covers(platform::KeyHandle root, std::string_view keyPath, std::string_view valueName) const;
  // Something the keep set names lies in a sub-key of the key.
  bool HoldsBelow(platform::KeyHandle root, std::string_view keyPath) const;
  bool empty() const { return kept_.empty(); }

 private:
  struct Kept {
    platform::KeyHandle root;
    std::string path;   // folded, parts joined by single backslashes
    std::string value;  // folded
    bool tree = false;
  };
  std::vector<Kept> kept_;
};

// Deletes HKLM "SOFTWARE\VANTORIS\OEM7K\ProgramGroups" (the key alone), then
// sorts the plan's registryKeys, drops duplicates and walks them in
// descending order, so that a key's sub-keys come before the key. An entry
// `BASE,"sub key","value name"[,deltree]` names a value to delete, or with an
// empty value name a key: alone, or with its whole tree when the deltree
// field begins with "1". Entries with fewer than two commas, another base
// than HKLM, HKCR, HKCU or HKU, or an empty sub-key are passed over.
// Nothing the database's keep set names is deleted (KeptRegistry): an entry
// that would reach it is left whole, except that a tree deletion over a kept
// key takes the rest of the tree and leaves the kept key and the keys above
// it; either way the entry is noted in the database's leftByRule.
void RemoveRegistryEntries(CleanupContext& context);

// Deletes the key and everything below it, bottom-up; true when all of it
// went. A sub-key that cannot be deleted keeps its parents. A sub-key path
// that names nothing below the root is refused (it would open the root and
// empty the whole hive). The walk goes at most kMaxKeyTreeDepth levels down
// and visits at most 16384 keys in all, and a sub-key still listed after its
// deletion was reported counts as not deleted: a registry whose keys lead
// back to themselves, or that claims deletions it does not make, ends the
// walk with false. Nothing outside the named key is ever deleted. With
// `kept`, a key it covers stays with everything below it, and a key above
// one is never itself deleted (false then too).
bool DeleteKeyTree(platform::Machine& machine, platform::KeyHandle root, const char* subKey,
                   const KeptRegistry* kept = nullptr);

inline constexpr int kMaxKeyTreeDepth = 64;

}  // namespace prunex
