// Simulated windows: made, found, shown, placed, styled, named and
// destroyed with their children; classes, cursors, focus and repaints.
#include "platform/sim/sim_ui.h"

#include <algorithm>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

// Looks the handle up in windows_. The pointer stays good only until that window is erased.
SimUi::Window* SimUi::Get(WindowHandle w) {
  auto it = windows_.find(w.value);
  return it == windows_.end() ? nullptr : &it->second;
}

const SimUi::Window* SimUi::Get(WindowHandle w) const {
  auto it = windows_.find(w.value);
  return it == windows_.end() ? nullptr : &it->second;
}

// Each new id is two above the one before, and this function never hands out an id again, so ids
// grow in creation order.
uintptr_t SimUi::NewWindow(Window w) {
  uintptr_t id = nextWindow_;
  nextWindow_ += 2;
  windows_[id] = std::move(w);
  return id;
}

// Destroys depth-first, children before their parent. The children are collected before recursing
// because erasing from windows_ during the scan would break the loop.
void SimUi::DestroyTree(uintptr_t id) {
  std::vector<uintptr_t> children;
  for (const auto& [cid, w] : windows_) {
    if (w.parent == id) children.push_back(cid);
  }
  for (uintptr_t c : children) DestroyTree(c);
  windows_.erase(id);
  // A destroyed window's timers and waiting messages go with it.
  std::erase_if(posted_, [id](const Posted& p) { return p.window.value == id; });
  for (auto it = timers_.begin(); it != timers_.end();) {
    // erase gives the next iterator; timers are keyed by a pair whose first member is the window
    // id.
    it = it->first.first == id ? timers_.erase(it) : std::next(it);
  }
  // Foreground and focus are cleared so that neither refers to an id that is gone.
  if (foreground_.value == id) foreground_ = WindowHandle{};
  if (focus_ == id) focus_ = 0;
}

// A new top-level window has no parent and a 400 by 300 rectangle at (100, 100). It stays hidden
// until ShowWindow.
WindowHandle SimUi::CreateTopLevel(const std::string& className, const std::string& title, ModuleHandle instance) {
  Window w;
  w.instance = instance;
  w.className = className;
  w.text = title;
  w.rect = {100, 100, 500, 400};
  w.visible = false;
  return WindowHandle{NewWindow(std::move(w))};
}

bool SimUi::IsVisible(WindowHandle w) const {
  const Window* win = Get(w);
  return win && win->visible;
}

std::string SimUi::ClassOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->className : std::string();
}

std::vector<std::string> SimUi::RegisteredClasses() const {
  std::vector<std::string> out;
  for (const auto& [key, info] : classes_) out.push_back(info.className);
  return out;
}

// Looks only at top-level windows. A null class or title matches any value. The class is compared
// with SameName, the title exactly. The first match in map order is returned, or a null handle if
// none matches.
WindowHandle SimUi::FindWindow(const char* className, const char* title) {
  for (const auto& [id, w] : windows_) {
    if (w.parent != 0) continue;
    if (className && !SameName(w.className, className)) continue;
    if (title && w.text != title) continue;
    return WindowHandle{id};
  }
  return WindowHandle{};
}

// Any command other than kSwHide shows the window. kWmShowWindow is sent only when visibility
// actually changes and the window has a procedure. The result is the visibility before the call.
bool SimUi::ShowWindow(WindowHandle window, int command) {
  Window* w = Get(window);
  if (!w) return false;
  bool was = w->visible;
  w->visible = command != kSwHide;
  if (was != w->visible && w->proc) SendMessage(window, kWmShowWindow, w->visible ? 1 : 0, 0);
  return was;
}

// Z-order is not modelled; only the handle is checked.
bool SimUi::BringWindowToTop(WindowHandle window) {
  if (!Get(window)) return false;
  return true;
}

bool SimUi::SetForegroundWindow(WindowHandle window) {
  if (!Get(window)) return false;
  foreground_ = window;
  return true;
}

