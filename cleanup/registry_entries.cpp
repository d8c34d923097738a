#include "cleanup/registry_entries.h"

#include <string>
#include <string_view>

#include "common/text.h"

namespace prunex {

using namespace platform;

namespace {

constexpr const char kProgramGroupsKey[] = "SOFTWARE\\VANTORIS\\OEM7K\\ProgramGroups";
// Enough for any key the family's installers write; a registry that keeps
// offering sub-keys beyond this is not one we can empty.
constexpr int kMaxSubkeysPerKey = 4096;

// A text that names a key below a root: an empty text, or one of separators
// only, would name the root itself.
bool NamesSomethingBelow(std::string_view text) { return text.find_first_not_of('\\') != std::string_view::npos; }

bool RootOf(const char* base, KeyHandle* root) {
  struct Name {
    const char* text;
    KeyHandle root;
  };
  static constexpr Name kRoots[] = {
      {"HKLM", kHkeyLocalMachine}, {"HKCR", kHkeyClassesRoot}, {"HKCU", kHkeyCurrentUser}, {"HKU", kHkeyUsers}};
  for (const Name& name : kRoots) {
    if (EqualsNoCase(base, name.text)) {
      *root = name.root;
      return true;
    }
  }
  return false;
}

// The keys one tree deletion may visit in all. The depth bound alone does
// not end the walk of a registry whose keys lead back to themselves: every
// level would branch again, and the walk would grow with each one.
constexpr int kMaxKeysVisited = 16384;

struct TreeWalk {
  IRegistry& registry;
  KeyHandle root;
  int visitsLeft = kMaxKeysVisited;
};

bool DeleteTreeAt(TreeWalk& walk, const std::string& subKey, int depth) {
  if (depth > kMaxKeyTreeDepth || walk.visitsLeft <= 0) return false;
  --walk.visitsLeft;
  IRegistry& registry = walk.registry;
  KeyHandle key;
  if (registry.OpenKey(walk.root, subKey, kMaximumAllowed, &key) != kErrSuccess) return false;
  bool result = true;
  uint32_t index = 0;
  std::string deletedName;  // the sub-key last reported deleted at `index`
  for (int attempts = 0;; ++attempts) {
    if (attempts == kMaxSubkeysPerKey) {
      result = false;
      break;
    }
    std::string name;
    const WinError e = registry.EnumKey(key, index, &name);
    if (e == kErrNoMoreItems) {
      // A walk cut short deletes nothing more.
      if (walk.visitsLeft <= 0) {
        result = false;
        break;
      }
      KeyHandle again;
      if (registry.OpenKey(walk.root, subKey, kMaximumAllowed, &again) == kErrSuccess) {
        const bool deleted = registry.DeleteKey(walk.root, subKey) == kErrSuccess;
        // A sub-key that stayed keeps this key, whatever the registry says.
        result = result && deleted;
        registry.CloseKey(again);
      } else {
        result = false;
      }
      break;
    }
    // A name that names nothing would lead back to this key itself.
    if (e != kErrSuccess || !NamesSomethingBelow(name)) {
      result = false;
      break;
    }
    if (!deletedName.empty() && EqualsNoCase(name, deletedName)) {
      // Reported deleted, yet still there: the registry refuses it.
      result = false;
      deletedName.clear();
      ++index;
      continue;
    }
    if (DeleteTreeAt(walk, subKey + "\\" + name, depth + 1)) {
      deletedName = name;  // the next sub-key moves up to this index
    } else {
      result = false;
      deletedName.clear();
      ++index;
    }
  }
  registry.CloseKey(key);
  return result;
}

}  // namespace

bool DeleteKeyTree(Machine& machine, KeyHandle root, const char* subKey) {
  if (subKey == nullptr || !NamesSomethingBelow(subKey)) return false;
  TreeWalk walk{machine.registry, root};
  return DeleteTreeAt(walk, subKey, 0);
}

void RemoveRegistryEntries(CleanupContext& context) {
  IRegistry& registry = context.machine.registry;
  registry.DeleteKey(kHkeyLocalMachine, kProgramGroupsKey);

  EntryList& entries = context.database.removalPlan.registryKeys;
  entries.Sort();
  entries.RemoveDuplicates();
  EntryList descending;
  descending.Reserve(entries.size());
  for (size_t i = entries.size(); i-- > 0;) descending.Append(entries[i]);
  entries = descending;

  for (const FixedText& listed : entries) {
    FixedText entry = listed;
    char* base = entry.data();
    char* subKey = SplitAt(base, ',');
    char* valueName = SplitAt(subKey, ',');
    if (valueName == nullptr) continue;
    char* deltree = SplitAt(valueName, ',');
    TrimChar(base, '"');
    TrimChar(subKey, '"');
    TrimChar(valueName, '"');
    if (deltree) TrimChar(deltree, '"');
    KeyHandle root;
    if (!RootOf(base, &root)) continue;
    // An empty sub-key names the root: a tree deletion would empty the hive.
    if (!NamesSomethingBelow(subKey)) continue;

    if (IsEmptyText(valueName)) {
      if (deltree && deltree[0] == '1') {
        DeleteKeyTree(context.machine, root, subKey);
      } else {
        registry.DeleteKey(root, subKey);
      }
      continue;
    }
    KeyHandle key;
    if (registry.OpenKey(root, subKey, kKeyAllAccess, &key) != kErrSuccess) continue;
    registry.DeleteValue(key, valueName);
    registry.CloseKey(key);
  }
}

}  // namespace prunex
