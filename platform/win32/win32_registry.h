// The registry through the ANSI registry API; key handles carry the HKEY.
#pragma once

#include "platform/registry.h"

namespace prunex::platform::win32 {

// Holds no state. KeyHandles from OpenKey and CreateKey must be released with CloseKey.
class Win32Registry : public IRegistry {
 public:
  WinError OpenKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override;
  WinError CreateKey(KeyHandle root, const std::string& subKey, uint32_t access, KeyHandle* key) override;
  WinError CloseKey(KeyHandle key) override;
  WinError QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) override;
  WinError SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) override;
  WinError DeleteValue(KeyHandle key, const std::string& name) override;
  WinError DeleteKey(KeyHandle key, const std::string& subKey) override;
  // Returns one name per index, counting up from zero until the status reports that there are no
  // more items.
  WinError EnumKey(KeyHandle key, uint32_t index, std::string* name) override;
  WinError EnumValue(KeyHandle key, uint32_t index, std::string* name) override;
};

}  // namespace prunex::platform::win32
