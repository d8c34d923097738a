/*
 * Keeps a simulated registry as a tree of keys under four named roots, reached through handles
 * that the calls hand out. Paths are cut at backslashes, except where a backslash is the second
 * byte of a double-byte character. Names are compared through NameKey, while the spelling given is
 * kept for listings. Each handle stores its path, the rights its requested access maps to, and a
 * cached key pointer; BaseKey walks the path again whenever the shape_ counter has moved since the
 * pointer was cached. valueShape_ plays the same part for the value-enumeration cursor. Calls that
 * read or change values go through Resolve, which checks the handle's rights before the key is
 * used.
 */
#include "platform/sim/sim_registry.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {

// The names of a key path. A double-byte character whose second byte is
// 0x5C is part of a name, not a separator.
std::vector<std::string> SplitPath(const std::string& path) {
  // Empty names are dropped, so leading, trailing or doubled backslashes add nothing: "\a\\b\"
  // gives "a" and "b".
  std::vector<std::string> parts;
  std::string cur;
  for (size_t i = 0; i < path.size(); ++i) {
    const char c = path[i];
    // A lead byte and the byte after it are taken together, so a following 0x5C never splits a
    // name; a lead byte that is the last byte is kept as an ordinary character.
    if (IsLeadByte(static_cast<unsigned char>(c)) && i + 1 < path.size()) {
      cur += c;
      cur += path[++i];
    } else if (c == '\\') {
      if (!cur.empty()) parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) parts.push_back(cur);
  return parts;
}

// The generic rights as a key maps them; the view flags are no rights.
uint32_t KeyRights(uint32_t access) {
  constexpr uint32_t kGenericRead = 0x80000000u, kGenericWrite = 0x40000000u, kGenericExecute = 0x20000000u,
                     kGenericAll = 0x10000000u, kMaximumAllowed = 0x02000000u;
  // The generic bits and view flags never reach the stored rights; only the specific rights asked
  // for stay, plus what the generic ones map to.
  uint32_t rights = access & ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll | kMaximumAllowed |
                               kKeyWow64_32Key | kKeyWow64_64Key);
  if (access & (kGenericRead | kGenericExecute)) rights |= kKeyRead;
  if (access & kGenericWrite) rights |= kKeyWrite;
  // The user runs elevated: everything asked for as "all" or "the most" is granted.
  if (access & (kGenericAll | kMaximumAllowed)) rights |= kKeyAllAccess;
  return rights;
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
      // Only the text before the first NUL is shown, so the stored terminator does not appear.
      return std::string(value.type == kRegSz ? "sz \"" : "expand-sz \"") + d.substr(0, d.find('\0')) + "\"";
    case kRegMultiSz: {
      std::string text = "multi-sz";
      // Each string ends at its NUL, and the loop stops at an empty string or the end of the data,
      // so "a\0b\0\0" dumps as multi-sz "a" "b"; a last string without a NUL runs to the end, and
      // the break stops at from wrapping round from npos.
      for (size_t at = 0; at < d.size() && d[at] != '\0'; at = d.find('\0', at) + 1) {
        text += std::string(" \"") + d.substr(at, d.find('\0', at) - at) + "\"";
        if (d.find('\0', at) == std::string::npos) break;
      }
      return text;
    }
    case kRegDword:
      // Only exactly four bytes read as a number; a DWORD of any other length falls through to the
      // byte listing.
      if (d.size() == 4) {
        uint32_t v = 0;
        std::memcpy(&v, d.data(), 4);
        return std::string("dword ") + std::to_string(v);
      }
      break;
    default:
      break;
  }
  // Example: type 3 with bytes 0x01 0xAB dumps as "type 3 bytes 01 AB".
  std::string text = std::string("type ") + std::to_string(value.type) + " bytes";
  char hex[4];
  for (unsigned char c : d) {
    std::snprintf(hex, sizeof hex, " %02X", c);
    text += hex;
  }
  return text;
}

}  // namespace

SimRegistry::Key::~Key() {
  // Children are moved into a list of this destructor's own, and each key's map is emptied before
  // that key is destroyed, so every nested destructor finds no children and a deep tree never
  // recurses deeply.
  std::vector<std::unique_ptr<Key>> pending;
  for (auto& [lower, child] : subKeys) pending.push_back(std::move(child));
  subKeys.clear();
  while (!pending.empty()) {
    std::unique_ptr<Key> key = std::move(pending.back());
    pending.pop_back();
    for (auto& [lower, child] : key->subKeys) pending.push_back(std::move(child));
    key->subKeys.clear();
  }
}

