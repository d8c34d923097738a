// List views, instrumented. A list is named as the instrumented windows
// learnt it ("dialog NAME#ID" for a dialog's control), so the log reads the
// same whichever domain a call goes through.
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/instrumented/instrumented_ui.h"
#include "platform/list_views.h"

namespace prunex::platform::instrumented {

class InstrumentedListViews : public IListViews, Forwarding {
 public:
  InstrumentedListViews(IListViews& inner, Instruments& instruments, const InstrumentedUi& windows)
      : Forwarding(instruments), inner_(inner), windows_(windows) {}

  int InsertColumn(WindowHandle list, int index, const char* heading, int width, int format) override;
  int InsertItem(WindowHandle list, int index, const char* text) override;
  bool SetItemText(WindowHandle list, int item, int subItem, const char* text) override;
  std::string GetItemText(WindowHandle list, int item, int subItem) override;
  int GetItemCount(WindowHandle list) override;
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

 private:
  IListViews& inner_;
  const InstrumentedUi& windows_;
};

}  // namespace prunex::platform::instrumented
