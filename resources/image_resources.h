// The bitmaps and icons of the resource script, with the sizes
// gen_images.py draws the bitmaps at: cells of equal width side by side.
// Whoever needs a bitmap's size (a simulated machine, a check of the
// compiled resources) reads it here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "resources/resource_ids.h"

namespace prunex::resources {

struct BitmapResource {
  uint16_t id;
  int cells;
  int cellWidth;
  int height;
  constexpr int Width() const { return cells * cellWidth; }
};

inline constexpr BitmapResource kBitmapResources[] = {
    {IDB_PRINTERS_SMALL, 8, 18, 18},  // printers: bit 1 default, 2 connection, 4 alias
    {IDB_PRINTERS_LARGE, 8, 32, 32},
    {IDB_REMOVE_STATES, 3, 16, 16},  // pending, done, current
};

inline constexpr uint16_t kIconResources[] = {IDI_PRUNEX};

}  // namespace prunex::resources