bool SimUi::RedrawWindow(WindowHandle window, uint32_t flags) {
  Window* w = Get(window);
  if (!w) return false;
  // Only an update made at once reaches the procedure inside the call; a
  // plain invalidation waits for a message loop, which the sim does not
  // paint from.
  if ((flags & kRdwUpdateNow) && (flags & kRdwInvalidate) && w->proc) {
    SendMessage(window, kWmPaint, 0, 0);
    // Then the children paint (a dialog has no WS_CLIPCHILDREN, so they
    // are in its update region); each shown static asks its dialog for its
    // colours with a device context of its own.
    std::vector<uintptr_t> statics;
    for (const auto& [id, child] : windows_) {
      // kRdwNoChildren skips collecting the statics, so only the window itself paints.
      if (flags & kRdwNoChildren) break;
      if (child.parent == window.value && child.visible && SameName(child.className, "Static")) statics.push_back(id);
    }
    for (uintptr_t id : statics) {
      // The dialog's procedure may destroy the dialog or a control while handling a message;
      // painting stops at that point.
      if (!Get(window) || !Get(WindowHandle{id})) break;
      const WindowHandle control{id};
      // Uses the device-context hook when one is set; otherwise each static gets a fixed number,
      // kStaticDcBase plus its id.
      const uintptr_t dc = paintDcs_.get ? paintDcs_.get(control) : kStaticDcBase + id;
      // Counts one kWmCtlColorStatic per static per repaint, which CtlColorCount reads back.
      ++ctlColors_[window.value];
      SendMessage(window, kWmCtlColorStatic, dc, static_cast<LParam>(id));
      if (paintDcs_.release) paintDcs_.release(control, dc);
    }
  }
  return true;
}

int SimUi::CtlColorCount(WindowHandle dialog) const {
  auto it = ctlColors_.find(dialog.value);
  return it == ctlColors_.end() ? 0 : it->second;
}

CursorHandle SimUi::LoadCursor(uint32_t systemCursor) {
  // The system's cursors: arrow to up arrow, then the sizing, "no", hand,
  // starting and help cursors.
  const bool known = (systemCursor >= 32512 && systemCursor <= 32516) || (systemCursor >= 32640 && systemCursor <= 32651);
  // Any id outside those two ranges gives a null cursor.
  return known ? SystemCursor(systemCursor) : CursorHandle{};
}

CursorHandle SimUi::SetCursor(CursorHandle cursor) {
  const CursorHandle previous = cursor_;
  cursor_ = cursor;
  return previous;
}

// The desktop answers with kScreen. A child's corners go through its parent's client-to-screen
// mapping, and min/max reorders x for a mirrored parent. Example: parent origin x 100, width 400,
// mirrored; a child from x 10 to 50 maps to 490 and 460, giving left 460 and right 490.
WinError SimUi::GetWindowRect(WindowHandle window, Rect* rect) {
  if (window.value == kDesktop) {
    *rect = kScreen;
    return kErrSuccess;
  }
  const Window* w = Get(window);
  if (!w) return kErrInvalidWindowHandle;
  if (const Window* parent = Get(WindowHandle{w->parent})) {
    // A child's rectangle is kept in its parent's client coordinates.
    const Point a = ClientToScreenPoint(*parent, {w->rect.left, w->rect.top});
    const Point b = ClientToScreenPoint(*parent, {w->rect.right, w->rect.bottom});
    *rect = Rect{std::min(a.x, b.x), a.y, std::max(a.x, b.x), b.y};
  } else {
    *rect = w->rect;
  }
  return kErrSuccess;
}

// insertAfter is ignored. kSwpNoSize keeps the current width and height, and kSwpNoMove keeps left
// and top. Right and bottom are always recomputed, so a move alone shifts the window. Example:
// rect (0,0,100,50) moved to (10,20) with kSwpNoSize becomes (10,20,110,70).
WinError SimUi::SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy,
                             uint32_t flags) {
  (void)insertAfter;
  Window* w = Get(window);
  if (!w) return kErrInvalidWindowHandle;
  int width = (flags & kSwpNoSize) ? w->rect.Width() : cx;
  int height = (flags & kSwpNoSize) ? w->rect.Height() : cy;
  if (!(flags & kSwpNoMove)) {
    w->rect.left = x;
    w->rect.top = y;
  }
  w->rect.right = w->rect.left + width;
  w->rect.bottom = w->rect.top + height;
  return kErrSuccess;
}

WinError SimUi::GetClassInfo(ModuleHandle instance, const char* className, WindowClassInfo* info) {
  (void)instance;
  // The module is ignored, so a class is found by name alone. A null name is looked up as an empty
  // one.
  auto it = classes_.find(NameKey(className ? className : ""));
  if (it == classes_.end()) return kErrClassDoesNotExist;
  *info = it->second;
  return kErrSuccess;
}

