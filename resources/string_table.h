// The program's string table as data, for the build that has no resource
// section to load from. Generated from resources/strings.txt, like the
// resource script's STRINGTABLE, so both carry the same entries.
#pragma once

#include <cstddef>
#include <cstdint>

namespace prunex::resources {

struct StringEntry {
  uint32_t id;
  const char* name;       // its IDS_ name
  uint32_t storedUnits;   // UTF-16 units the resource stores, trailing NULs included
  const char* utf8;       // the text as loading gives it (up to the first NUL)
  const char* ansi;       // the same in code page 936, as LoadStringA gives it there
};

// Sorted by id.
extern const StringEntry kStringTable[];
extern const size_t kStringTableSize;

// The entry `id`, or nullptr when the table has none.
const StringEntry* FindString(uint32_t id);

}  // namespace prunex::resources
