// The path record CFileSpec: a path held as drive, directory, name and
// extension, filled from a folder code. Every removal step that works in a
// system folder goes through it.
#pragma once

#include "foundation/folder_code.h"
#include "text/fixed_text.h"
#include "platform/machine.h"

namespace prunex {

// Thrown by users of SetFolder that test its result; carries 1.
struct CFileSpecException {
  int code = 1;
};

class CFileSpec {
 public:
  FixedText drive;
  FixedText directory;
  FixedText name;
  FixedText extension;
  FixedText fullPath;  // scratch: the composing operations write here

  // Clears every field and fills the record from the code; true in every
  // case, also when the platform call behind the code fails (the record then
  // stays empty).
  bool SetFolder(platform::Machine& machine, int code);
  // Drive and directory composed into fullPath.
  const char* GetFolderPath();
  // All four parts composed into fullPath.
  const char* GetFullPath();
  // Adds a sub-folder (when the name is not empty), then composes all parts.
  // A directory that would grow past 259 characters empties the record.
  const char* AppendSubfolder(const char* subfolder);
  // Opens the composed path (no access, no sharing) and closes it again.
  bool FileExists(platform::Machine& machine);
  // Looks name and extension up on `searchPath` (null: the platform's
  // default order); on success the parts are those of the file found.
  bool SearchFile(platform::Machine& machine, const char* searchPath);
  void SetPath(const char* path);
  void Clear();

  friend bool operator==(const CFileSpec&, const CFileSpec&) = default;
};

// A shell folder by CSIDL with a trailing backslash; false (out untouched)
// on Win32s, for a size that is not positive, or when the path with its NUL
// does not fit into `size`.
bool GetShellFolder(platform::Machine& machine, int csidl, char* out, int size);
// The colour-profile folder: the colour library's answer, or else the
// system folder's "Color" sub-folder, created when missing.
bool GetColorFolder(platform::Machine& machine, char* out, int size);
// The folder a directory variable stands for, ending in a backslash (empty
// when its lookup failed).
FixedText DirectoryVariableFolder(platform::Machine& machine, FolderCode code);

}  // namespace prunex
