// The driver package's hook libraries: one export of each, called once so
// that the package can clean up after itself.
#pragma once

#include "cleanup/component_removal.h"

namespace prunex {

// For every hook entry of the plan ("library,export"): the library's file
// (its own folder ignored) is taken from the printer driver folder, or from
// the program's folder when only that one has it; loaded with that folder
// as the current directory, its export is called with the page's
// window, that window's module instance, the program folder (ending in a
// backslash) and 0, then after a pause of one second the library is freed.
// Afterwards the program folder is the current directory.
//
// An entry is passed over when it has no comma, an empty library or export
// part, or a file name no file can have; so is a library that neither folder
// holds - it is never looked for anywhere else.
void CallHooks(ComponentRemovalContext& context);

}  // namespace prunex
