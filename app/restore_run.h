// prunex.exe /RESTORE:FOLDER: puts back what a removal's backup set saved
// (backup/restore.h), with /QUIET, /LOG: and /REPORT: as for a removal.
//
// Nothing but those three options may go with it (exit code 87, nothing
// changed). It holds the instance name a removal holds, so a restore never
// runs beside a removal (1618). A set the restore refuses (a journal or a
// saved file that does not match its digest, a missing file) changes
// nothing and ends with 1603; a restore in which some item could not be put
// back ends with 1627 (run it again once the cause is mended: what is there
// already is left as it is); 0 when every item was restored or was there
// already. Each item is a line of the log and a message of the report.
// Without /QUIET the result is shown in a message box as well.
#pragma once

#include <string>

#include "app/run_record.h"
#include "foundation/cmd_line_options.h"
#include "platform/machine.h"

namespace prunex {

inline constexpr int kRestorePartlyDone = 1627;

int RunRestore(platform::Machine& machine, platform::ModuleHandle instance, const CCmdLineOptions& options,
               RunRecorder& recorder, OutputCheck check);

}  // namespace prunex
