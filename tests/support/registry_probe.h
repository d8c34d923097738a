// The registry as a test stages and reads it back through the platform
// layer, on any machine: independent of the steps under test, so a step
// cannot pass by agreeing with its own mistake.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "platform/machine.h"

namespace prunex::testing {

inline bool KeyExists(platform::Machine& machine, platform::KeyHandle root, const std::string& path) {
  platform::KeyHandle key;
  if (machine.registry.OpenKey(root, path, platform::kKeyRead, &key) != platform::kErrSuccess) return false;
  machine.registry.CloseKey(key);
  return true;
}

inline bool ValueExists(platform::Machine& machine, platform::KeyHandle root, const std::string& path,
                        const std::string& name) {
  platform::KeyHandle key;
  if (machine.registry.OpenKey(root, path, platform::kKeyRead, &key) != platform::kErrSuccess) return false;
  platform::RegistryValue value;
  const bool found = machine.registry.QueryValue(key, name, &value) == platform::kErrSuccess;
  machine.registry.CloseKey(key);
  return found;
}

inline void SetString(platform::Machine& machine, platform::KeyHandle root, const std::string& path,
                      const std::string& name, const std::string& text) {
  platform::KeyHandle key;
  ASSERT_EQ(machine.registry.CreateKey(root, path, platform::kKeyAllAccess, &key), platform::kErrSuccess) << path;
  machine.registry.SetValue(key, name, platform::RegistryValue{platform::kRegSz, text + std::string(1, '\0')});
  machine.registry.CloseKey(key);
}

inline void DeleteValue(platform::Machine& machine, platform::KeyHandle root, const std::string& path,
                        const std::string& name) {
  platform::KeyHandle key;
  if (machine.registry.OpenKey(root, path, platform::kKeyAllAccess, &key) != platform::kErrSuccess) return;
  machine.registry.DeleteValue(key, name);
  machine.registry.CloseKey(key);
}

// Deletes the key with everything below it, children first; a test's own
// clean-up.
inline void RemoveTree(platform::Machine& machine, platform::KeyHandle root, const std::string& path) {
  platform::KeyHandle key;
  if (machine.registry.OpenKey(root, path, platform::kKeyAllAccess, &key) != platform::kErrSuccess) return;
  std::string child;
  for (int guard = 0; guard < 100 && machine.registry.EnumKey(key, 0, &child) == platform::kErrSuccess; ++guard) {
    RemoveTree(machine, key, child);
  }
  machine.registry.CloseKey(key);
  machine.registry.DeleteKey(root, path);
}

}  // namespace prunex::testing
