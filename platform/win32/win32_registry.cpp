/*
 * Implements IRegistry with the ANSI registry calls. Each HKEY is stored in a KeyHandle's integer
 * value, and Native turns it back. Names and value data are copied into std::string with explicit
 * lengths, so binary data containing NULs survives intact.
 */
#include "platform/win32/win32_api.h"

#include "platform/win32/win32_registry.h"

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

HKEY Native(KeyHandle key) { return AsPointer<HKEY__>(key.value); }

// The registry API returns its error directly rather than through the thread's
// last error.
WinError Status(LSTATUS status) { return static_cast<WinError>(status); }

}  // namespace

// On failure `key` is left untouched. A key opened here must be released with CloseKey.
WinError Win32Registry::OpenKey(KeyHandle root, const std::string& subKey, uint32_t access,
                                KeyHandle* key) {
  HKEY h = nullptr;
  const LSTATUS s = ::RegOpenKeyExA(Native(root), subKey.c_str(), 0, access, &h);
  if (s != ERROR_SUCCESS) return Status(s);
  key->value = AsValue(h);
  return kErrSuccess;
}

WinError Win32Registry::CreateKey(KeyHandle root, const std::string& subKey, uint32_t access,
                                  KeyHandle* key) {
  HKEY h = nullptr;
  // Opens the key, creating it first if it is absent. It is stored on disk (non-volatile), and
  // whether it was created is not reported.
  const LSTATUS s = ::RegCreateKeyExA(Native(root), subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                                      access, nullptr, &h, nullptr);
  if (s != ERROR_SUCCESS) return Status(s);
  key->value = AsValue(h);
  return kErrSuccess;
}

WinError Win32Registry::CloseKey(KeyHandle key) {
  return static_cast<WinError>(::RegCloseKey(Native(key)));
}

WinError Win32Registry::QueryValue(KeyHandle key, const std::string& name, RegistryValue* value) {
  DWORD type = 0;
  DWORD size = 0;
  // A null data pointer asks only for the type and the size.
  LSTATUS s = ::RegQueryValueExA(Native(key), name.c_str(), nullptr, &type, nullptr, &size);
  std::string data;
  // The value can grow between the size query and the read: ask again.
  while (s == ERROR_SUCCESS || s == ERROR_MORE_DATA) {
    // `size` holds what the last call asked for. On ERROR_MORE_DATA, RegQueryValueExA updates it,
    // so the next pass allocates the new size. For example, a 10-byte value that grows to 14 bytes
    // gives MORE_DATA with size 14, and the second pass reads 14 bytes. Any other status ends the
    // loop.
    data.assign(size, '\0');
    s = ::RegQueryValueExA(Native(key), name.c_str(), nullptr, &type,
                           reinterpret_cast<BYTE*>(data.data()), &size);
    if (s == ERROR_SUCCESS) {
      // `size` is now what was actually stored. String data keeps whatever terminating NUL it was
      // written with.
      data.resize(size);
      value->type = type;
      value->data = std::move(data);
      return kErrSuccess;
    }
  }
  return Status(s);
}

WinError Win32Registry::SetValue(KeyHandle key, const std::string& name, const RegistryValue& value) {
  // The stored length is the full std::string size, so a string value carries a terminating NUL
  // only if `data` includes one.
  return Status(::RegSetValueExA(Native(key), name.c_str(), 0, value.type,
                                 reinterpret_cast<const BYTE*>(value.data.data()),
                                 static_cast<DWORD>(value.data.size())));
}

WinError Win32Registry::DeleteValue(KeyHandle key, const std::string& name) {
  return Status(::RegDeleteValueA(Native(key), name.c_str()));
}

WinError Win32Registry::DeleteKey(KeyHandle key, const std::string& subKey) {
  // RegDeleteKeyA fails on a key that still has subkeys; it does not delete a whole tree.
  return Status(::RegDeleteKeyA(Native(key), subKey.c_str()));
}

WinError Win32Registry::EnumKey(KeyHandle key, uint32_t index, std::string* name) {
  char buffer[256] = {};  // key names are at most 255 characters
  // `length` goes in as the buffer's 256 characters and comes back as the name's length without
  // its NUL.
  DWORD length = sizeof(buffer);
  const LSTATUS s =
      ::RegEnumKeyExA(Native(key), index, buffer, &length, nullptr, nullptr, nullptr, nullptr);
  // Enumeration ends when the index passes the last key, which the status reports as
  // ERROR_NO_MORE_ITEMS.
  if (s != ERROR_SUCCESS) return Status(s);
  name->assign(buffer, length);
  return kErrSuccess;
}

WinError Win32Registry::EnumValue(KeyHandle key, uint32_t index, std::string* name) {
  std::string buffer(16384, '\0');  // value names are at most 16383 characters
  DWORD length = static_cast<DWORD>(buffer.size());
  const LSTATUS s = ::RegEnumValueA(Native(key), index, buffer.data(), &length, nullptr, nullptr,
                                    nullptr, nullptr);
  if (s != ERROR_SUCCESS) return Status(s);
  // Trims the buffer to the name's length, which excludes the NUL.
  buffer.resize(length);
  *name = std::move(buffer);
  return kErrSuccess;
}

}  // namespace prunex::platform::win32
