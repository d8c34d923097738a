// Files and folders through the ANSI file API.
#pragma once

#include "platform/files.h"

namespace prunex::platform::win32 {

class Win32Files : public IFileSystem {
 public:
  WinError GetWindowsDirectory(uint32_t size, std::string* path) override;
  WinError GetSystemDirectory(uint32_t size, std::string* path) override;
  WinError GetTempPath(uint32_t size, std::string* path) override;
  WinError GetCurrentDirectory(uint32_t size, std::string* path) override;
  WinError SetCurrentDirectory(const std::string& path) override;
  WinError GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique,
                           std::string* path) override;
  WinError CreateDirectory(const std::string& path) override;
  WinError RemoveDirectory(const std::string& path) override;
  WinError OpenExisting(const std::string& path, uint32_t access, uint32_t share) override;
  WinError ReadWholeFile(const std::string& path, uint32_t share, std::string* bytes) override;
  WinError WriteWholeFile(const std::string& path, const std::string& bytes) override;
  WinError ReadFileForUpdate(const std::string& path, uint32_t share, std::string* bytes) override;
  WinError RewriteFile(const std::string& path, uint32_t share, const std::string& bytes) override;
  WinError AppendToFile(const std::string& path, uint32_t share, const std::string& headerIfNew,
                        const std::string& bytes, bool* created) override;
  WinError DeleteFile(const std::string& path) override;
  WinError MoveFileEx(const std::string& from, const std::string* to, uint32_t flags) override;
  WinError GetFileAttributes(const std::string& path, uint32_t* attributes) override;
  WinError SetFileAttributes(const std::string& path, uint32_t attributes) override;
  WinError FindFiles(const std::string& pattern, std::vector<FindData>* found) override;
  WinError SearchPath(const std::string* searchPath, const std::string& name,
                      const std::string* extension, uint32_t size, std::string* found) override;
  WinError GetFileIdentity(const std::string& path, FileIdentity* identity) override;
  WinError GetFullPathName(const std::string& path, uint32_t size, std::string* full,
                           std::string* filePart) override;
};

}  // namespace prunex::platform::win32
