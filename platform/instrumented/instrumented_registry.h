// The registry, instrumented. Keys are named by the path they were opened
// with ("HKLM\Software\..."), values as "KEY : NAME".
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/registry.h"

namespace prunex::platform::instrumented {

class InstrumentedRegistry : public IRegistry, Forwarding {
 public:
  InstrumentedRegistry(IRegistry& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError OpenKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override {
    return Opening(Operation::kRegOpenKey, root, subKey, key, [&] { return inner_.OpenKey(root, subKey, access, key); });
  }
  WinError CreateKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override {
    return Opening(Operation::kRegCreateKey, root, subKey, key,
                   [&] { return inner_.CreateKey(root, subKey, access, key); });
  }
  WinError CloseKey(KeyHandle key) override {
    std::string path = KeyPath(key);
    in_.Closed(HandleKind::kRegistryKey, key.value);
    return Coded(Operation::kRegCloseKey, path, [&] { return inner_.CloseKey(key); });
  }
  WinError QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) override {
    return Coded(Operation::kRegQueryValue, ValuePath(key, name), [&] { return inner_.QueryValue(key, name, value); });
  }
  WinError SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) override {
    return Coded(Operation::kRegSetValue, ValuePath(key, name), [&] { return inner_.SetValue(key, name, value); });
  }
  WinError DeleteValue(KeyHandle key, const std::string& name) override {
    return Coded(Operation::kRegDeleteValue, ValuePath(key, name), [&] { return inner_.DeleteValue(key, name); });
  }
  WinError DeleteKey(KeyHandle key, const std::string& subKey) override {
    return Coded(Operation::kRegDeleteKey, Join(KeyPath(key), subKey), [&] { return inner_.DeleteKey(key, subKey); });
  }
  WinError EnumKey(KeyHandle key, uint32_t index, std::string* name) override {
    return Coded(Operation::kRegEnumKey, KeyPath(key), [&] { return inner_.EnumKey(key, index, name); });
  }
  WinError EnumValue(KeyHandle key, uint32_t index, std::string* name) override {
    return Coded(Operation::kRegEnumValue, KeyPath(key), [&] { return inner_.EnumValue(key, index, name); });
  }

 private:
  template <typename F>
  WinError Opening(Operation op, KeyHandle root, const std::string& subKey, KeyHandle* key, F&& forward) {
    std::string path = Join(KeyPath(root), subKey);
    WinError e = Coded(op, path, forward);
    if (e == kErrSuccess) in_.Opened(HandleKind::kRegistryKey, key->value, path);
    return e;
  }
  std::string KeyPath(KeyHandle key) const {
    if (key == kHkeyClassesRoot) return "HKCR";
    if (key == kHkeyCurrentUser) return "HKCU";
    if (key == kHkeyLocalMachine) return "HKLM";
    if (key == kHkeyUsers) return "HKU";
    std::string path = in_.SubjectOf(HandleKind::kRegistryKey, key.value);
    return path.empty() ? Hex(key.value) : path;
  }
  static std::string Join(const std::string& base, const std::string& subKey) {
    return subKey.empty() ? base : base + "\\" + subKey;
  }
  std::string ValuePath(KeyHandle key, const std::string& name) const { return KeyPath(key) + " : " + name; }

  IRegistry& inner_;
};

}  // namespace prunex::platform::instrumented
