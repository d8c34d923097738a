// The first removing step: the selected printers go with their queues, their
// class key, their USB device nodes and their per-user traces; when the
// default printer went, another remaining printer takes its place and the
// user is told.
#pragma once

#include "text/fixed_text.h"
#include "foundation/platform_info.h"
#include "foundation/removal_page.h"
#include "platform/machine.h"
#include "script/profile_database.h"

namespace prunex {

// What the progress page lends the step.
struct PrinterRemovalContext {
  platform::Machine& machine;
  IRemovalPage& page;  // owner of the default-printer messages
  const CPlatformInfo& platform;
  CProfileDatabase& database;  // its printer records and its removal plan
  FixedText defaultScript;     // the program's folder and "Qunz__7K.unv"
};

// Removes every printer record that is neither kept, foreign nor already
// removed, in list order, and marks it removed; on the 9x line it queues
// the printer's two registry keys in the removal plan. When a deleted printer
// was the default, the last record that stays becomes the default (message
// 160), or the user learns that no printer is left (message 159).
// Each printer's UniqueID is read before it is deleted; the class keys and
// the USB nodes are dealt with after the walk, once it is known which
// printers stay (docs/removal-safety.md). A UniqueID that is empty or names
// no key below HKEY_CLASSES_ROOT is passed over; a class sub-key that cannot
// be deleted is emptied first, at most 16 levels down, and where that does
// not free it the deletion of that key's sub-keys stops. The printers the
// inventory left out (`printersLeftOut`) are noted in `leftByRule`, list
// "printers", since the notes are emptied when the removal starts.
void RemoveSelectedPrinters(PrinterRemovalContext& context);

// Makes the printer the default: the default attribute in its settings, the
// WIN.INI "device" line (not on the 9x line) and the announcement of the
// change. True when it was made the default.
bool MakeDefaultPrinter(PrinterRemovalContext& context, const char* printerName);

}  // namespace prunex
