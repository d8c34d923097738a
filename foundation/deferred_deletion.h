// Deleting a file now, or at the next restart when it cannot go now, by the
// method the running platform offers: the delayed move of the NT line, the
// WININIT.INI rename list of the 9x line, or the maker's own delayed-rename
// list ("qwininit") on Win32s and NT 3.x. Every removal step that deletes
// files goes through here.
#pragma once

#include "foundation/platform_kind.h"
#include "foundation/platform_info.h"
#include "platform/machine.h"

namespace prunex {

enum class RestartDeletionMethod {
  kDelayedMove,   // MoveFileEx with no new name, delayed until the restart
  kWininitList,   // a "NUL=" line at the end of the Windows folder's WININIT.INI
  kQwininitList,  // a key of [RENAME] in the program folder's qwininit.ini
};

RestartDeletionMethod RestartDeletionMethodFor(PlatformKind kind);

// The first line of a WININIT.INI this program creates.
inline constexpr char kWininitHeader[] = "[RENAME]\r\n";

// Schedules the file by the method of the platform's kind. Nothing is
// reported: a list that cannot be written leaves the file as it is.
void ScheduleDeleteAtRestart(platform::Machine& machine, const CPlatformInfo& platform, const char* path);
// The two list methods on their own; the Win32s leftovers use the
// delayed-rename list whatever the platform.
void ScheduleDeleteInWininit(platform::Machine& machine, const char* path);
// Written only while the program folder holds "qwininit.exe", the maker's
// program that carries the list out.
void ScheduleDeleteInQwininit(platform::Machine& machine, const char* path);

// Clears the read-only, hidden and system attributes and deletes the file.
// When the deletion fails for any reason but "invalid function", "file not
// found" or "path not found", the file is scheduled for the restart and the
// answer is true; otherwise (deleted, or not there) false.
bool DeleteFileNowOrLater(platform::Machine& machine, const CPlatformInfo& platform, const char* path);

}  // namespace prunex