SimRegistry::SimRegistry() {
  for (const char* r : {"HKCR", "HKCU", "HKLM", "HKU"}) {
    roots_[r] = std::make_unique<Key>();
    roots_[r]->name = r;
  }
  // These keys exist from the start, so opening them succeeds before a test adds anything.
  AddKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
  AddKey("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce");
  AddKey("HKCU\\Software");
}

SimRegistry::Key* SimRegistry::Walk(Key* from, const std::string& subPath, bool create) {
  // The parts as SplitPath cuts them, without building its list: every
  // registry call walks a path.
  Key* k = from;
  size_t begin = 0;
  // i runs one past the end, so the last name is taken at the string's end as if a separator
  // followed it.
  for (size_t i = 0; i <= subPath.size(); ++i) {
    if (i < subPath.size() && IsLeadByte(static_cast<unsigned char>(subPath[i])) && i + 1 < subPath.size()) {
      ++i;
      continue;
    }
    if (i < subPath.size() && subPath[i] != '\\') continue;
    const std::string_view part(subPath.data() + begin, i - begin);
    begin = i + 1;
    // Empty names, from doubled or edge backslashes, are skipped; an empty path returns `from`
    // itself.
    if (part.empty()) continue;
    std::string key = NameKey(part);
    auto it = k->subKeys.find(key);
    if (it == k->subKeys.end()) {
      if (!create) return nullptr;
      auto child = std::make_unique<Key>();
      child->name = std::string(part);
      Key* raw = child.get();
      k->subKeys[std::move(key)] = std::move(child);
      // Any new key moves shape_, which makes handles and the sub-key cursor look their key
      // pointers up again.
      ++shape_;
      k = raw;
    } else {
      k = it->second.get();
    }
  }
  return k;
}

SimRegistry::Key* SimRegistry::WalkPath(const std::string& keyPath, bool create) {
  size_t cut = keyPath.find('\\');
  // The root is the text before the first backslash; a root not in roots_ gives null, as does any
  // missing key when create is false.
  std::string root = keyPath.substr(0, cut);
  auto it = roots_.find(root);
  if (it == roots_.end()) return nullptr;
  return Walk(it->second.get(), cut == std::string::npos ? "" : keyPath.substr(cut + 1), create);
}

const SimRegistry::Key* SimRegistry::WalkPath(const std::string& keyPath) const {
  // With create false Walk changes nothing, so the non-const overload can serve the const one.
  return const_cast<SimRegistry*>(this)->WalkPath(keyPath, false);
}

std::string SimRegistry::PathOf(KeyHandle key) const {
  if (const char* root = RootName(key)) return root;
  auto it = handles_.find(key.value);
  return it == handles_.end() ? std::string() : it->second.path;
}

SimRegistry::Key* SimRegistry::Resolve(KeyHandle key, uint32_t needed, WinError* error) {
  *error = kErrInvalidHandle;
  uint32_t granted = kKeyAllAccess;  // the predefined roots
  if (!RootName(key)) {
    auto it = handles_.find(key.value);
    if (it == handles_.end()) return nullptr;
    granted = it->second.access;
  }
  // Every needed bit must be among the granted ones; a missing bit gives kErrAccessDenied before
  // the key is looked up.
  if ((granted & needed) != needed) {
    *error = kErrAccessDenied;
    return nullptr;
  }
  Key* k = BaseKey(key);
  // A handle whose key was deleted after it was opened finds no key and keeps kErrInvalidHandle.
  if (k) *error = kErrSuccess;
  return k;
}

KeyHandle SimRegistry::NewHandle(const std::string& path, uint32_t access, Key* key) {
  uintptr_t id = nextHandle_++;
  // The key pointer is cached with the current shape_, so BaseKey can reuse it until the tree
  // changes.
  handles_[id] = {path, KeyRights(access), key, shape_};
  return KeyHandle{id};
}

