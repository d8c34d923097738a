// List views on the simulated machine.
//
// A list is a control of a simulated dialog ("SysListView32"): its columns,
// rows and image lists live with its window in the simulated windows, where
// the simulated user clicks them (SimUi::ClickListRow) and the tests read
// them back (SimUi::RowsOf, ImageListOf, ColumnCount). A column width keeps
// an autosizing code as it was given. Every call on a window that does not
// exist fails as on Windows (-1, false, 0 or empty).
#pragma once

#include "platform/list_views.h"
#include "platform/sim/sim_ui.h"

namespace prunex::platform::sim {

class SimListViews : public IListViews {
 public:
  explicit SimListViews(SimUi& ui) : ui_(ui) {}

  int InsertColumn(WindowHandle list, int index, const char* heading, int width, int format) override;
  int InsertItem(WindowHandle list, int index, const char* text) override;
  bool SetItemText(WindowHandle list, int item, int subItem, const char* text) override;
  std::string GetItemText(WindowHandle list, int item, int subItem) override;
  int GetItemCount(WindowHandle list) override;
  bool SetColumnWidth(WindowHandle list, int column, int width) override;
  bool DeleteColumn(WindowHandle list, int column) override;
  int GetColumnCount(WindowHandle list) override { return ui_.ColumnCount(list); }
  bool DeleteAllItems(WindowHandle list) override;
  int InsertItemWithImage(WindowHandle list, int index, const char* text, int image, LParam param) override;
  int GetItemImage(WindowHandle list, int item) override;
  LParam GetItemParam(WindowHandle list, int item) override;
  bool SetItemState(WindowHandle list, int item, uint32_t state, uint32_t mask) override {
    return ui_.SetRowStates(list, item, state, mask);
  }
  uint32_t GetItemState(WindowHandle list, int item, uint32_t mask) override { return ui_.RowState(list, item, mask); }
  int GetSelectedCount(WindowHandle list) override;
  int GetNextItem(WindowHandle list, int start, uint32_t flags) override;
  uintptr_t SetImageList(WindowHandle list, int which, uintptr_t imageList) override;

 private:
  SimUi& ui_;
};

}  // namespace prunex::platform::sim
