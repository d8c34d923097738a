// Values under the machine's RunOnce key, set and read with the real API
// (not through the adapter under test).
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

namespace prunex::wine_tests {

inline constexpr char kRunOnceKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce";

// Creates the key when it is missing and stores the value as a REG_SZ string; a failed create or
// set records a fatal failure and returns from this helper, so the test itself keeps running
// without the value.
inline void SetRunOnceValue(const char* name) {
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char data[] = "C:\\windows\\notepad.exe";
  // sizeof data counts the terminating null, so the stored string carries its null as REG_SZ data
  // should.
  ASSERT_EQ(::RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data), sizeof data), ERROR_SUCCESS);
  ::RegCloseKey(key);
}

inline bool RunOnceValueExists(const char* name) {
  HKEY key = nullptr;
  // A key that cannot be opened for reading counts as having no such value.
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  // Only success of the query is checked; the value's type and data are not read.
  const bool exists = ::RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  ::RegCloseKey(key);
  return exists;
}

inline void DeleteRunOnceValue(const char* name) {
  HKEY key = nullptr;
  // Nothing is deleted when the key cannot be opened, and a failed delete is ignored, so this can
  // run as clean-up whether or not the value was set.
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kRunOnceKey, 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
  ::RegDeleteValueA(key, name);
  ::RegCloseKey(key);
}

}  // namespace prunex::wine_tests
