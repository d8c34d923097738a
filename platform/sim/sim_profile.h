// INI profiles read from and written to a file system with the platform's
// rules: a file name without a folder lives in the Windows folder, WIN.INI is
// "win.ini" there (no name at all; an empty name is no file), section and
// key names compare with A-Z folded, only the first of duplicate sections
// and keys counts, blanks around names and values are removed and so is one
// pair of double or single quotes around a value; a ";" line is left out of
// listings; a line without "=" is no key; a NUL byte does not end the file.
// Values are cut to the buffer as the ANSI profile functions cut them.
// Writes rewrite the whole file and are logged as
//   "WritePrivateProfileString FILE [SECTION] KEY=VALUE"
//   "WritePrivateProfileString FILE [SECTION] KEY (delete)"
//   "WritePrivateProfileString FILE [SECTION] (delete)".
// Any IFileSystem will do: the simulated machine's, or a read-only view of a
// real folder for the console tool.
#pragma once

#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/profile.h"

namespace prunex::platform::sim {

class SimProfile : public IProfile {
 public:
  explicit SimProfile(IFileSystem& files);

  uint32_t GetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                   char* buffer, uint32_t size, const char* file) override;
  uint32_t GetPrivateProfileSection(const char* section, char* buffer, uint32_t size,
                                    const char* file) override;
  WinError WritePrivateProfileString(const char* section, const char* key, const char* value,
                                     const char* file) override;
  uint32_t GetProfileString(const char* section, const char* key, const char* defaultValue,
                            char* buffer, uint32_t size) override;
  WinError WriteProfileString(const char* section, const char* key, const char* value) override;
  uint32_t GetPrivateProfileInt(const char* section, const char* key, int32_t defaultValue,
                                const char* file) override;

  // For setting a machine up: the entries written in order with exactly the
  // result of one WritePrivateProfileString each, but the file read and
  // written once, so that thousands of entries cost their number, not its
  // square. The first error stops the writes, as it would stop the calls.
  struct Entry {
    std::string section, key, value;
  };
  WinError WritePrivateProfileStrings(const char* file, const std::vector<Entry>& entries);

 private:
  std::string Resolve(const char* file) const;
  std::string ReadFile(const std::string& path) const;
  uint32_t ReadString(const char* section, const char* key, const char* defaultValue, char* buffer,
                      uint32_t size, const std::string& path);
  WinError WriteString(const char* section, const char* key, const char* value, const std::string& path);

  IFileSystem& files_;
};

}  // namespace prunex::platform::sim
