/*
 * Passes each INI call straight to its ANSI profile function with no buffering or conversion. The
 * Get calls return the counts and values the platform reports, and the Write calls turn its BOOL
 * into a WinError through BoolResult. Functions without "Private" in their names use the system
 * profile instead of a named file.
 */
#include "platform/win32/win32_profile.h"

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {

uint32_t Win32Profile::GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                               char* buffer, uint32_t size, const char* file) {
  return ::GetPrivateProfileStringA(section, key, defaultValue, buffer, size, file);
}

// The section comes back as NUL-separated key=value lines, followed by one extra NUL.
uint32_t Win32Profile::GetPrivateProfileSection(const char* section, char* buffer, uint32_t size,
                                                const char* file) {
  return ::GetPrivateProfileSectionA(section, buffer, size, file);
}

WinError Win32Profile::WritePrivateProfileString(const char* section, const char* key, const char* value,
                                                 const char* file) {
  // A null key deletes the whole section, and a null value deletes just the key.
  return BoolResult(::WritePrivateProfileStringA(section, key, value, file));
}

uint32_t Win32Profile::GetProfileString(const char* section, const char* key, const char* defaultValue,
                                        char* buffer, uint32_t size) {
  return ::GetProfileStringA(section, key, defaultValue, buffer, size);
}

WinError Win32Profile::WriteProfileString(const char* section, const char* key, const char* value) {
  return BoolResult(::WriteProfileStringA(section, key, value));
}

uint32_t Win32Profile::GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                                            const char* file) {
  return ::GetPrivateProfileIntA(section, key, defaultValue, file);
}

}  // namespace prunex::platform::win32
