#include "app/remove_rows.h"

#include "resources/resource_ids.h"

static_assert(IDC_REMOVE_ROWS == prunex::kRemovalRowCount);

namespace prunex {

const std::array<RemoveRow, kRemovalRowCount> kRemoveRows = {{
    {1087, 1096, IDS_REMOVE_BUILD},
    {1088, 1097, IDS_REMOVE_DISG},
    {1089, 1098, IDS_REMOVE_PRINTER},
    {1090, 1099, IDS_REMOVE_DRIVER},
    {1091, 1100, IDS_REMOVE_MONITOR},
    {1092, 1101, IDS_REMOVE_PRN_PROC},
    {1093, 1102, IDS_REMOVE_SERVICES},
    {1094, 1103, IDS_REMOVE_REG},
    {1095, 1104, IDS_REMOVE_FILE},
}};

RowLook RowLookFor(int32_t row, int32_t rowIndex, bool progressShown) {
  if (!progressShown || row > rowIndex) return {kRowPending, false};
  if (row < rowIndex) return {kRowDone, false};
  return {kRowCurrent, true};
}

}  // namespace prunex