SimRegistry::Key* SimRegistry::BaseKey(KeyHandle handle) {
  // Predefined roots have no entry in handles_ and are walked by name each time.
  if (RootName(handle)) return WalkPath(PathOf(handle), false);
  auto it = handles_.find(handle.value);
  if (it == handles_.end()) return nullptr;
  Open& open = it->second;
  // A pointer cached before a key was made or deleted is replaced by walking the stored path
  // again; while nothing exists at that path, the handle resolves to null.
  if (!open.key || open.shape != shape_) {
    open.key = WalkPath(open.path, false);
    open.shape = shape_;
  }
  return open.key;
}

void SimRegistry::SetString(const std::string& keyPath, const std::string& name, const std::string& value) {
  Key* k = WalkPath(keyPath, true);
  // The value is stored with a terminating NUL under its folded name, and the spelling given is
  // kept for listing and dumping.
  k->values[NameKey(name)] = {name, RegistryValue{kRegSz, value + std::string(1, '\0')}};
  ++valueShape_;
}

void SimRegistry::SetDword(const std::string& keyPath, const std::string& name, uint32_t value) {
  Key* k = WalkPath(keyPath, true);
  std::string bytes(4, '\0');
  std::memcpy(bytes.data(), &value, 4);
  k->values[NameKey(name)] = {name, RegistryValue{kRegDword, bytes}};
  ++valueShape_;
}

void SimRegistry::AddKey(const std::string& keyPath) { WalkPath(keyPath, true); }

bool SimRegistry::KeyExists(const std::string& keyPath) const { return WalkPath(keyPath) != nullptr; }

bool SimRegistry::ValueExists(const std::string& keyPath, const std::string& name) const {
  const Key* k = WalkPath(keyPath);
  return k && k->values.count(NameKey(name));
}

std::string SimRegistry::GetString(const std::string& keyPath, const std::string& name) const {
  const Key* k = WalkPath(keyPath);
  if (!k) return {};
  auto it = k->values.find(NameKey(name));
  if (it == k->values.end()) return {};
  const std::string& d = it->second.second.data;
  // Only the text before the first NUL is returned; a missing key or value gives an empty string,
  // the same as an empty value.
  return d.substr(0, d.find('\0'));
}

// Each key, its values, then its sub-keys in order, walked with a list of
// its own rather than the stack.
void SimRegistry::DumpKey(const Key& top, const std::string& topPath, std::string* out) const {
  std::vector<std::pair<const Key*, std::string>> pending{{&top, topPath}};
  while (!pending.empty()) {
    const Key* key = pending.back().first;
    const std::string path = std::move(pending.back().second);
    pending.pop_back();
    *out += "registry " + path + "\n";
    for (const auto& [lower, value] : key->values) {
      *out += "registry " + path + " : " + (value.first.empty() ? std::string("@") : value.first) + " = " +
              DumpValue(value.second) + "\n";
    }
    // Sub-keys are pushed in reverse so that popping visits them in map order, which keeps the
    // dump stable.
    for (auto it = key->subKeys.rbegin(); it != key->subKeys.rend(); ++it) {
      pending.emplace_back(it->second.get(), path + "\\" + it->second->name);
    }
  }
}

std::string SimRegistry::Dump() const {
  std::string out;
  for (const auto& [name, root] : roots_) DumpKey(*root, name, &out);
  return out;
}

// A path below a handle is opened afresh: the handle's own access does not
// limit it, as Windows checks only the key reached.
WinError SimRegistry::OpenKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) {
  std::string base = PathOf(root);
  if (base.empty()) return kErrInvalidHandle;
  std::string path = base;
  // The stored path is rebuilt from the cut names, so it has no empty names and BaseKey can walk
  // it again later.
  for (const std::string& part : SplitPath(subKey)) path += "\\" + part;
  Key* from = BaseKey(root);
  // An empty sub-key reaches the base key itself and gives a second handle to it.
  Key* found = from ? Walk(from, subKey, false) : nullptr;
  if (!found) return kErrFileNotFound;
  *key = NewHandle(path, access, found);
  return kErrSuccess;
}

WinError SimRegistry::CreateKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) {
  std::string base = PathOf(root);
  if (base.empty()) return kErrInvalidHandle;
  std::string path = base;
  for (const std::string& part : SplitPath(subKey)) path += "\\" + part;
  Key* from = BaseKey(root);
  if (!from || !Walk(from, subKey, false)) {
    // Making a key needs the right to make one below the handle; opening an
    // existing one does not.
    WinError error;
    if (!Resolve(root, kKeyCreateSubKey, &error)) return error;
    // A base key that is gone makes Resolve fail with kErrInvalidHandle, so `from` is not null
    // past this point.
    from = BaseKey(root);
  }
  Key* made = Walk(from, subKey, true);
  *key = NewHandle(path, access, made);
  return kErrSuccess;
}

