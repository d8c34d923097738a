// The shortcut step of the removal: the shortcuts an installer put into a
// program group of the start menu (and sometimes into the startup folders)
// are deleted wherever they can lie, and a program group's folder goes once
// it is empty. On Win32s, where program groups belong to the Program
// Manager, the Program Manager is asked to delete the item instead.
#pragma once

#include "cleanup/cleanup_context.h"
#include "platform/machine.h"

namespace prunex {

// How long the step waits for a group folder to become empty.
inline constexpr uint32_t kGroupFolderWaitMs = 3000;
// How long each command to the Program Manager may take.
inline constexpr uint32_t kProgmanTimeoutMs = 5000;

// Walks the plan's `shortcuts` ("group,shortcut,location", each field in
// optional double quotes) without adjacent duplicates, sorted, from the
// last entry to the first.
//
// An entry with a shortcut deletes it (its own extension, then ".LNK",
// then ".PIF") in the group's folder under the user's and the all-users
// programs folders; with the location "STARTUP" (any case) also in the four
// startup folders, where no group is appended. A shortcut that cannot go
// now is scheduled for the restart; rebootNeeded stays as it is. On Win32s
// the shortcut goes through RemoveProgmanItem instead.
//
// An entry without a shortcut removes the group's folder under the
// all-users programs folder on the NT family (the user's elsewhere) when it
// is empty, or becomes empty within kGroupFolderWaitMs by the tick count
// (a tick count that wraps ends the wait).
//
// A location folder that cannot be found (the programs folders on Win32s,
// a failed lookup elsewhere) is skipped: the group is never appended to an
// empty folder text, which would name a folder at the drive's root. When a
// folder of the group is missing and the shortcut was in none of the
// locations found, or a group-only entry's programs folder is missing, the
// entry is noted in leftByRule ("its folder cannot be found here").
//
// Passed over: an entry whose group field is empty; a shortcut whose text
// holds a path separator or a drive colon, or names only dots and blanks
// (it would name a folder, or a file outside the location); a location
// whose lookup failed or whose path would not fit 259 characters; and, for
// the folder removal, a group that is empty once its quotes are gone or is
// no plain relative path below the programs folder (a part that is empty or
// only dots and blanks, a drive colon, a wildcard), since the folder
// removed would be the programs folder itself or one above it.
void RemoveShortcuts(CleanupContext& context);

// Asks the Program Manager, in two conversations of their own, to show the
// group ("[ShowGroup(group,1)]") and then to delete the item
// ("[DeleteItem(item)]"); the names go in as they are. True when it
// accepted both; false when there is no Program Manager, it refused or did
// not answer either command, or a name holds "[" or "]" (which would end
// the command and start another).
bool RemoveProgmanItem(platform::Machine& machine, const char* group, const char* item);

}  // namespace prunex
