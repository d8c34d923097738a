// Registry keys and their values.
#include "tools/machine_description/sim_domains.h"

#include <map>
#include <set>
#include <vector>

#include "platform/sim/sim_names.h"

namespace prunex::machine {

namespace p = platform;
using platform::sim::NameKey;

namespace {

p::KeyHandle RootHandle(const std::string& abbreviation) {
  if (abbreviation == "HKCR") return p::kHkeyClassesRoot;
  if (abbreviation == "HKCU") return p::kHkeyCurrentUser;
  if (abbreviation == "HKU") return p::kHkeyUsers;
  return p::kHkeyLocalMachine;
}

void SplitKeyPath(const std::string& path, p::KeyHandle* root, std::string* sub) {
  const size_t cut = path.find('\\');
  *root = RootHandle(path.substr(0, cut));
  *sub = cut == std::string::npos ? std::string() : path.substr(cut + 1);
}

// Deletes a key with everything below it, deepest first. The keys are
// listed with a list of their own, not the stack: a program may have made
// keys deeper than the stack allows one call per level.
void DeleteKeyTree(p::IRegistry& registry, p::KeyHandle root, const std::string& sub) {
  std::vector<std::string> order;  // every key of the tree, each before those below it
  std::vector<std::string> pending{sub};
  while (!pending.empty()) {
    std::string path = std::move(pending.back());
    pending.pop_back();
    p::KeyHandle key;
    if (registry.OpenKey(root, path, p::kKeyRead, &key) != p::kErrSuccess) continue;
    std::string name;
    for (uint32_t i = 0; registry.EnumKey(key, i, &name) == p::kErrSuccess; ++i) pending.push_back(path + "\\" + name);
    registry.CloseKey(key);
    order.push_back(std::move(path));
  }
  for (auto it = order.rbegin(); it != order.rend(); ++it) registry.DeleteKey(root, *it);
}

struct RegistryKeyState {
  std::string path;
  bool hasSubKeys = false;
  std::vector<std::pair<std::string, p::RegistryValue>> values;
};

// Every key below the root in the order a walk down the tree meets them
// (each key, then its sub-keys in listing order). The walk keeps its own
// list of the keys open on the way down, not the stack, and opens each key
// below its parent's handle: a key of any depth can be described.
void CollectKeys(p::IRegistry& registry, p::KeyHandle root, const std::string& rootName,
                 std::vector<RegistryKeyState>* out) {
  struct Open {
    p::KeyHandle key;
    std::string sub;
    std::vector<std::string> children;
    size_t next = 0;
  };
  std::vector<Open> open;
  const auto visit = [&](p::KeyHandle parent, const std::string& name, std::string sub) {
    p::KeyHandle key;
    if (registry.OpenKey(parent, name, p::kKeyRead, &key) != p::kErrSuccess) return;
    RegistryKeyState state;
    state.path = sub.empty() ? rootName : rootName + "\\" + sub;
    std::string found;
    for (uint32_t i = 0; registry.EnumValue(key, i, &found) == p::kErrSuccess; ++i) {
      p::RegistryValue value;
      if (registry.QueryValue(key, found, &value) == p::kErrSuccess) state.values.emplace_back(found, value);
    }
    std::vector<std::string> children;
    for (uint32_t i = 0; registry.EnumKey(key, i, &found) == p::kErrSuccess; ++i) children.push_back(found);
    state.hasSubKeys = !children.empty();
    if (!sub.empty()) out->push_back(std::move(state));
    open.push_back(Open{key, std::move(sub), std::move(children)});
  };
  visit(root, "", "");
  while (!open.empty()) {
    Open& top = open.back();
    if (top.next == top.children.size()) {
      registry.CloseKey(top.key);
      open.pop_back();
      continue;
    }
    const std::string child = top.children[top.next++];
    const p::KeyHandle parent = top.key;
    std::string sub = top.sub.empty() ? child : top.sub + "\\" + child;
    visit(parent, child, std::move(sub));
  }
}

std::vector<RegistryKeyState> RegistryState(SimMachine& sim) {
  std::vector<RegistryKeyState> out;
  for (const char* root : {"HKCR", "HKCU", "HKLM", "HKU"}) CollectKeys(sim.registry, RootHandle(root), root, &out);
  return out;
}

}  // namespace

std::optional<DescriptionError> LoadRegistry(const MachineDescription& d, SimMachine& sim) {
  p::IRegistry& registry = sim.registry;
  for (const RegistryKeyDescription& key : d.registry) {
    if (key.present) continue;
    p::KeyHandle root;
    std::string sub;
    SplitKeyPath(key.path, &root, &sub);
    DeleteKeyTree(registry, root, sub);
  }
  for (const RegistryKeyDescription& key : d.registry) {
    if (!key.present) continue;
    p::KeyHandle root, handle;
    std::string sub;
    SplitKeyPath(key.path, &root, &sub);
    if (registry.CreateKey(root, sub, p::kKeyAllAccess, &handle) != p::kErrSuccess) {
      return LoadError(Place("registry", key.path), "cannot make the key");
    }
    for (const NamedValue& value : key.values) {
      if (!value.value) {
        registry.DeleteValue(handle, value.name);
        continue;
      }
      p::RegistryValue raw;
      EncodeValue(*value.value, &raw.type, &raw.data);
      registry.SetValue(handle, value.name, raw);
    }
    registry.CloseKey(handle);
  }
  return std::nullopt;
}

void DescribeRegistry(SimMachine& sim, SimMachine& baseline, MachineDescription* out) {
  // The registry: new keys with their values, changed values of old keys,
  // and what is gone.
  const std::vector<RegistryKeyState> now = RegistryState(sim);
  const std::vector<RegistryKeyState> was = RegistryState(baseline);
  std::map<std::string, const RegistryKeyState*> wasByKey;
  for (const RegistryKeyState& k : was) wasByKey[NameKey(k.path)] = &k;
  std::set<std::string> nowKeys;
  for (const RegistryKeyState& k : now) {
    nowKeys.insert(NameKey(k.path));
    auto old = wasByKey.find(NameKey(k.path));
    RegistryKeyDescription key;
    key.path = k.path;
    if (old == wasByKey.end()) {
      if (k.values.empty() && k.hasSubKeys) continue;  // implied by the keys below
      for (const auto& [valueName, value] : k.values) key.values.push_back(NamedValue{valueName, DecodeValue(value.type, value.data)});
      out->registry.push_back(std::move(key));
      continue;
    }
    // The values on both sides by name, so that a key of many values costs
    // their number.
    std::map<std::string, const p::RegistryValue*> oldByName;
    for (const auto& entry : old->second->values) oldByName.emplace(entry.first, &entry.second);
    std::set<std::string> nowNames;
    for (const auto& entry : k.values) {
      nowNames.insert(NameKey(entry.first));
      const auto o = oldByName.find(entry.first);
      const bool same = o != oldByName.end() && o->second->type == entry.second.type && o->second->data == entry.second.data;
      if (!same) key.values.push_back(NamedValue{entry.first, DecodeValue(entry.second.type, entry.second.data)});
    }
    for (const auto& entry : old->second->values) {
      if (!nowNames.count(NameKey(entry.first))) key.values.push_back(NamedValue{entry.first, std::nullopt});
    }
    if (!key.values.empty()) out->registry.push_back(std::move(key));
  }
  for (const RegistryKeyState& k : was) {
    if (nowKeys.count(NameKey(k.path))) continue;
    const size_t cut = k.path.find_last_of('\\');
    const std::string parent = k.path.substr(0, cut);
    const bool parentGone = parent.find('\\') != std::string::npos && wasByKey.count(NameKey(parent)) && !nowKeys.count(NameKey(parent));
    if (!parentGone) out->registry.push_back(RegistryKeyDescription{k.path, false, {}});
  }
}

}  // namespace prunex::machine
