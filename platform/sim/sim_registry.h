// An in-memory registry: four roots, keys and values with case-insensitive
// names, enumeration in case-insensitive order.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "platform/registry.h"

namespace prunex::platform::sim {

class SimRegistry : public IRegistry {
 public:
  SimRegistry();

  // --- set-up and inspection for tests; paths are "HKLM\Software\..." ---
  void SetString(const std::string& keyPath, const std::string& name, const std::string& value);
  void SetDword(const std::string& keyPath, const std::string& name, uint32_t value);
  void AddKey(const std::string& keyPath);
  bool KeyExists(const std::string& keyPath) const;
  bool ValueExists(const std::string& keyPath, const std::string& name) const;
  // The string value without its NUL, or "" when missing.
  std::string GetString(const std::string& keyPath, const std::string& name) const;
  // Every key and value, one line each, in a stable order.
  std::string Dump() const;
  int OpenHandleCount() const { return static_cast<int>(handles_.size()); }

  // --- IRegistry ---
  WinError OpenKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override;
  WinError CreateKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override;
  WinError CloseKey(KeyHandle key) override;
  WinError QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) override;
  WinError SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) override;
  WinError DeleteValue(KeyHandle key, const std::string& name) override;
  WinError DeleteKey(KeyHandle key, const std::string& subKey) override;
  WinError EnumKey(KeyHandle key, uint32_t index, std::string* name) override;
  WinError EnumValue(KeyHandle key, uint32_t index, std::string* name) override;

 private:
  struct Key {
    std::string name;
    std::map<std::string, std::pair<std::string, RegistryValue>> values;  // by lower-case name
    std::map<std::string, std::unique_ptr<Key>> subKeys;                 // by lower-case name
    Key() = default;
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    // Takes the tree apart without recursion: a program may make keys far
    // deeper than the stack would allow to destroy one level per call.
    ~Key();
  };
  using Values = std::map<std::string, std::pair<std::string, RegistryValue>>;
  using SubKeys = std::map<std::string, std::unique_ptr<Key>>;
  // The key behind a handle, when the handle was opened with `needed`
  // access; otherwise null with the error.
  Key* Resolve(KeyHandle key, uint32_t needed, WinError* error);
  Key* Walk(Key* from, const std::string& subPath, bool create);
  Key* WalkPath(const std::string& keyPath, bool create);
  const Key* WalkPath(const std::string& keyPath) const;
  std::string PathOf(KeyHandle key) const;
  void DumpKey(const Key& key, const std::string& path, std::string* out) const;

  std::map<std::string, std::unique_ptr<Key>> roots_;  // "HKCR", "HKCU", "HKLM", "HKU"
  struct Open {
    std::string path;  // "HKLM\..." as opened
    uint32_t access = 0;  // specific rights, generic ones mapped
    // The key the path led to, while no key has been added or deleted
    // since: walking a deep path again on every call would cost its depth.
    Key* key = nullptr;
    uint64_t shape = 0;
  };
  std::map<uintptr_t, Open> handles_;
  KeyHandle NewHandle(const std::string& path, uint32_t access, Key* key);
  // The key a handle or root names, from what the handle remembers while it
  // holds: a key deep down is opened below its parent's handle without
  // walking down from the root again.
  Key* BaseKey(KeyHandle handle);
  uintptr_t nextHandle_ = 0x1000;
  // Counts every key added or deleted, and every value added or deleted, so
  // that what was remembered of the tree can be known to be still true.
  uint64_t shape_ = 1;
  uint64_t valueShape_ = 1;
  // Where the last enumeration by index stood, so that listing a key's
  // sub-keys or values one index after another costs their number, not its
  // square.
  struct SubKeyCursor {
    const Key* key = nullptr;
    uint64_t shape = 0;
    uint32_t index = 0;
    SubKeys::const_iterator at;
  } subKeyCursor_;
  struct ValueCursor {
    const Key* key = nullptr;
    uint64_t shape = 0;
    uint32_t index = 0;
    Values::const_iterator at;
  } valueCursor_;
};

}  // namespace prunex::platform::sim
