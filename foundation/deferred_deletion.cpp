#include "foundation/deferred_deletion.h"

#include <string>

#include "text/fixed_text.h"
#include "text/path_parts.h"

namespace prunex {

using namespace platform;

namespace {

constexpr uint32_t kPathSize = 260;
constexpr uint32_t kClearedAttributes = kFileAttributeReadOnly | kFileAttributeHidden | kFileAttributeSystem;

// A name composed in a folder, or empty when the whole path would not fit a
// 260-byte field: cut, it would name another file.
std::string InFolder(std::string folder, const char* name) {
  if (!folder.empty() && folder.back() != '\\') folder += '\\';
  folder += name;
  return folder.size() <= FixedText::kMaxLength ? folder : std::string();
}

}  // namespace

RestartDeletionMethod RestartDeletionMethodFor(PlatformKind kind) {
  switch (kind) {
    case PK_WIN32S:
    case PK_WINNT3:
      return RestartDeletionMethod::kQwininitList;
    case PK_WIN95:
    case PK_WIN98:
    case PK_WINME:
      return RestartDeletionMethod::kWininitList;
    default:
      return RestartDeletionMethod::kDelayedMove;
  }
}

void ScheduleDeleteInWininit(Machine& machine, const char* path) {
  std::string windows;
  if (machine.files.GetWindowsDirectory(kPathSize, &windows) != kErrSuccess || windows.empty()) return;
  const std::string list = InFolder(windows, "WININIT.INI");
  if (list.empty()) return;
  std::string line = "NUL=";
  line += path;
  line += "\r\n";
  bool created = false;
  machine.files.AppendToFile(list, kFileShareRead, kWininitHeader, line, &created);
}

void ScheduleDeleteInQwininit(Machine& machine, const char* path) {
  std::string program;
  // Without the program's own path the names below would point into the
  // current folder.
  if (machine.process.GetModuleFileName(machine.process.GetModuleHandle(), kPathSize, &program) != kErrSuccess ||
      program.empty()) {
    return;
  }
  const PathParts parts = SplitPathParts(program);
  std::string folder(parts.drive);
  folder += parts.dir;
  const std::string companion = InFolder(folder, "qwininit.exe");
  const std::string list = InFolder(folder, "qwininit.ini");
  if (companion.empty() || list.empty()) return;
  if (machine.files.OpenExisting(companion, kGenericRead, kFileShareWrite) != kErrSuccess) return;
  machine.profile.WritePrivateProfileString("RENAME", path, "NUL", list.c_str());
}

void ScheduleDeleteAtRestart(Machine& machine, const CPlatformInfo& platform, const char* path) {
  switch (RestartDeletionMethodFor(platform.GetPlatformKind())) {
    case RestartDeletionMethod::kQwininitList:
      ScheduleDeleteInQwininit(machine, path);
      break;
    case RestartDeletionMethod::kWininitList:
      ScheduleDeleteInWininit(machine, path);
      break;
    case RestartDeletionMethod::kDelayedMove:
      machine.files.MoveFileEx(path, nullptr, kMoveFileDelayUntilReboot);
      break;
  }
}

bool DeleteFileNowOrLater(Machine& machine, const CPlatformInfo& platform, const char* path) {
  uint32_t attributes = 0;
  // A failed query gives no attributes to keep; setting the others' bits
  // from an invalid answer would only garble the file's attributes.
  if (machine.files.GetFileAttributes(path, &attributes) == kErrSuccess) {
    machine.files.SetFileAttributes(path, attributes & ~kClearedAttributes);
  }
  const WinError error = machine.files.DeleteFile(path);
  if (error == kErrSuccess || error == kErrInvalidFunction || error == kErrFileNotFound ||
      error == kErrPathNotFound) {
    return false;
  }
  ScheduleDeleteAtRestart(machine, platform, path);
  return true;
}

}  // namespace prunex
