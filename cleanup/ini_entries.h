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
// and the entry cut when FindIniEntry reports it. When the section holds no
// line of the key but another entry whose name begins with it ("Ports=" for
// "Port"), that entry stays and the plan's entry is noted in leftByRule as
// not the family's. Entries with a missing or empty field are passed over.
void RemoveIniEntries(CleanupContext& context);

// The key's own line of a section: after the blanks that begin it, the key
// (any letter case), blanks, then "=". A line whose name only begins with
// the key ("Ports=" for "Port", "docx=" for "doc") is another entry; lines
// that begin with ";", occurrences inside values and lines without "=" are
// none. The section is the one of the first "[section]" header standing at
// the start of a line (any letter case), up to the next header.

// The position of the key's own line in the file's bytes (never 0, as the
// header comes first); 0 when there is none, or the file cannot be opened
// for reading and writing, is empty or begins with a NUL byte.
size_t FindIniEntry(platform::Machine& machine, const char* file, const char* section, const char* key);

// Cuts the key's own line from the key's first byte through its line feed
// (the blanks before the key stay) and rewrites the file in place; every
// other byte stays. Only the first such line of the section goes. True when
// the file was rewritten: the entry's own line went.
bool CutIniEntry(platform::Machine& machine, const char* file, const char* section, const char* key);

}  // namespace prunex
