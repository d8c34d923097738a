// Error codes of this program's own, answered by its machine wrappers where
// no call of the system failed. Bit 29 marks a code as an application's:
// no system call answers one, so a report can never take it for the
// machine's own refusal.
#pragma once

#include "platform/types.h"

namespace prunex::platform {

// A change that was not made because what it would lose could not be saved
// first (the backup set, backup/backup_machine.h).
inline constexpr WinError kErrBackupFailed = 0x20000001;

}  // namespace prunex::platform
