#include "platform/sim/sim_list_views.h"

#include <algorithm>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

int SimListViews::InsertColumn(WindowHandle list, int index, const char* heading, int width, int format) {
  (void)format;
  SimUi::Window* w = ui_.Get(list);
  if (!w) return -1;
  if (index < 0 || index > static_cast<int>(w->columns.size())) index = static_cast<int>(w->columns.size());
  w->columns.insert(w->columns.begin() + index, {heading ? heading : "", width});
  return index;
}

int SimListViews::InsertItem(WindowHandle list, int index, const char* text) {
  return InsertItemWithImage(list, index, text, 0, 0);
}

bool SimListViews::SetItemText(WindowHandle list, int item, int subItem, const char* text) {
  SimUi::Window* w = ui_.Get(list);
  if (!w || item < 0 || item >= static_cast<int>(w->rows.size()) || subItem < 0) return false;
  auto& cells = w->rows[item].cells;
  if (static_cast<int>(cells.size()) <= subItem) cells.resize(subItem + 1);
  cells[subItem] = text ? text : "";
  return true;
}

std::string SimListViews::GetItemText(WindowHandle list, int item, int subItem) {
  const SimUi::Window* w = ui_.Get(list);
  if (!w || item < 0 || item >= static_cast<int>(w->rows.size()) || subItem < 0) return {};
  const auto& cells = w->rows[item].cells;
  return subItem < static_cast<int>(cells.size()) ? cells[subItem] : std::string();
}

int SimListViews::GetItemCount(WindowHandle list) {
  const SimUi::Window* w = ui_.Get(list);
  return w ? static_cast<int>(w->rows.size()) : 0;
}

bool SimListViews::SetColumnWidth(WindowHandle list, int column, int width) {
  SimUi::Window* w = ui_.Get(list);
  if (!w || column < 0 || column >= static_cast<int>(w->columns.size())) return false;
  // Autosizing widths are negative codes; the sim keeps the code as given.
  w->columns[column].second = width;
  return true;
}

bool SimListViews::DeleteColumn(WindowHandle list, int column) {
  SimUi::Window* w = ui_.Get(list);
  if (!w || column < 0 || column >= static_cast<int>(w->columns.size())) return false;
  w->columns.erase(w->columns.begin() + column);
  for (SimListRow& row : w->rows) {
    if (column < static_cast<int>(row.cells.size())) row.cells.erase(row.cells.begin() + column);
    if (row.cells.empty()) row.cells.emplace_back();
  }
  return true;
}

bool SimListViews::DeleteAllItems(WindowHandle list) {
  SimUi::Window* w = ui_.Get(list);
  if (!w) return false;
  w->rows.clear();
  return true;
}

int SimListViews::InsertItemWithImage(WindowHandle list, int index, const char* text, int image, LParam param) {
  SimUi::Window* w = ui_.Get(list);
  if (!w) return -1;
  if (index < 0 || index > static_cast<int>(w->rows.size())) index = static_cast<int>(w->rows.size());
  SimListRow row;
  row.cells.emplace_back(text ? text : "");
  row.image = image;
  row.param = param;
  w->rows.insert(w->rows.begin() + index, std::move(row));
  return index;
}

int SimListViews::GetItemImage(WindowHandle list, int item) {
  const SimUi::Window* w = ui_.Get(list);
  if (!w || item < 0 || item >= static_cast<int>(w->rows.size())) return -1;
  return w->rows[item].image;
}

LParam SimListViews::GetItemParam(WindowHandle list, int item) {
  const SimUi::Window* w = ui_.Get(list);
  if (!w || item < 0 || item >= static_cast<int>(w->rows.size())) return 0;
  return w->rows[item].param;
}

int SimListViews::GetSelectedCount(WindowHandle list) {
  const SimUi::Window* w = ui_.Get(list);
  if (!w) return 0;
  return static_cast<int>(
      std::count_if(w->rows.begin(), w->rows.end(), [](const SimListRow& r) { return (r.state & kLvisSelected) != 0; }));
}

