// Single entries cut out of INI files in the Windows folder. The file's text
// is edited directly rather than through the profile functions, so the
// other lines keep every byte (comments, blanks, letter case).
#pragma once

#include <cstddef>

#include "cleanup/cleanup_context.h"
#include "platform/machine.h"

namespace prunex {

// For each "file,section,entry" of the plan's deleteIni list: the file's name
// and extension in the Windows folder (its own folder part does not count),
// and the entry cut when FindIniEntry reports it. Entries with a missing or
// empty field are passed over.
void RemoveIniEntries(CleanupContext& context);

// A non-zero position of a live occurrence of `key` (not preceded by ";")
// after a "[section]" header of the file, scanning up to the next "["; 0
// when there is none or the file cannot be opened for reading and writing,
// is empty or begins with a NUL byte. Any occurrence counts, also the
// beginning of a longer name or a piece of a value: the answer only says
// whether a cut is worth trying.
size_t FindIniEntry(platform::Machine& machine, const char* file, const char* section, const char* key);

// Cuts the first line of the section (the first header that matches) that
// begins with `key`, after leading blanks, from the key's first byte through
// its line feed, and rewrites the file in place. The key matches the
// beginning of a longer name ("Port" cuts "Ports=..."). Lines that begin
// with ";", occurrences inside values and later sections are left alone.
// True when the file was rewritten.
bool CutIniEntry(platform::Machine& machine, const char* file, const char* section, const char* key);

}  // namespace prunex
