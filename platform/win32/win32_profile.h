// INI profiles through the platform's own profile functions.
#pragma once

#include "platform/profile.h"

namespace prunex::platform::win32 {

// Holds no state. Every method maps one-to-one onto a platform profile function.
class Win32Profile : public IProfile {
 public:
  // Returns the characters copied, not counting the final NUL. A result of size minus one means
  // the text was cut.
  uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, uint32_t size, const char* file) override;
  // Returns the characters copied; a result of size minus two means the section was cut.
  uint32_t GetPrivateProfileSection(const char* section, char* buffer, uint32_t size,
                                    const char* file) override;
  WinError WritePrivateProfileString(const char* section, const char* key, const char* value,
                                     const char* file) override;
  uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, uint32_t size) override;
  // Writes to the system profile, not a named file.
  WinError WriteProfileString(const char* section, const char* key, const char* value) override;
  uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                                const char* file) override;
};

}  // namespace prunex::platform::win32
