// The registry.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

enum : uint32_t {
  kKeyQueryValue = 0x0001,
  kKeySetValue = 0x0002,
  kKeyCreateSubKey = 0x0004,
  kKeyEnumerateSubKeys = 0x0008,
  kKeyRead = 0x20019,
  kKeyWrite = 0x20006,
  kKeyAllAccess = 0xF003F,
  // What RegOpenKeyA asks for: every right the caller may have.
  kMaximumAllowed = 0x02000000,
  kKeyWow64_32Key = 0x0200,
  kKeyWow64_64Key = 0x0100,
};

enum : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegMultiSz = 7,
};

struct RegistryValue {
  uint32_t type = kRegNone;
  std::string data;  // raw bytes; strings include their NUL as Windows stores them
};

class IRegistry {
 public:
  virtual ~IRegistry() = default;

  virtual WinError OpenKey(KeyHandle root, const std::string& subKey, uint32_t access,
                           KeyHandle* key) = 0;
  virtual WinError CreateKey(KeyHandle root, const std::string& subKey, uint32_t access,
                             KeyHandle* key) = 0;
  virtual WinError CloseKey(KeyHandle key) = 0;

  virtual WinError QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) = 0;
  virtual WinError SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) = 0;
  virtual WinError DeleteValue(KeyHandle key, const std::string& name) = 0;
  // Deletes a key without subkeys (kErrAccessDenied when it has some).
  virtual WinError DeleteKey(KeyHandle key, const std::string& subKey) = 0;

  // Enumeration by index; kErrNoMoreItems past the end.
  virtual WinError EnumKey(KeyHandle key, uint32_t index, std::string* name) = 0;
  virtual WinError EnumValue(KeyHandle key, uint32_t index, std::string* name) = 0;
};

}  // namespace prunex::platform
