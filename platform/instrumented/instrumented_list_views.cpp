#include "platform/instrumented/instrumented_list_views.h"

namespace prunex::platform::instrumented {

int InstrumentedListViews::InsertColumn(WindowHandle list, int index, const char* heading, int width, int format) {
  return Valued(Operation::kListViewInsertColumn, Cat(windows_.Name(list), " ", Text(heading)), -1,
                [&] { return inner_.InsertColumn(list, index, heading, width, format); });
}

int InstrumentedListViews::InsertItem(WindowHandle list, int index, const char* text) {
  return Valued(Operation::kListViewInsertItem, Cat(windows_.Name(list), " ", Text(text)), -1,
                [&] { return inner_.InsertItem(list, index, text); });
}

bool InstrumentedListViews::SetItemText(WindowHandle list, int item, int subItem, const char* text) {
  return Valued(Operation::kListViewSetItemText, Cat(windows_.Name(list), " ", Text(text)), false,
                [&] { return inner_.SetItemText(list, item, subItem, text); });
}

std::string InstrumentedListViews::GetItemText(WindowHandle list, int item, int subItem) {
  return Plain(Operation::kListViewGetItemText, windows_.Name(list),
               [&] { return inner_.GetItemText(list, item, subItem); });
}

int InstrumentedListViews::GetItemCount(WindowHandle list) {
  return Plain(Operation::kListViewGetItemCount, windows_.Name(list), [&] { return inner_.GetItemCount(list); });
}

bool InstrumentedListViews::SetColumnWidth(WindowHandle list, int column, int width) {
  return Valued(Operation::kListViewSetColumnWidth, Cat(windows_.Name(list), " ", column), false,
                [&] { return inner_.SetColumnWidth(list, column, width); });
}

bool InstrumentedListViews::DeleteColumn(WindowHandle list, int column) {
  return Valued(Operation::kListViewDeleteColumn, Cat(windows_.Name(list), " ", column), false,
                [&] { return inner_.DeleteColumn(list, column); });
}

int InstrumentedListViews::GetColumnCount(WindowHandle list) {
  return Plain(Operation::kListViewGetColumnCount, windows_.Name(list), [&] { return inner_.GetColumnCount(list); });
}

bool InstrumentedListViews::DeleteAllItems(WindowHandle list) {
  return Valued(Operation::kListViewDeleteAllItems, windows_.Name(list), false, [&] { return inner_.DeleteAllItems(list); });
}

int InstrumentedListViews::InsertItemWithImage(WindowHandle list, int index, const char* text, int image, LParam param) {
  return Valued(Operation::kListViewInsertItemWithImage, Cat(windows_.Name(list), " ", Text(text), " image ", image), -1,
                [&] { return inner_.InsertItemWithImage(list, index, text, image, param); });
}

int InstrumentedListViews::GetItemImage(WindowHandle list, int item) {
  return Plain(Operation::kListViewGetItemImage, windows_.Name(list), [&] { return inner_.GetItemImage(list, item); });
}

LParam InstrumentedListViews::GetItemParam(WindowHandle list, int item) {
  return Plain(Operation::kListViewGetItemParam, windows_.Name(list), [&] { return inner_.GetItemParam(list, item); });
}

bool InstrumentedListViews::SetItemState(WindowHandle list, int item, uint32_t state, uint32_t mask) {
  return Valued(Operation::kListViewSetItemState, Cat(windows_.Name(list), " ", item, " ", Hex(state), "/", Hex(mask)), false,
                [&] { return inner_.SetItemState(list, item, state, mask); });
}

uint32_t InstrumentedListViews::GetItemState(WindowHandle list, int item, uint32_t mask) {
  return Plain(Operation::kListViewGetItemState, windows_.Name(list), [&] { return inner_.GetItemState(list, item, mask); });
}

int InstrumentedListViews::GetSelectedCount(WindowHandle list) {
  return Plain(Operation::kListViewGetSelectedCount, windows_.Name(list), [&] { return inner_.GetSelectedCount(list); });
}

int InstrumentedListViews::GetNextItem(WindowHandle list, int start, uint32_t flags) {
  return Plain(Operation::kListViewGetNextItem, windows_.Name(list), [&] { return inner_.GetNextItem(list, start, flags); });
}

uintptr_t InstrumentedListViews::SetImageList(WindowHandle list, int which, uintptr_t imageList) {
  return Plain(Operation::kListViewSetImageList, Cat(windows_.Name(list), " ", which, " ", Hex(imageList)),
               [&] { return inner_.SetImageList(list, which, imageList); });
}

}  // namespace prunex::platform::instrumented
