// Files and folders.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

enum : uint32_t {
  kGenericRead = 0x80000000u,
  kGenericWrite = 0x40000000u,
  kFileShareRead = 0x1,
  kFileShareWrite = 0x2,
  kFileShareDelete = 0x4,
};

enum : uint32_t {
  kFileAttributeReadOnly = 0x1,
  kFileAttributeHidden = 0x2,
  kFileAttributeSystem = 0x4,
  kFileAttributeDirectory = 0x10,
  kFileAttributeArchive = 0x20,
  kFileAttributeNormal = 0x80,
  kInvalidFileAttributes = 0xFFFFFFFFu,
};

enum : uint32_t {
  kMoveFileReplaceExisting = 0x1,
  kMoveFileDelayUntilReboot = 0x4,
};

// Which file a path names, whatever its spelling: the serial number of its
// volume and the file's index there (BY_HANDLE_FILE_INFORMATION).
struct FileIdentity {
  uint32_t volume = 0;
  uint64_t index = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

struct FindData {
  std::string name;
  uint32_t attributes = 0;
  uint64_t size = 0;
};

class IFileSystem {
 public:
  virtual ~IFileSystem() = default;

  // Folder getters: the text as the platform gives it; kErrInsufficientBuffer
  // when it does not fit into `size` bytes with its NUL.
  virtual WinError GetWindowsDirectory(uint32_t size, std::string* path) = 0;
  virtual WinError GetSystemDirectory(uint32_t size, std::string* path) = 0;
  virtual WinError GetTempPath(uint32_t size, std::string* path) = 0;
  virtual WinError GetCurrentDirectory(uint32_t size, std::string* path) = 0;
  virtual WinError SetCurrentDirectory(const std::string& path) = 0;
  // Creates an empty file with a unique name (prefix, then hex digits,
  // ".tmp") in `folder` when `unique` is 0.
  virtual WinError GetTempFileName(const std::string& folder, const std::string& prefix,
                                   uint32_t unique, std::string* path) = 0;

  virtual WinError CreateDirectory(const std::string& path) = 0;
  virtual WinError RemoveDirectory(const std::string& path) = 0;

  // Opens an existing file or folder with the given access and sharing and
  // closes it again: the existence test of the system.
  virtual WinError OpenExisting(const std::string& path, uint32_t access, uint32_t share) = 0;
  // Reads a whole file while holding it open with the given sharing.
  virtual WinError ReadWholeFile(const std::string& path, uint32_t share, std::string* bytes) = 0;
  // Creates or replaces a file with the bytes.
  virtual WinError WriteWholeFile(const std::string& path, const std::string& bytes) = 0;
  // Opens an existing file for reading and writing with the given sharing
  // (CreateFileA, OPEN_EXISTING), reads it whole and closes it: a read-only
  // file gives kErrAccessDenied, as the write access is asked for.
  virtual WinError ReadFileForUpdate(const std::string& path, uint32_t share, std::string* bytes) = 0;
  // Opens an existing file for reading and writing with the given sharing,
  // writes the bytes from its start and ends the file after them
  // (SetFilePointer, WriteFile, SetEndOfFile): the file is edited in place
  // and keeps its attributes, unlike WriteWholeFile. A missing file is not
  // created.
  virtual WinError RewriteFile(const std::string& path, uint32_t share, const std::string& bytes) = 0;
  // Opens the file for appending (FILE_APPEND_DATA without FILE_WRITE_DATA,
  // CreateFile with OPEN_ALWAYS and normal attributes; the other holders'
  // access must be allowed by `share`), writes `headerIfNew` when that open
  // created the file and then `bytes`, in one write at the file's end, and
  // closes it. Every write of such a handle goes to the end, so writers that
  // share the file lose nothing of each other's: Windows appends under the
  // file's lock. (Wine takes the size and then writes at it, so two writers
  // there can meet; tests/wine/shared_log_test.cpp watches for it.) With
  // both texts empty it only opens, creating a missing file: nothing already
  // there is touched.
  // `created` says whether it was new.
  virtual WinError AppendToFile(const std::string& path, uint32_t share, const std::string& headerIfNew,
                                const std::string& bytes, bool* created) = 0;

  virtual WinError DeleteFile(const std::string& path) = 0;
  virtual WinError MoveFileEx(const std::string& from, const std::string* to, uint32_t flags) = 0;
  virtual WinError GetFileAttributes(const std::string& path, uint32_t* attributes) = 0;
  virtual WinError SetFileAttributes(const std::string& path, uint32_t attributes) = 0;
  // The entries matching a pattern ("C:\dir\*.inf"), in the platform's order.
  // kErrFileNotFound when nothing matches.
  virtual WinError FindFiles(const std::string& pattern, std::vector<FindData>* found) = 0;

  // SearchPathA: `searchPath` null means the platform's default order.
  virtual WinError SearchPath(const std::string* searchPath, const std::string& name,
                              const std::string* extension, uint32_t size,
                              std::string* found) = 0;

  // The identity of an existing file or folder, opened with no data access
  // and every sharing, so that no holder of the file stands in the way. Two
  // paths with one identity name one file (a substituted or mapped drive, a
  // hard link, a short name). A file system that cannot tell gives
  // kErrNotSupported.
  virtual WinError GetFileIdentity(const std::string& path, FileIdentity* identity) {
    (void)path;
    (void)identity;
    return kErrNotSupported;
  }

  // GetFullPathNameA: the path made absolute against the current folder,
  // and its file-name part (empty when the path ends in a separator).
  // kErrInsufficientBuffer when the full path does not fit `size` bytes
  // with its NUL. The file system is not consulted.
  virtual WinError GetFullPathName(const std::string& path, uint32_t size, std::string* full,
                                   std::string* filePart) = 0;
};

}  // namespace prunex::platform
