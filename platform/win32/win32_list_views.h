// List views through the common controls' list messages (LVM_...), ANSI
// texts. Setting an item's state may run the parent dialog's procedure; what
// it throws comes out of the call (win32_escaped.h).
#pragma once

#include "platform/list_views.h"

namespace prunex::platform::win32 {

class Win32ListViews : public IListViews {
 public:
  int InsertColumn(WindowHandle list, int index, const char* heading, int width, int format) override;
  int InsertItem(WindowHandle list, int index, const char* text) override;
  bool SetItemText(WindowHandle list, int item, int subItem, const char* text) override;
  std::string GetItemText(WindowHandle list, int item, int subItem) override;
  int GetItemCount(WindowHandle list) override;
  // An autosizing width keeps the heading whole where the list would cut it.
  bool SetColumnWidth(WindowHandle list, int column, int width) override;
  bool DeleteColumn(WindowHandle list, int column) override;
  int GetColumnCount(WindowHandle list) override;
  bool DeleteAllItems(WindowHandle list) override;
  int InsertItemWithImage(WindowHandle list, int index, const char* text, int image, LParam param) override;
  int GetItemImage(WindowHandle list, int item) override;
  LParam GetItemParam(WindowHandle list, int item) override;
  bool SetItemState(WindowHandle list, int item, uint32_t state, uint32_t mask) override;
  uint32_t GetItemState(WindowHandle list, int item, uint32_t mask) override;
  int GetSelectedCount(WindowHandle list) override;
  int GetNextItem(WindowHandle list, int start, uint32_t flags) override;
  uintptr_t SetImageList(WindowHandle list, int which, uintptr_t imageList) override;
};

}  // namespace prunex::platform::win32
