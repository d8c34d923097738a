// Files and folders, instrumented; the subject of a call is the path as the
// program gave it.
#pragma once

#include <string_view>

#include "platform/files.h"
#include "platform/instrumented/forwarding.h"

namespace prunex::platform::instrumented {

class InstrumentedFiles : public IFileSystem, Forwarding {
 public:
  InstrumentedFiles(IFileSystem& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  WinError GetWindowsDirectory(uint32_t size, std::string* path) override {
    return Coded(Operation::kGetWindowsDirectory, "", [&] { return inner_.GetWindowsDirectory(size, path); });
  }
  WinError GetSystemDirectory(uint32_t size, std::string* path) override {
    return Coded(Operation::kGetSystemDirectory, "", [&] { return inner_.GetSystemDirectory(size, path); });
  }
  WinError GetTempPath(uint32_t size, std::string* path) override {
    return Coded(Operation::kGetTempPath, "", [&] { return inner_.GetTempPath(size, path); });
  }
  WinError GetCurrentDirectory(uint32_t size, std::string* path) override {
    return Coded(Operation::kGetCurrentDirectory, "", [&] { return inner_.GetCurrentDirectory(size, path); });
  }
  WinError SetCurrentDirectory(const std::string& path) override {
    return Coded(Operation::kSetCurrentDirectory, path, [&] { return inner_.SetCurrentDirectory(path); });
  }
  WinError GetTempFileName(const std::string& folder, const std::string& prefix, uint32_t unique,
                           std::string* path) override {
    return Coded(Operation::kGetTempFileName, folder,
                 [&] { return inner_.GetTempFileName(folder, prefix, unique, path); });
  }
  WinError CreateDirectory(const std::string& path) override {
    return Coded(Operation::kCreateDirectory, path, [&] { return inner_.CreateDirectory(path); });
  }
  WinError RemoveDirectory(const std::string& path) override {
    return Coded(Operation::kRemoveDirectory, path, [&] { return inner_.RemoveDirectory(path); });
  }
  WinError OpenExisting(const std::string& path, uint32_t access, uint32_t share) override {
    return Coded(Operation::kOpenExisting, path, [&] { return inner_.OpenExisting(path, access, share); });
  }
  WinError ReadWholeFile(const std::string& path, uint32_t share, std::string* bytes) override {
    return Coded(Operation::kReadWholeFile, path, [&] { return inner_.ReadWholeFile(path, share, bytes); });
  }
  WinError WriteWholeFile(const std::string& path, const std::string& bytes) override {
    return Coded(Operation::kWriteWholeFile, path, [&] { return inner_.WriteWholeFile(path, bytes); });
  }
  WinError ReadFileForUpdate(const std::string& path, uint32_t share, std::string* bytes) override {
    return Coded(Operation::kReadFileForUpdate, path, [&] { return inner_.ReadFileForUpdate(path, share, bytes); });
  }
  WinError RewriteFile(const std::string& path, uint32_t share, const std::string& bytes) override {
    return Coded(Operation::kRewriteFile, path, [&] { return inner_.RewriteFile(path, share, bytes); });
  }
  WinError AppendToFile(const std::string& path, uint32_t share, const std::string& headerIfNew,
                        const std::string& bytes, bool* created) override {
    // The appended line names what a restart list schedules.
    std::string_view line(bytes);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    return Coded(Operation::kAppendToFile, Cat(path, " += ", std::string(line)),
                 [&] { return inner_.AppendToFile(path, share, headerIfNew, bytes, created); });
  }
  WinError DeleteFile(const std::string& path) override {
    return Coded(Operation::kDeleteFile, path, [&] { return inner_.DeleteFile(path); });
  }
  WinError MoveFileEx(const std::string& from, const std::string* to, uint32_t flags) override {
    return Coded(Operation::kMoveFileEx, Cat(from, " -> ", to ? *to : std::string("(delete)")),
                 [&] { return inner_.MoveFileEx(from, to, flags); });
  }
  WinError GetFileAttributes(const std::string& path, uint32_t* attributes) override {
    return Coded(Operation::kGetFileAttributes, path, [&] { return inner_.GetFileAttributes(path, attributes); });
  }
  WinError SetFileAttributes(const std::string& path, uint32_t attributes) override {
    return Coded(Operation::kSetFileAttributes, path, [&] { return inner_.SetFileAttributes(path, attributes); });
  }
  WinError FindFiles(const std::string& pattern, std::vector<FindData>* found) override {
    return Coded(Operation::kFindFiles, pattern, [&] { return inner_.FindFiles(pattern, found); });
  }
  WinError SearchPath(const std::string* searchPath, const std::string& name, const std::string* extension,
                      uint32_t size, std::string* found) override {
    return Coded(Operation::kSearchPath, name,
                 [&] { return inner_.SearchPath(searchPath, name, extension, size, found); });
  }
  WinError GetFileIdentity(const std::string& path, FileIdentity* identity) override {
    return Coded(Operation::kGetFileIdentity, path, [&] { return inner_.GetFileIdentity(path, identity); });
  }
  WinError GetFullPathName(const std::string& path, uint32_t size, std::string* full,
                           std::string* filePart) override {
    return Coded(Operation::kGetFullPathName, path,
                 [&] { return inner_.GetFullPathName(path, size, full, filePart); });
  }

 private:
  IFileSystem& inner_;
};

}  // namespace prunex::platform::instrumented
