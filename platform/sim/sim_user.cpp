// The simulated user: clicks, list rows clicked and right-clicked, Enter and
// Escape, each on a window a person could reach.
#include "platform/sim/sim_ui.h"

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

// Climbs from the window through each parent and fails as soon as one is hidden or disabled, or a
// parent id no longer names a window; reaching a window whose parent is 0 succeeds. A button
// inside a hidden dialog is therefore not usable, even if the button itself is visible.
bool SimUi::Usable(WindowHandle window) const {
  const Window* w = Get(window);
  if (!w) return false;
  for (;;) {
    if (!w->visible || !w->enabled) return false;
    if (w->parent == 0) return true;
    w = Get(WindowHandle{w->parent});
    if (!w) return false;
  }
}

// Only a usable window of the "Button" class (compared with SameName) can be clicked; anything
// else gives false and nothing happens.
bool SimUi::Click(WindowHandle button) {
  const Window* w = Get(button);
  if (!w || !SameName(w->className, "Button") || !Usable(button)) return false;
  ClickButton(button);
  return true;
}

// `row` runs from -1 to the row count minus one, where -1 is a click beside the rows. With
// `control` held, only the clicked row changes. Without it, every other row is deselected, and a
// click at -1 leaves nothing selected.
bool SimUi::ClickListRow(WindowHandle list, int row, bool control) {
  const Window* w = Get(list);
  if (!w || !IsListView(*w) || !Usable(list) || row < -1 || row >= static_cast<int>(w->rows.size())) return false;
  SetFocus(list);
  if (control && row >= 0) {
    const uint32_t selected = RowState(list, row, kLvisSelected);
    // The XOR flips the selected bit: a selected row becomes focused but unselected, and an
    // unselected row becomes selected and focused. The mask keeps every other state bit as it was.
    SetRowStates(list, row, (selected ^ kLvisSelected) | kLvisFocused, kLvisSelected | kLvisFocused);
    return true;
  }
  if (control) return true;  // Control and a click beside the rows changes nothing
  // The others are deselected first, then the clicked row is selected and
  // focused.
  const int count = static_cast<int>(w->rows.size());
  for (int other = 0; other < count; ++other) {
    if (other != row) ChangeRowState(list, other, 0, kLvisSelected);
  }
  if (row >= 0) SetRowStates(list, row, kLvisSelected | kLvisFocused, kLvisSelected | kLvisFocused);
  return true;
}

// Records the click's screen position for the procedure to read. Clicking an unselected row first
// makes it the only selection. Clicking a selected row keeps a multiple selection and only takes
// the focus. The parent then gets an NM_RCLICK-style notification.
bool SimUi::RightClickListRow(WindowHandle list, int row, Point point) {
  const Window* w = Get(list);
  if (!w || !IsListView(*w) || !Usable(list) || row < -1 || row >= static_cast<int>(w->rows.size())) return false;
  messagePos_ = ClientToScreenPoint(*w, point);
  if (row >= 0 && RowState(list, row, kLvisSelected) == 0) {
    ClickListRow(list, row);
  } else {
    SetFocus(list);
  }
  // Looked up again, so that a list destroyed during the click ends the call here instead of being
  // read through the old pointer.
  w = Get(list);
  if (!w || !w->parent) return true;
  ListViewNotify notify;
  notify.header = NotifyHeader{list, static_cast<uintptr_t>(w->controlId), kNmRClick};
  notify.item = row;
  notify.point = point;
  if (row >= 0) notify.param = w->rows[row].param;
  // The notification lives on this stack frame, so the pointer passed in lParam is valid only for
  // the length of SendMessage.
  SendMessage(WindowHandle{w->parent}, kWmNotify, static_cast<WParam>(w->controlId), reinterpret_cast<LParam>(&notify));
  return true;
}

// The default push button is found among the dialog's direct children. If it exists but is
// disabled, nothing is sent and the call gives false. Its control id becomes the command; with no
// such button, the command is kIdOk and lParam is whatever GetDlgItem gives for kIdOk.
bool SimUi::PressEnter(WindowHandle window) {
  const WindowHandle dialog = TopLevelOf(window);
  if (!Usable(dialog)) return false;
  WindowHandle button;
  // The first match in the order of windows_ wins if several children carry the default style.
  for (const auto& [id, w] : windows_) {
    if (w.parent == dialog.value && SameName(w.className, "Button") && (w.style & kBsTypeMask) == kBsDefPushButton) {
      button = WindowHandle{id};
      break;
    }
  }
  int command = kIdOk;
  if (button) {
    if (!IsEnabled(button)) return false;
    command = Get(button)->controlId;
  } else {
    button = GetDlgItem(dialog, kIdOk);
  }
  SendMessage(dialog, kWmCommand, MakeWParam(static_cast<uint16_t>(command), kBnClicked),
              static_cast<LParam>(button.value));
  return true;
}

// Sends the cancel command whenever the dialog is usable, whether or not a kIdCancel control
// exists.
bool SimUi::PressEscape(WindowHandle window) {
  const WindowHandle dialog = TopLevelOf(window);
  if (!Usable(dialog)) return false;
  SendMessage(dialog, kWmCommand, MakeWParam(kIdCancel, kBnClicked),
              static_cast<LParam>(GetDlgItem(dialog, kIdCancel).value));
  return true;
}

}  // namespace prunex::platform::sim
