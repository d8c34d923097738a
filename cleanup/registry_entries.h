// The registry keys and values of the plan, deepest first, after the maker's
// program-groups key.
#pragma once

#include "cleanup/cleanup_context.h"
#include "platform/machine.h"

namespace prunex {

// Deletes HKLM "SOFTWARE\VANTORIS\OEM7K\ProgramGroups" (the key alone), then
// sorts the plan's registryKeys, drops duplicates and walks them in
// descending order, so that a key's sub-keys come before the key. An entry
// `BASE,"sub key","value name"[,deltree]` names a value to delete, or with an
// empty value name a key: alone, or with its whole tree when the deltree
// field begins with "1". Entries with fewer than two commas, another base
// than HKLM, HKCR, HKCU or HKU, or an empty sub-key are passed over.
void RemoveRegistryEntries(CleanupContext& context);

// Deletes the key and everything below it, bottom-up; true when all of it
// went. A sub-key that cannot be deleted keeps its parents. A sub-key path
// that names nothing below the root is refused (it would open the root and
// empty the whole hive). The walk goes at most kMaxKeyTreeDepth levels down
// and visits a bounded number of keys, and a sub-key still listed after its
// deletion was reported counts as not deleted: a registry whose keys lead
// back to themselves, or that claims deletions it does not make, ends the
// walk with false. Nothing outside the named key is ever deleted.
bool DeleteKeyTree(platform::Machine& machine, platform::KeyHandle root, const char* subKey);

inline constexpr int kMaxKeyTreeDepth = 64;

}  // namespace prunex