WinError SimRegistry::CloseKey(KeyHandle key) {
  if (RootName(key)) return kErrSuccess;
  // Closing a handle twice, or one never handed out, gives kErrInvalidHandle; the predefined roots
  // always close.
  return handles_.erase(key.value) ? kErrSuccess : kErrInvalidHandle;
}

WinError SimRegistry::QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) {
  WinError error;
  Key* k = Resolve(key, kKeyQueryValue, &error);
  if (!k) return error;
  auto it = k->values.find(NameKey(name));
  if (it == k->values.end()) return kErrFileNotFound;
  *value = it->second.second;
  return kErrSuccess;
}

WinError SimRegistry::SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) {
  WinError error;
  Key* k = Resolve(key, kKeySetValue, &error);
  if (!k) return error;
  // Setting an existing name replaces its data and also the spelling stored for it; valueShape_
  // moves so the value cursor starts over.
  k->values[NameKey(name)] = {name, value};
  ++valueShape_;
  return kErrSuccess;
}

WinError SimRegistry::DeleteValue(KeyHandle key, const std::string& name) {
  WinError error;
  Key* k = Resolve(key, kKeySetValue, &error);
  if (!k) return error;
  if (!k->values.erase(NameKey(name))) return kErrFileNotFound;
  ++valueShape_;
  return kErrSuccess;
}

WinError SimRegistry::DeleteKey(KeyHandle key, const std::string& subKey) {
  std::string base = PathOf(key);
  if (base.empty()) return kErrInvalidHandle;
  std::vector<std::string> parts = SplitPath(subKey);
  if (parts.empty()) return kErrAccessDenied;  // a key cannot delete itself through an empty name
  std::string parentPath = base;
  // The parent is walked from the handle's stored path, so the handle's rights are not checked,
  // and a handle whose key is gone gives kErrFileNotFound.
  for (size_t i = 0; i + 1 < parts.size(); ++i) parentPath += "\\" + parts[i];
  Key* parent = WalkPath(parentPath, false);
  if (!parent) return kErrFileNotFound;
  auto it = parent->subKeys.find(NameKey(parts.back()));
  if (it == parent->subKeys.end()) return kErrFileNotFound;
  // Only a key without sub-keys can go; its values go with it.
  if (!it->second->subKeys.empty()) return kErrAccessDenied;
  parent->subKeys.erase(it);
  ++shape_;
  ++valueShape_;  // a key made later may take the deleted one's place in memory
  return kErrSuccess;
}

WinError SimRegistry::EnumKey(KeyHandle key, uint32_t index, std::string* name) {
  WinError error;
  Key* k = Resolve(key, kKeyEnumerateSubKeys, &error);
  if (!k) return error;
  // Indexes follow the order of the folded names, and an index past the end gives kErrNoMoreItems.
  if (index >= k->subKeys.size()) return kErrNoMoreItems;
  SubKeyCursor& c = subKeyCursor_;
  // The cursor lets calls with index 0, 1, 2 ... each step the map once, so listing n keys costs n
  // steps, not about n²/2; it starts over for another key, after any change in the tree, or when
  // the index goes back.
  if (c.key != k || c.shape != shape_ || c.index > index) c = SubKeyCursor{k, shape_, 0, k->subKeys.begin()};
  for (; c.index < index; ++c.index) ++c.at;
  *name = c.at->second->name;
  return kErrSuccess;
}

WinError SimRegistry::EnumValue(KeyHandle key, uint32_t index, std::string* name) {
  WinError error;
  Key* k = Resolve(key, kKeyQueryValue, &error);
  if (!k) return error;
  if (index >= k->values.size()) return kErrNoMoreItems;
  ValueCursor& c = valueCursor_;
  // Values use the same cursor scheme, restarted by valueShape_, which every value change and
  // every key deletion moves.
  if (c.key != k || c.shape != valueShape_ || c.index > index) c = ValueCursor{k, valueShape_, 0, k->values.begin()};
  for (; c.index < index; ++c.index) ++c.at;
  *name = c.at->second.first;
  return kErrSuccess;
}

}  // namespace prunex::platform::sim
