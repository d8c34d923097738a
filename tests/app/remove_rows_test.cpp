// The progress page's model: which image and font each row gets, and that
// the row table names the controls and texts the page's template has.
#include "app/remove_rows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/dialog_templates.h"
#include "resources/string_table.h"

namespace prunex {
namespace {

struct LookCase {
  int32_t rowIndex;
  bool shown;
  std::vector<int32_t> images;  // rows 0 to 8
  int32_t boldRow;              // -1: none
};

TEST(RemoveRows, RowLooksFollowTheCurrentRowOnlyWhileProgressIsShown) {
  const LookCase cases[] = {
      {4, false, {0, 0, 0, 0, 0, 0, 0, 0, 0}, -1},
      {0, true, {2, 0, 0, 0, 0, 0, 0, 0, 0}, 0},
      {4, true, {1, 1, 1, 1, 2, 0, 0, 0, 0}, 4},
      {8, true, {1, 1, 1, 1, 1, 1, 1, 1, 2}, 8},
      {9, true, {1, 1, 1, 1, 1, 1, 1, 1, 1}, -1},
  };
  for (const LookCase& c : cases) {
    std::vector<int32_t> images;
    int32_t boldRow = -1;
    for (int32_t row = 0; row < kRemovalRowCount; ++row) {
      const RowLook look = RowLookFor(row, c.rowIndex, c.shown);
      images.push_back(look.image);
      if (look.bold) {
        EXPECT_EQ(boldRow, -1) << "one bold row at most";
        boldRow = row;
      }
    }
    EXPECT_EQ(images, c.images) << "row index " << c.rowIndex << (c.shown ? " shown" : " not shown");
    EXPECT_EQ(boldRow, c.boldRow) << "row index " << c.rowIndex << (c.shown ? " shown" : " not shown");
  }
}

const resources::ControlTemplate* FindControl(const resources::DialogTemplate& dialog, int32_t id) {
  for (size_t i = 0; i < dialog.controlCount; ++i) {
    if (dialog.controls[i].id == id) return &dialog.controls[i];
  }
  return nullptr;
}

TEST(RemoveRows, EachRowIsALabelAndAnImageOfThePageTemplateWithItsTextsPlaceholder) {
  const resources::DialogTemplate* page = nullptr;
  for (size_t i = 0; i < resources::kDialogTemplateCount; ++i) {
    const char* name = resources::kDialogTemplates[i].name;
    if (name && std::strcmp(name, "IDD_REMOVE") == 0) page = &resources::kDialogTemplates[i];
  }
  ASSERT_NE(page, nullptr);
  for (size_t r = 0; r < kRemoveRows.size(); ++r) {
    const RemoveRow& row = kRemoveRows[r];
    const resources::ControlTemplate* label = FindControl(*page, row.labelId);
    const resources::ControlTemplate* image = FindControl(*page, row.imageId);
    const resources::StringEntry* text = resources::FindString(row.textId);
    ASSERT_TRUE(label && image && text) << "row " << r;
    EXPECT_EQ(std::string(label->text), std::string("<") + text->name + ">") << "row " << r;
    EXPECT_EQ(label->rect.y, 6 + 15 * static_cast<int>(r)) << "rows go down in table order";
    EXPECT_EQ(image->rect.y, 5 + 15 * static_cast<int>(r));
  }
}

}  // namespace
}  // namespace prunex
