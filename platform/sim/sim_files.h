// An in-memory file system: drive C:, case-insensitive names, attributes,
// files held open by other programs, and listings in case-insensitive order;
// on request a drive letter that stands for a folder of C: (as a substituted
// or mapped drive does) and a disk that fills up.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/files.h"

namespace prunex::platform::sim {

class SimFiles : public IFileSystem {
 public:
  SimFiles();

  // --- set-up and inspection for tests (no fault injection, not logged) ---
  void SetWindowsDirectory(const std::string& path) { windowsDir_ = path; }
  void SetSystemDirectory(const std::string& path) { systemDir_ = path; }
  void SetTempPathText(const std::string& path) { tempDir_ = path; }
  // Creates the file and every folder above it.
  void AddFile(const std::string& path, const std::string& bytes = "", uint32_t attributes = kFileAttributeArchive);
  void AddFolder(const std::string& path);
  // Another program holds the file open with this sharing (0: no sharing).
  void HoldOpen(const std::string& path, uint32_t share);
  void Release(const std::string& path);
  bool Exists(const std::string& path) const;
  bool IsFolder(const std::string& path) const;
  // kErrSuccess when the path exists, else the error an open would give
  // (file or path not found).
  WinError ExistenceError(const std::string& path) const;
  std::string Contents(const std::string& path) const;
  // The folders the machine names, then every file and folder with its
  // attributes and contents, and the moves waiting for the restart; one
  // line each, in a stable order.
  std::string Dump() const;
  // Every file and folder in listing order, for describing the machine.
  struct Entry {
    std::string path;
    bool folder = false;
    uint32_t attributes = 0;
    std::string bytes;
    bool heldOpen = false;
    uint32_t heldShare = 0;
  };
  std::vector<Entry> Entries() const;
  // Paths on drive `letter` name the files below `folder` from now on, as
  // "subst" or a drive mapped to a share makes them: one file, two
  // spellings that no name rule joins. GetFullPathName keeps the letter.
  void SubstituteDrive(char letter, const std::string& folder);
  // From now on the files may hold `bytes` more than they hold now, in all:
  // a write that would go past that fails with kErrDiskFull and writes
  // nothing (a file being replaced is left empty, as a create that
  // truncated it would leave it). Deleting and shrinking make room again.
  void LimitFreeSpace(uint64_t bytes);
  // Takes the file or folder away with everything below it, whatever holds it.
  void Remove(const std::string& path);
  // Absolute, backslash-separated form of a path against the current
  // folder, a substituted drive's letter replaced by its folder.
  std::string Absolute(const std::string& path) const;
  // The nearest file or folder above the path that is there (the drive's
  // root at the least), as created.
  std::string NearestAbove(const std::string& path) const;

  // --- IFileSystem ---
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

  // Folder of the program for the default search order; set by SimMachine.
  void SetProgramFolder(const std::string& folder) { programDir_ = folder; }
  // Moves recorded with kMoveFileDelayUntilReboot, in order ("" target: delete).
  const std::vector<std::pair<std::string, std::string>>& PendingRenames() const { return pending_; }
  // What a restart does to the files: the programs that held files open are
  // gone, and the recorded moves are carried out in order (a deletion of a
  // folder only when it is empty; a move only onto a free name) and
  // forgotten.
  void CarryOutAtRestart();

 private:
  struct Node {
    std::string path;  // as created, absolute
    bool folder = false;
    uint32_t attributes = 0;
    std::string bytes;
    bool heldOpen = false;
    uint32_t heldShare = 0;
    uint64_t index = 0;  // the file's identity on the drive; kept by a move
  };
  // The absolute form with a substituted drive's letter still in it.
  std::string Lexical(const std::string& path) const;
  // kErrDiskFull when a file growing from `before` to `after` bytes would
  // not fit.
  WinError Room(uint64_t before, uint64_t after) const;
  uint64_t UsedBytes() const;
  static std::string Key(const std::string& absolute);
  static std::string Parent(const std::string& absolute);
  Node* Find(const std::string& path);
  const Node* Find(const std::string& path) const;
  bool ParentIsFolder(const std::string& absolute) const;
  WinError CheckSharing(const Node& node, uint32_t access, uint32_t share) const;
  WinError OpenForUpdate(const std::string& path, uint32_t share, Node** node);
  void MakeFolders(const std::string& absolute);
  // The path with its folder's name as that folder spells it (a name given
  // in another case still names that folder); the last name as given.
  std::string SpelledInParent(const std::string& absolute) const;

  std::map<std::string, Node, std::less<>> nodes_;  // by lower-case absolute path
  std::string windowsDir_ = "C:\\windows";
  std::string systemDir_ = "C:\\windows\\system32";
  std::string tempDir_ = "C:\\users\\admin\\Temp\\";
  std::string currentDir_ = "C:\\";
  std::string programDir_;
  std::vector<std::pair<std::string, std::string>> pending_;
  uint32_t nextTemp_ = 1;
  uint64_t nextIndex_ = 1;
  std::map<char, std::string> substitutes_;  // upper-case drive letter: folder on C:
  bool limited_ = false;
  uint64_t capacity_ = 0;  // bytes the files may hold in all, when limited_
};

}  // namespace prunex::platform::sim
