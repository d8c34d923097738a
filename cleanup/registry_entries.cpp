#include "cleanup/registry_entries.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "text/text.h"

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

// A key path as the keep set's entries are compared with it: folded,
// without empty parts.
std::string PathKey(std::string_view path) { return FoldedKey(KeyPathKey(path)); }

// `inner` lies below `outer` (not at it); every key lies below the root's
// empty path.
bool IsBelow(const std::string& inner, const std::string& outer) {
  if (outer.empty()) return !inner.empty();
  return inner.size() > outer.size() && inner[outer.size()] == '\\' && inner.compare(0, outer.size(), outer) == 0;
}

std::string_view Unquoted(std::string_view field) {
  while (!field.empty() && (field.front() == '"' || field.front() == ' ' || field.front() == '\t')) field.remove_prefix(1);
  while (!field.empty() && (field.back() == '"' || field.back() == ' ' || field.back() == '\t')) field.remove_suffix(1);
  return field;
}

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
  const KeptRegistry* kept = nullptr;
  int visitsLeft = kMaxKeysVisited;
};

bool DeleteTreeAt(TreeWalk& walk, const std::string& subKey, int depth) {
  if (depth > kMaxKeyTreeDepth || walk.visitsLeft <= 0) return false;
  // A kept key stays whole; its parents stay with it.
  if (walk.kept && walk.kept->Covers(walk.root, subKey, "")) return false;
  const bool holdsKept = walk.kept && walk.kept->HoldsBelow(walk.root, subKey);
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
      // A walk cut short deletes nothing more, and a key above a kept key
      // is not even asked to go: on the 9x family a key goes with its tree.
      if (walk.visitsLeft <= 0 || holdsKept) {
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

KeptRegistry::KeptRegistry(const EntryList& keepEntries) {
  for (const FixedText& listed : keepEntries) {
    FixedText entry = listed;
    char* base = entry.data();
    char* subKey = SplitAt(base, ',');
    if (subKey == nullptr) continue;
    char* valueName = SplitAt(subKey, ',');
    char* deltree = valueName ? SplitAt(valueName, ',') : nullptr;
    std::string_view rootName = Unquoted(base);
    // The keep set may write a root in full; it names the same keys.
    static constexpr std::pair<const char*, const char*> kFullNames[] = {{"HKEY_LOCAL_MACHINE", "HKLM"},
                                                                         {"HKEY_CLASSES_ROOT", "HKCR"},
                                                                         {"HKEY_CURRENT_USER", "HKCU"},
                                                                         {"HKEY_USERS", "HKU"}};
    for (const auto& [full, abbreviation] : kFullNames) {
      if (EqualsNoCase(rootName, full)) rootName = abbreviation;
    }
    const std::string rootText(rootName);
    KeyHandle root;
    if (!RootOf(rootText.c_str(), &root)) continue;
    Kept kept{root, PathKey(Unquoted(subKey)), FoldedKey(valueName ? Unquoted(valueName) : std::string_view()), false};
    kept.tree = kept.value.empty() && deltree != nullptr && Unquoted(deltree).substr(0, 1) == "1";
    // HKCR shows the classes of the machine and of the user: a key kept
    // under one name is kept under the others.
    constexpr std::string_view kClasses = "software\\classes";
    if (root == kHkeyClassesRoot) {
      for (KeyHandle under : {kHkeyLocalMachine, kHkeyCurrentUser}) {
        Kept alias = kept;
        alias.root = under;
        alias.path = std::string(kClasses) + (kept.path.empty() ? "" : "\\" + kept.path);
        kept_.push_back(std::move(alias));
      }
    } else if ((root == kHkeyLocalMachine || root == kHkeyCurrentUser) &&
               (kept.path == kClasses || IsBelow(kept.path, std::string(kClasses)))) {
      Kept alias = kept;
      alias.root = kHkeyClassesRoot;
      alias.path = kept.path.substr(std::min(kept.path.size(), kClasses.size() + 1));
      kept_.push_back(std::move(alias));
    }
    kept_.push_back(std::move(kept));
  }
}

bool KeptRegistry::Covers(KeyHandle root, std::string_view keyPath, std::string_view valueName) const {
  const std::string path = PathKey(keyPath);
  const std::string value = FoldedKey(valueName);
  for (const Kept& k : kept_) {
    if (k.root != root) continue;
    if (k.path == path && (value.empty() || k.value.empty() || k.value == value)) return true;
    if (k.tree && IsBelow(path, k.path)) return true;
  }
  return false;
}

bool KeptRegistry::HoldsBelow(KeyHandle root, std::string_view keyPath) const {
  const std::string path = PathKey(keyPath);
  for (const Kept& k : kept_) {
    if (k.root == root && IsBelow(k.path, path)) return true;
  }
  return false;
}

bool DeleteKeyTree(Machine& machine, KeyHandle root, const char* subKey, const KeptRegistry* kept) {
  if (subKey == nullptr || !NamesSomethingBelow(subKey)) return false;
  TreeWalk walk{machine.registry, root, kept};
  return DeleteTreeAt(walk, subKey, 0);
}

void RemoveRegistryEntries(CleanupContext& context) {
  IRegistry& registry = context.machine.registry;
  CProfileDatabase& database = context.database;
  const KeptRegistry kept(database.keepSet.registryKeys);
  if (kept.Covers(kHkeyLocalMachine, kProgramGroupsKey, "") || kept.HoldsBelow(kHkeyLocalMachine, kProgramGroupsKey)) {
    database.leftByRule.Leave("registry", std::string("HKLM\\") + kProgramGroupsKey, leave_reason::kKeptByTheKeepSet);
  } else {
    registry.DeleteKey(kHkeyLocalMachine, kProgramGroupsKey);
  }

  EntryList& entries = database.removalPlan.registryKeys;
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
    // An entry the step cannot read as "root,key,value[,tree]", or one
    // naming the root itself (a tree deletion would empty the hive), is
    // passed over, and the report says so.
    auto passOver = [&] {
      database.leftByRule.Leave("registryKeys", listed.view(), leave_reason::kPassedOverByRule);
    };
    if (valueName == nullptr) {
      passOver();
      continue;
    }
    char* deltree = SplitAt(valueName, ',');
    TrimChar(base, '"');
    TrimChar(subKey, '"');
    TrimChar(valueName, '"');
    if (deltree) TrimChar(deltree, '"');
    KeyHandle root;
    if (!RootOf(base, &root) || !NamesSomethingBelow(subKey)) {
      passOver();
      continue;
    }

    // Entries the earlier steps queued after the plan was made, or that name
    // a kept item in other words, meet the keep set here.
    auto leave = [&] { database.leftByRule.Leave("registryKeys", listed.view(), leave_reason::kKeptByTheKeepSet); };
    if (kept.Covers(root, subKey, valueName)) {
      leave();
      continue;
    }
    if (IsEmptyText(valueName)) {
      const bool tree = deltree && deltree[0] == '1';
      if (kept.HoldsBelow(root, subKey)) {
        // The rest of the tree goes; the kept key and the keys above it stay.
        if (tree) DeleteKeyTree(context.machine, root, subKey, &kept);
        leave();
      } else if (tree) {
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
