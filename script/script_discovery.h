// Where the installer leaves its uninstall scripts, and the order in which
// the loading sequence parses them.
#pragma once

#include "text/entry_list.h"
#include "text/fixed_text.h"
#include "platform/machine.h"

namespace prunex {

// Appends the full path of every "Qunz__7K.unv" in the printer driver
// folder, its sub-folder "3", the program's folder and the system folder,
// then sorts the list without regard to case, each path once. The search
// leaves the process's current folder at the program's folder. A folder whose
// lookup fails is passed over.
void FindUninstallScripts(platform::Machine& machine, EntryList& scripts);

// The script that ships beside the program: the program's folder and
// "Qunz__7K.unv". Empty when the program's folder cannot be read or the
// path would not fit its field (cut, it would name another file).
FixedText DefaultScriptPath(platform::Machine& machine);

}  // namespace prunex