WinError SimUi::RegisterClass(const WindowClassInfo& info) {
  std::string key = NameKey(info.className);
  // An empty name is refused, and a second registration of the same name leaves the first in
  // place.
  if (key.empty()) return kErrInvalidParameter;
  if (classes_.count(key)) return kErrClassAlreadyExists;
  classes_[key] = info;
  return kErrSuccess;
}

intptr_t SimUi::SetWindowLongPtr(WindowHandle window, int index, intptr_t value) {
  // Style indices go through the 32-bit path; the int32_t cast sign-extends a style with its top
  // bit set.
  if (index == kGwlStyle || index == kGwlExStyle) {
    return static_cast<int32_t>(SetWindowLong(window, index, static_cast<uint32_t>(value)));
  }
  Window* w = Get(window);
  if (!w) return 0;
  // operator[] creates the slot with 0, so the first write to an index returns 0.
  intptr_t old = w->longs[index];
  w->longs[index] = value;
  return old;
}

intptr_t SimUi::GetWindowLongPtr(WindowHandle window, int index) {
  Window* w = Get(window);
  if (!w) return 0;
  // The module handle comes from the instance field, not from the stored longs.
  if (index == kGwlpHInstance) return static_cast<intptr_t>(w->instance.value);
  if (index == kGwlStyle || index == kGwlExStyle) return static_cast<int32_t>(GetWindowLong(window, index));
  auto it = w->longs.find(index);
  return it == w->longs.end() ? 0 : it->second;
}

bool SimUi::SetWindowText(WindowHandle window, const char* text) {
  Window* w = Get(window);
  if (!w) return false;
  w->text = text ? text : "";
  return true;
}

std::string SimUi::GetWindowText(WindowHandle window) {
  const Window* w = Get(window);
  return w ? w->text : std::string();
}

// Follows parent links up to a window with no parent. An unknown handle comes back unchanged.
WindowHandle SimUi::TopLevelOf(WindowHandle w) const {
  const Window* win = Get(w);
  while (win && win->parent != 0) {
    w = WindowHandle{win->parent};
    win = Get(w);
  }
  return w;
}

WindowHandle SimUi::GetParent(WindowHandle window) {
  const Window* w = Get(window);
  if (!w) return WindowHandle{};
  if (w->parent) return WindowHandle{w->parent};
  // A pop-up's "parent" is its owner; other top-level windows have none.
  return (w->style & kWsPopup) ? WindowHandle{w->owner} : WindowHandle{};
}

// Breadth-first search: each pass scans every window for those whose parent is in the current
// level. The root itself is never matched. The result is the first match in map order at the
// shallowest depth.
WindowHandle SimUi::FindDescendant(WindowHandle root, int controlId) const {
  // Windows are numbered as they are made, so a breadth of ids in order
  // finds a page's control before a control of a dialog the page opened.
  std::vector<uintptr_t> level{root.value};
  while (!level.empty()) {
    std::vector<uintptr_t> next;
    for (const auto& [id, window] : windows_) {
      if (std::find(level.begin(), level.end(), window.parent) == level.end()) continue;
      if (window.controlId == controlId) return WindowHandle{id};
      next.push_back(id);
    }
    level = std::move(next);
  }
  return WindowHandle{};
}

WindowHandle SimUi::ParentOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? WindowHandle{win->parent} : WindowHandle{};
}

bool SimUi::DestroyWindow(WindowHandle window) {
  if (!Get(window)) return false;
  DestroyTree(window.value);
  return true;
}

// The origin of a child comes from mapping its top-left and top-right corners through the parent,
// so in a mirrored parent the smaller x, the top-right corner, gives the left edge.
Point SimUi::ClientOrigin(const Window& w) const {
  // Simulated windows have no frame: the client area is the whole window.
  if (const Window* parent = Get(WindowHandle{w.parent})) {
    const Point a = ClientToScreenPoint(*parent, {w.rect.left, w.rect.top});
    const Point b = ClientToScreenPoint(*parent, {w.rect.right, w.rect.top});
    return {std::min(a.x, b.x), a.y};
  }
  return {w.rect.left, w.rect.top};
}

// Example for a mirrored window at origin x 100 and width 400: client x 10 maps to screen x 490.
Point SimUi::ClientToScreenPoint(const Window& w, Point client) const {
  const Point origin = ClientOrigin(w);
  // A mirrored window counts x from its right edge leftwards.
  if (w.exStyle & kWsExLayoutRtl) return {origin.x + w.rect.Width() - client.x, origin.y + client.y};
  return {origin.x + client.x, origin.y + client.y};
}

