// List views ("SysListView32"): columns, rows of text cells with an image
// and a parameter, item states and the image lists a list shows.
//
// A list view is a window of the user interface (a dialog's control, found
// with GetDlgItem); this domain is what the program asks of one once it has
// it. What a list tells its parent arrives as WM_NOTIFY with a
// ListViewNotify, through the dialog procedure.
#pragma once

#include "platform/ui.h"

namespace prunex::platform {

// The view is the low two style bits.
enum : int {
  kLvcfmtLeft = 0,
  kLvscwAutosizeUseHeader = -2,
};
enum : uint32_t {
  kLvsIcon = 0x0,
  kLvsReport = 0x1,
  kLvsSmallIcon = 0x2,
  kLvsList = 0x3,
  kLvsTypeMask = 0x3,
  kLvsShowSelAlways = 0x8,
  // Item states.
  kLvisFocused = 0x1,
  kLvisSelected = 0x2,
  // What GetNextItem looks for.
  kLvniAll = 0x0,
  kLvniFocused = 0x1,
  kLvniSelected = 0x2,
};
// Which of a list's image lists SetImageList sets.
enum : int {
  kLvsilNormal = 0,
  kLvsilSmall = 1,
};

// A list view's own notification code of WM_NOTIFY.
enum : int32_t {
  kLvnItemChanged = -101,
};

// A list view's notification. For LVN_ITEMCHANGED the item whose state
// changed (-1: every item), the state bits before and after and what changed
// (kLvifState); for NM_RCLICK the item under the pointer (-1: none) and the
// point in the list's client coordinates. Only `header` means anything for
// notifications of other controls.
struct ListViewNotify {
  NotifyHeader header;
  int32_t item = -1;
  int32_t subItem = 0;
  uint32_t newState = 0;
  uint32_t oldState = 0;
  uint32_t changed = 0;
  Point point;
  LParam param = 0;
};
enum : uint32_t {
  kLvifText = 0x1,
  kLvifImage = 0x2,
  kLvifParam = 0x4,
  kLvifState = 0x8,
};

class IListViews {
 public:
  virtual ~IListViews() = default;

  // Report-view columns and text cells.
  virtual int InsertColumn(WindowHandle list, int index, const char* heading, int width, int format) = 0;
  virtual int InsertItem(WindowHandle list, int index, const char* text) = 0;
  virtual bool SetItemText(WindowHandle list, int item, int subItem, const char* text) = 0;
  virtual std::string GetItemText(WindowHandle list, int item, int subItem) = 0;
  virtual int GetItemCount(WindowHandle list) = 0;
  virtual bool SetColumnWidth(WindowHandle list, int column, int width) = 0;
  virtual bool DeleteColumn(WindowHandle list, int column) = 0;
  virtual int GetColumnCount(WindowHandle list) = 0;
  virtual bool DeleteAllItems(WindowHandle list) = 0;
  // An item with its image index and its parameter.
  virtual int InsertItemWithImage(WindowHandle list, int index, const char* text, int image, LParam param) = 0;
  virtual int GetItemImage(WindowHandle list, int item) = 0;
  virtual LParam GetItemParam(WindowHandle list, int item) = 0;
  // The state bits of `mask` (kLvisSelected ...) set to `state`'s, on one
  // item or, with item -1, on every item. Each item that changes sends
  // LVN_ITEMCHANGED to the list's parent.
  virtual bool SetItemState(WindowHandle list, int item, uint32_t state, uint32_t mask) = 0;
  virtual uint32_t GetItemState(WindowHandle list, int item, uint32_t mask) = 0;
  virtual int GetSelectedCount(WindowHandle list) = 0;
  // The next item after `start` (-1: from the first) with the states of
  // `flags` (kLvniSelected ...), or -1.
  virtual int GetNextItem(WindowHandle list, int start, uint32_t flags) = 0;
  // Attaches an image list (the graphics domain's handle value) as kLvsilNormal
  // or kLvsilSmall and answers the one attached before.
  virtual uintptr_t SetImageList(WindowHandle list, int which, uintptr_t imageList) = 0;
};

}  // namespace prunex::platform
