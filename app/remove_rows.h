// What the removal progress page paints, as plain data: its nine rows (label,
// state image and the text of each phase) and the look of a row for the
// sequence's current row. The page's folder lists and its timer belong to the
// removal sequence (removal/removal_sequence.h).
#pragma once

#include <array>
#include <cstdint>

#include "removal/removal_sequence.h"

namespace prunex {

struct RemoveRow {
  int labelId;   // the static text that names the phase
  int imageId;   // the bitmap static the state image is drawn into
  uint32_t textId;
};

// One row per phase of the removal, top to bottom.
extern const std::array<RemoveRow, kRemovalRowCount> kRemoveRows;

// The cells of the state image list.
enum RowImage : int32_t {
  kRowPending = 0,
  kRowDone = 1,
  kRowCurrent = 2,
};

struct RowLook {
  int32_t image = kRowPending;
  bool bold = false;
};

// Until progress is shown every row is pending in the normal font; then the
// rows above the current one are done, the current one is drawn bold with
// its own image, and the rest are pending.
RowLook RowLookFor(int32_t row, int32_t rowIndex, bool progressShown);

}  // namespace prunex
