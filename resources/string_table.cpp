#include "resources/string_table.h"

#include <algorithm>

namespace prunex::resources {

const StringEntry* FindString(uint32_t id) {
  const StringEntry* end = kStringTable + kStringTableSize;
  const StringEntry* it =
      std::lower_bound(kStringTable, end, id, [](const StringEntry& e, uint32_t v) { return e.id < v; });
  return (it != end && it->id == id) ? it : nullptr;
}

}  // namespace prunex::resources
