#include "platform/sim/sim_registry.h"

#include <cstdio>
#include <cstring>

#include "common/text.h"

namespace prunex::platform::sim {

namespace {

std::vector<std::string> SplitPath(const std::string& path) {
  std::vector<std::string> parts;
  std::string cur;
  for (char c : path) {
    if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

const char* RootName(KeyHandle root) {
  if (root == kHkeyClassesRoot) return "HKCR";
  if (root == kHkeyCurrentUser) return "HKCU";
  if (root == kHkeyLocalMachine) return "HKLM";
  if (root == kHkeyUsers) return "HKU";
  return nullptr;
}

// The value as a reader would check it: strings as text, numbers as
// numbers, anything else byte by byte.
std::string DumpValue(const RegistryValue& value) {
  const std::string& d = value.data;
  switch (value.type) {
    case kRegSz:
    case kRegExpandSz:
      return std::string(value.type == kRegSz ? "sz \"" : "expand-sz \"") + d.substr(0, d.find('\0')) + "\"";
    case kRegMultiSz: {
      std::string text = "multi-sz";
      for (size_t at = 0; at < d.size() && d[at] != '\0'; at = d.find('\0', at) + 1) {
        text += std::string(" \"") + d.substr(at, d.find('\0', at) - at) + "\"";
        if (d.find('\0', at) == std::string::npos) break;
      }
      return text;
    }
    case kRegDword:
      if (d.size() == 4) {
        uint32_t v = 0;
        std::memcpy(&v, d.data(), 4);
        return std::string("dword ") + std::to_string(v);
      }
      break;
    default:
      break;
  }
  std::string text = std::string("type ") + std::to_string(value.type) + " bytes";
  char hex[4];
  for (unsigned char c : d) {
    std::snprintf(hex, sizeof hex, " %02X", c);
    text += hex;
  }
  return text;
}

}  // namespace

SimRegistry::SimRegistry() {
  for (const char* r : {"HKCR", "HKCU", "HKLM", "HKU"}) {
    roots_[r] = std::make_unique<Key>();
    roots_[r]->name = r;
  }
  AddKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  AddKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  AddKey("HKCU\\Software");
}

SimRegistry::Key* SimRegistry::Walk(Key* from, const std::string& subPath, bool create) {
  Key* k = from;
  for (const std::string& part : SplitPath(subPath)) {
    auto it = k->subKeys.find(FoldedKey(part));
    if (it == k->subKeys.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Key>();
      child->name = part;
      Key* raw = child.get();
      k->subKeys[FoldedKey(part)] = std::move(child);
      k = raw;
    } else {
      k = it->second.get();
    }
  }
  return k;
}

SimRegistry::Key* SimRegistry::WalkPath(const std::string& keyPath, bool create) {
  size_t cut = keyPath.find('\\');
  std::string root = keyPath.substr(0, cut);
  auto it = roots_.find(root);
  if (it == roots_.end()) return nullptr;
  return Walk(it->second.get(), cut == std::string::npos ? "" : keyPath.substr(cut + 1), create);
}

const SimRegistry::Key* SimRegistry::WalkPath(const std::string& keyPath) const {
  return const_cast<SimRegistry*>(this)->WalkPath(keyPath, false);
}

std::string SimRegistry::PathOf(KeyHandle key) const {
  if (const char* root = RootName(key)) return root;
  auto it = handles_.find(key.value);
  return it == handles_.end() ? std::string() : it->second.path;
}

SimRegistry::Key* SimRegistry::Resolve(KeyHandle key) {
  std::string path = PathOf(key);
  return path.empty() ? nullptr : WalkPath(path, false);
}

void SimRegistry::SetString(const std::string& keyPath, const std::string& name, const std::string& value) {
  Key* k = WalkPath(keyPath, true);
  k->values[FoldedKey(name)] = {name, RegistryValue{kRegSz, value + std::string(1, '\0')}};
}

void SimRegistry::SetDword(const std::string& keyPath, const std::string& name, uint32_t value) {
  Key* k = WalkPath(keyPath, true);
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  k->values[FoldedKey(name)] = {name, RegistryValue{kRegDword, bytes}};
}

void SimRegistry::AddKey(const std::string& keyPath) { WalkPath(keyPath, true); }

bool SimRegistry::KeyExists(const std::string& keyPath) const { return WalkPath(keyPath) != nullptr; }

bool SimRegistry::ValueExists(const std::string& keyPath, const std::string& name) const {
  const Key* k = WalkPath(keyPath);
  return k && k->values.count(FoldedKey(name));
}

std::string SimRegistry::GetString(const std::string& keyPath, const std::string& name) const {
  const Key* k = WalkPath(keyPath);
  if (!k) return {};
  auto it = k->values.find(FoldedKey(name));
  if (it == k->values.end()) return {};
  const std::string& d = it->second.second.data;
  return d.substr(0, d.find('\0'));
}

void SimRegistry::DumpKey(const Key& key, const std::string& path, std::string* out) const {
  *out += "registry " + path + "\n";
  for (const auto& [lower, value] : key.values) {
    *out += "registry " + path + " : " + (value.first.empty() ? std::string("@") : value.first) + " = " +
            DumpValue(value.second) + "\n";
  }
  for (const auto& [lower, child] : key.subKeys) DumpKey(*child, path + "\\" + child->name, out);
}

std::string SimRegistry::Dump() const {
  std::string out;
  for (const auto& [name, root] : roots_) DumpKey(*root, name, &out);
  return out;
}

WinError SimRegistry::OpenKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) {
  (void)access;
  std::string base = PathOf(root);
  if (base.empty()) return kErrInvalidHandle;
  std::string path = base;
  for (const std::string& part : SplitPath(subKey)) path += "\\" + part;
  if (!WalkPath(path, false)) return kErrFileNotFound;
  uintptr_t id = nextHandle_++;
  handles_[id] = {path};
  *key = KeyHandle{id};
  return kErrSuccess;
}

WinError SimRegistry::CreateKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) {
  (void)access;
  std::string base = PathOf(root);
  if (base.empty()) return kErrInvalidHandle;
  std::string path = base;
  for (const std::string& part : SplitPath(subKey)) path += "\\" + part;
  WalkPath(path, true);
  uintptr_t id = nextHandle_++;
  handles_[id] = {path};
  *key = KeyHandle{id};
  return kErrSuccess;
}

WinError SimRegistry::CloseKey(KeyHandle key) {
  if (RootName(key)) return kErrSuccess;
  return handles_.erase(key.value) ? kErrSuccess : kErrInvalidHandle;
}

WinError SimRegistry::QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) {
  Key* k = Resolve(key);
  if (!k) return kErrInvalidHandle;
  auto it = k->values.find(FoldedKey(name));
  if (it == k->values.end()) return kErrFileNotFound;
  *value = it->second.second;
  return kErrSuccess;
}

