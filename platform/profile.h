// INI profiles (private files and WIN.INI), with the platform's own rules:
// a file name without a folder lives in the Windows folder, only the first of
// duplicate sections counts, one pair of quotes around a value is removed.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

class IProfile {
 public:
  virtual ~IProfile() = default;

  // GetPrivateProfileStringA: copies at most size - 1 bytes of the value (or
  // `defaultValue`) into `buffer` and returns the count copied. A null
  // section lists the section names, a null key the keys of the section, as
  // a multi-string.
  virtual uint32_t GetPrivateProfileString(const char* section, const char* key,
                                           const char* defaultValue, char* buffer,
                                           uint32_t size, const char* file) = 0;
  // GetPrivateProfileIntA: the value read as a number (blanks, a sign and a
  // "0x" prefix allowed; reading stops at the first character that is no
  // digit, so a text gives 0); `defaultValue` when the key is missing or
  // empty.
  virtual uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                                        const char* file) = 0;
  // GetPrivateProfileSectionA: the "key=value" lines of a section as a
  // multi-string.
  virtual uint32_t GetPrivateProfileSection(const char* section, char* buffer, uint32_t size,
                                            const char* file) = 0;
  // WritePrivateProfileStringA: a null key deletes the section, a null value
  // the key. Returns kErrSuccess or the error.
  virtual WinError WritePrivateProfileString(const char* section, const char* key,
                                             const char* value, const char* file) = 0;
  // The WIN.INI forms.
  virtual uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue,
                                    char* buffer, uint32_t size) = 0;
  virtual WinError WriteProfileString(const char* section, const char* key, const char* value) = 0;
};

}  // namespace prunex::platform