int SimListViews::GetNextItem(WindowHandle list, int start, uint32_t flags) {
  const SimUi::Window* w = ui_.Get(list);
  if (!w) return -1;
  const uint32_t wanted = flags & (kLvniFocused | kLvniSelected);
  for (int row = start < -1 ? 0 : start + 1; row < static_cast<int>(w->rows.size()); ++row) {
    if ((w->rows[row].state & wanted) == wanted) return row;
  }
  return -1;
}

uintptr_t SimListViews::SetImageList(WindowHandle list, int which, uintptr_t imageList) {
  SimUi::Window* w = ui_.Get(list);
  if (!w || (which != kLvsilNormal && which != kLvsilSmall)) return 0;
  const uintptr_t previous = w->imageLists[which];
  w->imageLists[which] = imageList;
  return previous;
}

// --- what the list views and the simulated user share, kept in the list's window ---

int SimUi::ColumnCount(WindowHandle list) const {
  const Window* w = Get(list);
  return w ? static_cast<int>(w->columns.size()) : 0;
}

bool SimUi::IsListView(const Window& w) { return SameName(w.className, "SysListView32"); }

void SimUi::ChangeRowState(WindowHandle list, int row, uint32_t state, uint32_t mask) {
  Window* w = Get(list);
  if (!w || row < 0 || row >= static_cast<int>(w->rows.size())) return;
  const uint32_t before = w->rows[row].state;
  const uint32_t after = (before & ~mask) | (state & mask);
  if (after == before) return;
  w->rows[row].state = after;
  ListViewNotify notify;
  notify.header = NotifyHeader{list, static_cast<uintptr_t>(w->controlId), kLvnItemChanged};
  notify.item = row;
  notify.newState = after;
  notify.oldState = before;
  notify.changed = kLvifState;
  notify.param = w->rows[row].param;
  if (w->parent) SendMessage(WindowHandle{w->parent}, kWmNotify, static_cast<WParam>(w->controlId),
                             reinterpret_cast<LParam>(&notify));
}

bool SimUi::SetRowStates(WindowHandle list, int item, uint32_t state, uint32_t mask) {
  Window* w = Get(list);
  if (!w) return false;
  const int count = static_cast<int>(w->rows.size());
  if (item < -1 || item >= count) return false;
  if (item == -1) {
    // One item at most has the focus, so it is not given to all of them.
    if (state & kLvisFocused) mask &= ~kLvisFocused;
    for (int row = 0; row < count && Get(list); ++row) ChangeRowState(list, row, state, mask);
    return true;
  }
  if ((mask & state & kLvisFocused) != 0) {
    // Focusing an item takes the focus from the one that had it.
    for (int row = 0; row < count; ++row) {
      const Window* again = Get(list);
      if (!again || row >= static_cast<int>(again->rows.size())) break;
      if (row != item && (again->rows[row].state & kLvisFocused)) ChangeRowState(list, row, 0, kLvisFocused);
    }
  }
  ChangeRowState(list, item, state, mask);
  return true;
}

uint32_t SimUi::RowState(WindowHandle list, int item, uint32_t mask) const {
  const Window* w = Get(list);
  if (!w || item < 0 || item >= static_cast<int>(w->rows.size())) return 0;
  return w->rows[item].state & mask;
}

std::vector<SimListRow> SimUi::RowsOf(WindowHandle list) const {
  const Window* w = Get(list);
  return w ? w->rows : std::vector<SimListRow>{};
}

uintptr_t SimUi::ImageListOf(WindowHandle list, int which) const {
  const Window* w = Get(list);
  if (!w || (which != kLvsilNormal && which != kLvsilSmall)) return 0;
  return w->imageLists[which];
}

}  // namespace prunex::platform::sim