bool SimUi::ScreenToClient(WindowHandle window, Point* point) {
  const Window* w = Get(window);
  if (!w || !point) return false;
  const Point origin = ClientOrigin(*w);
  if (w->exStyle & kWsExLayoutRtl) {
    // Mirroring is its own inverse: screen x 490 with origin 100 and width 400 gives back client x
    // 10.
    point->x = origin.x + w->rect.Width() - point->x;
  } else {
    point->x -= origin.x;
  }
  point->y -= origin.y;
  return true;
}

bool SimUi::MoveWindow(WindowHandle window, int x, int y, int cx, int cy, bool repaint) {
  Window* w = Get(window);
  if (!w) return false;
  // The rectangle is stored as given, in the parent's client coordinates for a child. A repaint
  // goes through the immediate-update path of RedrawWindow.
  w->rect = Rect{x, y, x + cx, y + cy};
  if (repaint) RedrawWindow(window, kRdwInvalidate | kRdwUpdateNow);
  return true;
}

WinError SimUi::GetClientRect(WindowHandle window, Rect* rect) {
  const Window* w = Get(window);
  if (!w) return kErrInvalidWindowHandle;
  *rect = Rect{0, 0, w->rect.Width(), w->rect.Height()};
  return kErrSuccess;
}

Rect SimUi::ChildRect(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->rect : Rect{};
}

bool SimUi::EnableWindow(WindowHandle window, bool enable) {
  Window* w = Get(window);
  if (!w) return false;
  const bool wasDisabled = !w->enabled;
  w->enabled = enable;
  // A window that is disabled loses the keyboard focus.
  if (!enable && focus_ == window.value) focus_ = 0;
  // Answers whether the window was disabled before this call, not whether it is enabled now.
  return wasDisabled;
}

bool SimUi::IsEnabled(WindowHandle w) const {
  const Window* win = Get(w);
  return win && win->enabled;
}

WindowHandle SimUi::SetFocus(WindowHandle window) {
  const WindowHandle previous{focus_};
  // A null handle clears the focus. An unknown non-null handle leaves the focus unchanged and
  // gives a null handle. Visibility and enabled state are not checked.
  if (window && !Get(window)) return WindowHandle{};
  focus_ = window.value;
  return previous;
}

uint32_t SimUi::StyleOf(WindowHandle w) const {
  const Window* win = Get(w);
  if (!win) return 0;
  // Visibility and the disabled state live in their own fields, so they are merged into the style
  // here. SetWindowLong keeps them out of the style field.
  return win->style | (win->visible ? kWsVisible : 0u) | (win->enabled ? 0u : kWsDisabled);
}

uint32_t SimUi::ExStyleOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->exStyle : 0;
}

uint32_t SimUi::GetWindowLong(WindowHandle window, int index) {
  if (index == kGwlStyle) return StyleOf(window);
  if (index == kGwlExStyle) return ExStyleOf(window);
  return static_cast<uint32_t>(GetWindowLongPtr(window, index));
}

uint32_t SimUi::SetWindowLong(WindowHandle window, int index, uint32_t value) {
  Window* w = Get(window);
  if (!w) return 0;
  if (index == kGwlStyle) {
    const uint32_t previous = StyleOf(window);
    // The flags change; nothing is shown or hidden by it.
    w->visible = (value & kWsVisible) != 0;
    w->enabled = (value & kWsDisabled) == 0;
    w->style = value & ~(kWsVisible | kWsDisabled);
    return previous;
  }
  if (index == kGwlExStyle) {
    const uint32_t previous = w->exStyle;
    w->exStyle = value;
    return previous;
  }
  // Other indices go to SetWindowLongPtr with the value sign-extended from 32 bits.
  return static_cast<uint32_t>(SetWindowLongPtr(window, index, static_cast<int32_t>(value)));
}

std::string SimUi::TextOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->text : std::string();
}

uintptr_t SimUi::IconOf(WindowHandle w, WParam which) const {
  const Window* win = Get(w);
  if (!win) return 0;
  // Icons are kept per `which` key; an unset key gives 0.
  auto it = win->icons.find(which);
  return it == win->icons.end() ? 0 : it->second;
}

uintptr_t SimUi::FontOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->font : 0;
}

}  // namespace prunex::platform::sim
