// Programs the package registered to start with Windows: a word of the
// WIN.INI load line on Win32s, a value of the machine-wide Run key on every
// other family.
#pragma once

#include "cleanup/cleanup_context.h"

namespace prunex {

// For each "display name,file word" of the plan's deleteLoadRun list, both
// non-empty after their double quotes are stripped: RemoveLoadRunEntry.
void RemoveLoadRunEntries(CleanupContext& context);

// Win32s: removes the first occurrence of the word from the load line of
// WIN.INI's "windows" section when it stands as a whole word, with one blank
// after it; the line is written back lower-cased. A load line that fills the
// 256-byte buffer may have been cut by the read and is not written back.
// Other families: deletes the value `displayName` of the Run key under
// HKEY_LOCAL_MACHINE. True when something was removed.
bool RemoveLoadRunEntry(CleanupContext& context, const char* displayName, const char* fileWord);

}  // namespace prunex