WinError SimRegistry::SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) {
  Key* k = Resolve(key);
  if (!k) return kErrInvalidHandle;
  k->values[FoldedKey(name)] = {name, value};
  return kErrSuccess;
}

WinError SimRegistry::DeleteValue(KeyHandle key, const std::string& name) {
  Key* k = Resolve(key);
  if (!k) return kErrInvalidHandle;
  if (!k->values.erase(FoldedKey(name))) return kErrFileNotFound;
  return kErrSuccess;
}

WinError SimRegistry::DeleteKey(KeyHandle key, const std::string& subKey) {
  std::string base = PathOf(key);
  if (base.empty()) return kErrInvalidHandle;
  std::vector<std::string> parts = SplitPath(subKey);
  if (parts.empty()) return kErrAccessDenied;  // a key cannot delete itself through an empty name
  std::string parentPath = base;
  for (size_t i = 0; i + 1 < parts.size(); ++i) parentPath += "\\" + parts[i];
  Key* parent = WalkPath(parentPath, false);
  if (!parent) return kErrFileNotFound;
  auto it = parent->subKeys.find(FoldedKey(parts.back()));
  if (it == parent->subKeys.end()) return kErrFileNotFound;
  if (!it->second->subKeys.empty()) return kErrAccessDenied;
  parent->subKeys.erase(it);
  return kErrSuccess;
}

WinError SimRegistry::EnumKey(KeyHandle key, uint32_t index, std::string* name) {
  Key* k = Resolve(key);
  if (!k) return kErrInvalidHandle;
  if (index >= k->subKeys.size()) return kErrNoMoreItems;
  auto it = k->subKeys.begin();
  std::advance(it, index);
  *name = it->second->name;
  return kErrSuccess;
}

WinError SimRegistry::EnumValue(KeyHandle key, uint32_t index, std::string* name) {
  Key* k = Resolve(key);
  if (!k) return kErrInvalidHandle;
  if (index >= k->values.size()) return kErrNoMoreItems;
  auto it = k->values.begin();
  std::advance(it, index);
  *name = it->second.first;
  return kErrSuccess;
}

}  // namespace prunex::platform::sim
