/*
 * Simulates the window manager for tests: windows, classes, dialog templates, a posted-message
 * queue and timers all live in this object, and the clock moves only when RunMessageLoop,
 * SendMessageTimeout or a message box asks it to. SendMessage is the hub. It calls a dialog's
 * procedure and applies the dialog manager's defaults, or handles the message itself for windows
 * without a procedure (buttons, progress bars, list views, other programs' windows).
 * DialogBoxParam builds a dialog from a template, runs the driver a test queued for it inside a
 * ModalLoop, and destroys the dialog afterwards. User actions such as Click, ClickListRow,
 * PressEnter and PressEscape change control state and send the WM_COMMAND or WM_NOTIFY a real
 * control would send. Because any procedure can destroy windows, code that has sent a message
 * looks its window up again before going on.
 */
#include "platform/sim/sim_ui.h"

#include <algorithm>
#include <stdexcept>

#include "common/text.h"
#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {
// The standard Windows dialog class. The constructor registers it, and templates that name no
// class of their own use it.
constexpr const char* kDialogClass = "#32770";

// Marks a modal loop as running for as long as it lives, also when a dialog
// procedure throws through it.
class ModalLoop {
 public:
  // Pushes the window onto the modal stack that InnermostModalEnded reads. MessageBox pushes 0,
  // which never counts as ended.
  ModalLoop(std::vector<uintptr_t>& loops, uintptr_t window) : loops_(loops) { loops_.push_back(window); }
  // Pops in the destructor, so the stack stays balanced even when a driver or procedure throws.
  ~ModalLoop() { loops_.pop_back(); }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

 private:
  std::vector<uintptr_t>& loops_;
};
}  // namespace

// Registering the dialog class here is what lets FindTemplate accept templates without a class;
// without it every dialog creation would fail.
SimUi::SimUi(SimClock& clock) : clock_(clock) {
  WindowClassInfo dialog;
  dialog.className = kDialogClass;
  dialog.style = 0x0808;  // double clicks, save bits
  dialog.windowExtra = 30;
  classes_[NameKey(kDialogClass)] = dialog;
}

// A named template is keyed by its name through NameKey. A numeric one becomes "#" plus the id, so
// id 101 gives "#101".
std::string SimUi::TemplateKey(ResourceName name) {
  if (name.text) return NameKey(name.text);
  std::string key(1, '#');  // built in two steps: GCC 12 warns falsely on "#" + string
  key += std::to_string(name.id);
  return key;
}

// Returns nullptr for a handle that was never made or was destroyed. Callers look up again after
// any SendMessage, since the procedure may have destroyed the window.
SimUi::Window* SimUi::Get(WindowHandle w) {
  auto it = windows_.find(w.value);
  return it == windows_.end() ? nullptr : &it->second;
}

const SimUi::Window* SimUi::Get(WindowHandle w) const {
  auto it = windows_.find(w.value);
  return it == windows_.end() ? nullptr : &it->second;
}

// Ids step by 2 and are not handed out again, so a later window always has a larger id;
// FindDescendant and ClickButton rely on that order.
uintptr_t SimUi::NewWindow(Window w) {
  uintptr_t id = nextWindow_;
  nextWindow_ += 2;
  windows_[id] = std::move(w);
  return id;
}

// Destroys depth first, children before their parent. Children are collected before recursing
// because erasing while walking windows_ would break the walk. No message is sent to any
// procedure.
void SimUi::DestroyTree(uintptr_t id) {
  std::vector<uintptr_t> children;
  for (const auto& [cid, w] : windows_) {
    if (w.parent == id) children.push_back(cid);
  }
  for (uintptr_t c : children) DestroyTree(c);
  windows_.erase(id);
  // A destroyed window's timers and waiting messages go with it.
  std::erase_if(posted_, [id](const Posted& p) { return p.window.value == id; });
  // Timers are keyed by the (window, timer id) pair, so the pair's first member is the window.
  for (auto it = timers_.begin(); it != timers_.end();) {
    it = it->first.first == id ? timers_.erase(it) : std::next(it);
  }
  // Foreground and focus are cleared so that neither is left pointing at a destroyed window.
  if (foreground_.value == id) foreground_ = WindowHandle{};
  if (focus_ == id) focus_ = 0;
}

// A second template under the same key replaces the first.
void SimUi::AddTemplate(ResourceName name, SimDialogTemplate tpl) { templates_[TemplateKey(name)] = std::move(tpl); }

// Drivers queue per template; each DialogBoxParam for that template takes the oldest one.
void SimUi::OnDialog(ResourceName name, DialogDriver driver) { drivers_[TemplateKey(name)].push_back(std::move(driver)); }

// The fallback used when the queue is empty; it is not consumed, and a later call replaces it.
void SimUi::OnEveryDialog(ResourceName name, DialogDriver driver) { everyDialogDrivers_[TemplateKey(name)] = std::move(driver); }

// Stands in for another program's window: it has no procedure, starts hidden, and sits at 100,100
// with size 400 by 300. Messages to it take SendMessage's default path and are recorded as foreign
// messages.
WindowHandle SimUi::CreateTopLevel(const std::string& className, const std::string& title, ModuleHandle instance) {
  Window w;
  w.instance = instance;
  w.className = className;
  w.text = title;
  w.rect = {100, 100, 500, 400};
  w.visible = false;
  return WindowHandle{NewWindow(std::move(w))};
}

// Looks at the window's own flag only, not its parents'; Usable checks the whole chain.
bool SimUi::IsVisible(WindowHandle w) const {
  const Window* win = Get(w);
  return win && win->visible;
}

std::string SimUi::ClassOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->className : std::string();
}

// Returns the names as registered, in the class map's key order.
std::vector<std::string> SimUi::RegisteredClasses() const {
  std::vector<std::string> out;
  for (const auto& [key, info] : classes_) out.push_back(info.className);
  return out;
}

int SimUi::ColumnCount(WindowHandle list) const {
  const Window* w = Get(list);
  return w ? static_cast<int>(w->columns.size()) : 0;
}

// A 0 on top (an open message box) never ends. A dialog counts as ended once EndDialog ran on it
// or once it no longer exists.
bool SimUi::InnermostModalEnded() const {
  if (modalLoops_.empty() || modalLoops_.back() == 0) return false;
  const Window* w = Get(WindowHandle{modalLoops_.back()});
  return !w || w->ended;
}

// From then on SendMessage to the window returns 0 and counts a send that would hang, and
// SendMessageTimeout waits out its timeout.
void SimUi::StopAnswering(WindowHandle w) {
  if (Window* window = Get(w)) window->answers = false;
}

// Runs the loop for the given time from now. For example, a 100 ms timer set at 0 followed by
// AdvanceTime(250) fires at 100 and 200, then the clock rests at 250.
void SimUi::AdvanceTime(uint64_t milliseconds) { RunMessageLoop(clock_.Now() + milliseconds); }

// Posted messages are all handled before any timer. After that, the earliest due timer no later
// than until runs, ties going to the timer set first. The loop returns early, without moving the
// clock to until, once the innermost modal dialog has ended; that is how a driver's wait ends when
// its dialog closes.
void SimUi::RunMessageLoop(uint64_t until) {
  for (;;) {
    if (InnermostModalEnded()) return;
    if (!posted_.empty()) {
      Posted p = posted_.front();
      posted_.pop_front();
      // A message whose window has gone since it was posted is dropped.
      if (Get(p.window)) SendMessage(p.window, p.message, p.wParam, p.lParam);
      continue;
    }
    auto next = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
      if (it->second.due > until) continue;
      if (next == timers_.end() || it->second.due < next->second.due ||
          (it->second.due == next->second.due && it->second.order < next->second.order)) {
        next = it;
      }
    }
    // No timer is due by until, so the loop is done.
    if (next == timers_.end()) break;
    clock_.AdvanceTo(next->second.due);
    // The next period counts from now, before the procedure runs: a nested
    // loop inside it sees the timer fall due again.
    next->second.due = clock_.Now() + next->second.period;
    // The key is copied out because the procedure may kill the timer, which erases the entry next
    // points to.
    const auto [window, id] = next->first;
    SendMessage(WindowHandle{window}, kWmTimer, id, 0);
  }
  // AdvanceTo is called even with nothing left to run, so time always reaches until on a normal
  // exit.
  clock_.AdvanceTo(until);
}

// Only top-level windows are searched, and the first match in map order wins. A null argument
// matches any window; the class compares through SameName and the title must match exactly.
WindowHandle SimUi::FindWindow(const char* className, const char* title) {
  for (const auto& [id, w] : windows_) {
    if (w.parent != 0) continue;
    if (className && !SameName(w.className, className)) continue;
    if (title && w.text != title) continue;
    return WindowHandle{id};
  }
  return WindowHandle{};
}

// Any command except kSwHide shows the window. The return value is the earlier visibility, and
// WM_SHOWWINDOW is sent only when visibility changes and the window has a procedure.
bool SimUi::ShowWindow(WindowHandle window, int command) {
  Window* w = Get(window);
  if (!w) return false;
  bool was = w->visible;
  w->visible = command != kSwHide;
  if (was != w->visible && w->proc) SendMessage(window, kWmShowWindow, w->visible ? 1 : 0, 0);
  return was;
}

// No z-order is kept, so only the handle's existence decides the result.
bool SimUi::BringWindowToTop(WindowHandle window) {
  if (!Get(window)) return false;
  return true;
}

// Records the window until it is destroyed or another takes its place.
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
    // Counts each immediate paint; PaintCount reads the count.
    ++paints_[window.value];
    SendMessage(window, kWmPaint, 0, 0);
    // Then the children paint (a dialog has no WS_CLIPCHILDREN, so they
    // are in its update region); each shown static asks its dialog for its
    // colours with a device context of its own.
    std::vector<uintptr_t> statics;
    // Ids are gathered before any message goes out, since a procedure may add or destroy windows.
    // kRdwNoChildren stops the gathering at once, leaving no statics.
    for (const auto& [id, child] : windows_) {
      if (flags & kRdwNoChildren) break;
      if (child.parent == window.value && child.visible && SameName(child.className, "Static")) statics.push_back(id);
    }
    for (uintptr_t id : statics) {
      // Stops when an earlier colour message destroyed the dialog or this static.
      if (!Get(window) || !Get(WindowHandle{id})) break;
      const WindowHandle control{id};
      // Without a get hook, each static receives its own made-up handle, kStaticDcBase plus its
      // id; release is called only when that hook is set.
      const uintptr_t dc = paintDcs_.get ? paintDcs_.get(control) : kStaticDcBase + id;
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

int SimUi::PaintCount(WindowHandle window) const {
  auto it = paints_.find(window.value);
  return it == paints_.end() ? 0 : it->second;
}

// Any other id gives a null handle.
CursorHandle SimUi::LoadCursor(uint32_t systemCursor) {
  // The system's cursors: arrow to up arrow, then the sizing, "no", hand,
  // starting and help cursors.
  const bool known = (systemCursor >= 32512 && systemCursor <= 32516) || (systemCursor >= 32640 && systemCursor <= 32651);
  return known ? SystemCursor(systemCursor) : CursorHandle{};
}

// Returns the cursor set before, which may be null.
CursorHandle SimUi::SetCursor(CursorHandle cursor) {
  const CursorHandle previous = cursor_;
  cursor_ = cursor;
  return previous;
}

// The desktop handle reports the whole simulated screen.
WinError SimUi::GetWindowRect(WindowHandle window, Rect* rect) {
  if (window.value == kDesktop) {
    *rect = kScreen;
    return kErrSuccess;
  }
  const Window* w = Get(window);
  if (!w) return kErrInvalidWindowHandle;
  // Without a live parent, the stored rectangle is already in screen terms.
  if (const Window* parent = Get(WindowHandle{w->parent})) {
    // A child's rectangle is kept in its parent's client coordinates.
    const Point a = ClientToScreenPoint(*parent, {w->rect.left, w->rect.top});
    // min and max sort the edges, which a mirrored parent swaps. For a mirrored parent at x 100
    // and width 400, a child from 10 to 60 maps to 490 and 440 and is reported as 440 to 490. For
    // an unmirrored parent at (100,100), the child (10,20,60,40) becomes (110,120,160,140).
    const Point b = ClientToScreenPoint(*parent, {w->rect.right, w->rect.bottom});
    *rect = Rect{std::min(a.x, b.x), a.y, std::max(a.x, b.x), b.y};
  } else {
    *rect = w->rect;
  }
  return kErrSuccess;
}

// The insert-after handle is ignored, since no z-order is kept.
WinError SimUi::SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy,
                             uint32_t flags) {
  (void)insertAfter;
  Window* w = Get(window);
  if (!w) return kErrInvalidWindowHandle;
  // With kSwpNoSize the width and height come from the current rectangle.
  int width = (flags & kSwpNoSize) ? w->rect.Width() : cx;
  int height = (flags & kSwpNoSize) ? w->rect.Height() : cy;
  if (!(flags & kSwpNoMove)) {
    w->rect.left = x;
    w->rect.top = y;
  }
  // Right and bottom are rebuilt from the top-left corner, so a move with kSwpNoSize keeps the
  // size: (0,0,200,100) moved to (50,60) becomes (50,60,250,160).
  w->rect.right = w->rect.left + width;
  w->rect.bottom = w->rect.top + height;
  return kErrSuccess;
}

// The module handle is ignored. Classes are found by NameKey, and a null name is looked up as an
// empty one.
WinError SimUi::GetClassInfo(ModuleHandle instance, const char* className, WindowClassInfo* info) {
  (void)instance;
  auto it = classes_.find(NameKey(className ? className : ""));
  if (it == classes_.end()) return kErrClassDoesNotExist;
  *info = it->second;
  return kErrSuccess;
}

// A class name that already exists, the dialog class included, is refused, and the first
// registration stays.
WinError SimUi::RegisterClass(const WindowClassInfo& info) {
  std::string key = NameKey(info.className);
  if (key.empty()) return kErrInvalidParameter;
  if (classes_.count(key)) return kErrClassAlreadyExists;
  classes_[key] = info;
  return kErrSuccess;
}

// Fails on an unknown template, a null procedure or an unregistered class. className is written
// once the template is found, even when its class then turns out to be missing.
const SimDialogTemplate* SimUi::FindTemplate(ResourceName name, DialogProc proc, std::string* className) const {
  auto tpl = templates_.find(TemplateKey(name));
  if (tpl == templates_.end() || proc == nullptr) return nullptr;
  *className = tpl->second.className.empty() ? kDialogClass : tpl->second.className;
  if (!classes_.count(NameKey(*className))) return nullptr;  // the dialog manager cannot create the window
  return &tpl->second;
}

// The visible and disabled bits are taken out of the style and kept as the window's visible and
// enabled flags; StyleOf puts them back together. Showing is left to the caller.
uintptr_t SimUi::BuildDialog(const SimDialogTemplate& tpl, const std::string& className, WindowHandle parentOrOwner,
                             DialogProc proc, ModuleHandle instance) {
  Window dialog;
  dialog.className = className;
  dialog.text = tpl.caption;
  dialog.rect = tpl.rect;
  dialog.style = tpl.style & ~(kWsVisible | kWsDisabled);
  dialog.exStyle = tpl.exStyle;
  dialog.enabled = (tpl.style & kWsDisabled) == 0;
  // A child dialog sits in its parent; any other is owned by the window.
  if (tpl.style & kWsChild) {
    dialog.parent = parentOrOwner.value;
  } else {
    dialog.owner = parentOrOwner.value;
  }
  dialog.proc = proc;
  dialog.instance = instance;
  dialog.font = kDialogFont;
  uintptr_t id = NewWindow(std::move(dialog));
  // Controls are created after the dialog, in template order, so each gets a larger id than its
  // dialog, and siblings keep template order.
  for (const SimControl& c : tpl.controls) {
    Window control;
    control.className = c.className;
    control.text = c.text;
    control.parent = id;
    control.controlId = c.id;
    control.rect = c.rect;
    // Controls without a style in the template are shown and enabled.
    control.visible = c.style == 0 || (c.style & kWsVisible) != 0;
    control.enabled = (c.style & kWsDisabled) == 0;
    // The stored style keeps WS_CHILD whatever the template says.
    control.style = (c.style & ~(kWsVisible | kWsDisabled)) | kWsChild;
    control.instance = instance;
    control.font = kDialogFont;
    NewWindow(std::move(control));
  }
  return id;
}

// Returns a null handle when the template, procedure or class is missing, or when a child template
// is given no existing parent. The value WM_INITDIALOG returns is not used.
WindowHandle SimUi::CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle parent,
                                      DialogProc proc, LParam param) {
  std::string className;
  const SimDialogTemplate* tpl = FindTemplate(dialogTemplate, proc, &className);
  if (!tpl) return WindowHandle{};
  if ((tpl->style & kWsChild) && !Get(parent)) return WindowHandle{};  // a child needs its parent
  const bool show = (tpl->style & kWsVisible) != 0;
  const WindowHandle handle{BuildDialog(*tpl, className, parent, proc, instance)};
  // If WM_INITDIALOG throws, the half-built dialog and its controls are destroyed before the
  // exception goes on.
  try {
    proc(*this, handle, kWmInitDialog, 0, param);
  } catch (...) {
    DestroyTree(handle.value);
    throw;
  }
  // A template with the visible style is shown once WM_INITDIALOG is handled.
  if (show && Get(handle)) ShowWindow(handle, kSwShow);
  // The procedure may destroy the dialog during WM_INITDIALOG; then the caller gets a null handle.
  return Get(handle) ? handle : WindowHandle{};
}

// Returns -1 when the template, procedure or class is missing, or when the dialog is gone without
// a result. Otherwise it returns the value given to EndDialog.
intptr_t SimUi::DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner,
                               DialogProc proc, LParam param) {
  const std::string key = TemplateKey(dialogTemplate);
  std::string className;
  const SimDialogTemplate* tpl = FindTemplate(dialogTemplate, proc, &className);
  if (!tpl) return -1;
  // The owner of a modal dialog is the top-level window of the one given,
  // and it is disabled while the dialog runs.
  const WindowHandle ownerTop = TopLevelOf(owner);
  // A copy of the template loses WS_CHILD, so the modal dialog is always a top-level window owned
  // by ownerTop.
  SimDialogTemplate modal = *tpl;
  modal.style &= ~kWsChild;
  const uintptr_t id = BuildDialog(modal, className, ownerTop, proc, instance);
  WindowHandle handle{id};
  bool disabledOwner = false;
  // The owner is disabled only if it was enabled, and only then enabled again afterwards, so an
  // owner that was already disabled stays disabled.
  if (Window* o = Get(ownerTop); o && o->enabled) {
    o->enabled = false;
    disabledOwner = true;
  }

  // Runs on every way out, including exceptions from the procedure or the driver and the
  // logic_error below. It destroys the dialog tree and gives the owner back its input.
  struct Destroy {
    SimUi* ui;
    uintptr_t id;
    WindowHandle owner;
    bool enableOwner;
    ~Destroy() {
      ui->DestroyTree(id);
      if (Window* o = ui->Get(owner); o && enableOwner) o->enabled = true;
    }
  } destroyOnExit{this, id, ownerTop, disabledOwner};

  proc(*this, handle, kWmInitDialog, 0, param);
  Window* w = Get(handle);
  // The dialog manager shows the dialog before its loop starts.
  if (w && !w->ended) ShowWindow(handle, kSwShow);
  w = Get(handle);
  // A queued driver is used before the every-dialog fallback. A dialog already ended during
  // WM_INITDIALOG or by being shown gets no driver.
  if (w && !w->ended) {
    DialogDriver driver;
    auto d = drivers_.find(key);
    if (d != drivers_.end() && !d->second.empty()) {
      driver = std::move(d->second.front());
      d->second.pop_front();
    } else if (auto every = everyDialogDrivers_.find(key); every != everyDialogDrivers_.end()) {
      driver = every->second;
    }
    if (driver) {
      // The modal entry exists only while the driver runs, so a RunMessageLoop inside the driver
      // returns as soon as this dialog ends.
      ModalLoop loop(modalLoops_, id);
      driver(*this, handle);
    }
  }
  w = Get(handle);
  if (w && !w->ended) {
    // Nobody closed it: the user presses Escape.
    SendMessage(handle, kWmCommand, MakeWParam(kIdCancel, 0), 0);
    w = Get(handle);
  }
  // Reached when even the Cancel command did not end the dialog; the exception makes such a test
  // fail.
  if (w && !w->ended) throw std::logic_error("dialog " + key + " was left open");
  return w ? w->endResult : -1;
}

// Only a window with a procedure can be ended. It is hidden and marked with its result but not
// destroyed; for a modal dialog, DialogBoxParam's cleanup destroys it.
bool SimUi::EndDialog(WindowHandle dialog, intptr_t result) {
  Window* w = Get(dialog);
  if (!w || !w->proc) return false;
  w->ended = true;
  w->endResult = result;
  w->visible = false;
  return true;
}

intptr_t SimUi::SetWindowLongPtr(WindowHandle window, int index, intptr_t value) {
  // Style indices go through SetWindowLong so that the visible and disabled bits stay split out.
  // The old value comes back sign-extended from 32 bits.
  if (index == kGwlStyle || index == kGwlExStyle) {
    return static_cast<int32_t>(SetWindowLong(window, index, static_cast<uint32_t>(value)));
  }
  Window* w = Get(window);
  if (!w) return 0;
  // Any other index is a free slot, 0 until first set; kDwlpMsgResult written here is what
  // SendMessage answers for a handled message.
  intptr_t old = w->longs[index];
  w->longs[index] = value;
  return old;
}

intptr_t SimUi::GetWindowLongPtr(WindowHandle window, int index) {
  Window* w = Get(window);
  if (!w) return 0;
  // The instance index reads the window's module rather than a slot.
  if (index == kGwlpHInstance) return static_cast<intptr_t>(w->instance.value);
  if (index == kGwlStyle || index == kGwlExStyle) return static_cast<int32_t>(GetWindowLong(window, index));
  auto it = w->longs.find(index);
  return it == w->longs.end() ? 0 : it->second;
}

// Searches direct children only and returns the first with that id.
WindowHandle SimUi::GetDlgItem(WindowHandle dialog, int controlId) {
  for (const auto& [id, w] : windows_) {
    if (w.parent == dialog.value && w.controlId == controlId) return WindowHandle{id};
  }
  return WindowHandle{};
}

// Changes the text without sending anything to a procedure; a null text is stored as empty.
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

void SimUi::Broadcast(SimBroadcast broadcast) {
  // WM_WININICHANGE with a non-zero lParam carries a section name, recorded alongside the
  // broadcast.
  if (broadcast.message == kWmWinIniChange && broadcast.lParam != 0) {
    broadcast.hasSection = true;
    broadcast.section = reinterpret_cast<const char*>(broadcast.lParam);
  }
  // The fields are copied out before the broadcast is moved into the record.
  const MessageId message = broadcast.message;
  const WParam wParam = broadcast.wParam;
  const LParam lParam = broadcast.lParam;
  const bool posted = broadcast.posted;
  broadcasts_.push_back(std::move(broadcast));
  // Other programs' windows answer with their default procedure, which the
  // sim does not run for a broadcast; the program's own dialogs see it.
  std::vector<uintptr_t> targets;
  // Targets are gathered first, since sending may create or destroy windows.
  for (const auto& [id, w] : windows_) {
    if (w.parent == 0 && w.proc) targets.push_back(id);
  }
  for (uintptr_t id : targets) {
    // A posted broadcast is queued for each target and reaches it in the next message loop; a sent
    // one is delivered at once to each target still alive.
    if (posted) {
      posted_.push_back({WindowHandle{id}, message, wParam, lParam});
    } else if (Get(WindowHandle{id})) {
      SendMessage(WindowHandle{id}, message, wParam, lParam);
    }
  }
}

bool SimUi::IsProgressBar(const Window& w) { return SameName(w.className, "msctls_progress32"); }

// Keeps the position within low and high for each call that sets it.
LResult SimUi::ProgressMessage(Progress& bar, MessageId message, WParam wParam, LParam lParam) {
  const auto clamp = [&bar](int64_t position) {
    return static_cast<int32_t>(position < bar.low ? bar.low : position > bar.high ? bar.high : position);
  };
  switch (message) {
    case kPbmSetRange: {
      // Returns the old range packed as low and high words, then clamps the position to the new
      // range: a position of 80 becomes 50 when the range changes from 0–100 to 0–50.
      const LResult previous = MakeLParam(static_cast<uint16_t>(bar.low), static_cast<uint16_t>(bar.high));
      bar.low = LowWord(static_cast<uintptr_t>(lParam));
      bar.high = HighWord(static_cast<uintptr_t>(lParam));
      bar.position = clamp(bar.position);
      return previous;
    }
    case kPbmSetPos: {
      const int32_t previous = bar.position;
      bar.position = clamp(static_cast<int32_t>(wParam));
      return previous;
    }
    case kPbmSetStep: {
      const int32_t previous = bar.step;
      bar.step = static_cast<int32_t>(wParam);
      return previous;
    }
    case kPbmStepIt: {
      const int32_t previous = bar.position;
      // The sum is taken in 64 bits so a large step cannot overflow.
      int64_t next = static_cast<int64_t>(bar.position) + bar.step;
      // Past the top the bar starts over from the bottom.
      const int64_t span = static_cast<int64_t>(bar.high) - bar.low;
      // Wraps past the top. With range 0–100, step 10 and position 95, next is 105 and becomes 0 +
      // (105 - 100 - 1) % 100 = 4. An empty range sends it to low; a sum below low is clamped to
      // low.
      if (next > bar.high) next = span > 0 ? bar.low + (next - bar.high - 1) % span : bar.low;
      bar.position = clamp(next);
      return previous;
    }
    case kPbmGetPos:
      return bar.position;
    default:
      return 0;
  }
}

// An unknown handle gives a default Progress.
SimUi::Progress SimUi::ProgressOf(WindowHandle bar) const {
  const Window* w = Get(bar);
  return w ? w->progress : Progress{};
}

// A null or empty name gives 0. Names compare through NameKey, so one name always gets one id. Ids
// run from 0xC000 in registration order, and once 0xFFFF is passed, new names get 0.
MessageId SimUi::RegisterWindowMessage(const char* name) {
  if (name == nullptr || *name == '\0') return 0;
  const std::string key = NameKey(name);
  auto it = registeredMessages_.find(key);
  if (it != registeredMessages_.end()) return it->second;
  constexpr MessageId kFirst = 0xC000;
  const MessageId id = kFirst + static_cast<MessageId>(registeredMessages_.size());
  if (id > 0xFFFF) return 0;
  registeredMessages_[key] = id;
  return id;
}

WinError SimUi::SendMessageTimeout(WindowHandle window, MessageId message, WParam wParam, LParam lParam,
                                   uint32_t flags, uint32_t timeoutMs, uintptr_t* result) {
  // A broadcast is recorded with its flags and timeout, delivered at once, and reports success
  // with a result of 0.
  if (window == kHwndBroadcast) {
    SimBroadcast b;
    b.message = message;
    b.wParam = wParam;
    b.lParam = lParam;
    b.timed = true;
    b.flags = flags;
    b.timeoutMs = timeoutMs;
    Broadcast(std::move(b));
    if (result) *result = 0;
    return kErrSuccess;
  }
  // Simulated windows answer at once unless a test stopped them.
  const Window* target = Get(window);
  if (!target) return kErrInvalidWindowHandle;
  // A window that stopped answering costs the full timeout on the clock and leaves the result
  // untouched.
  if (!target->answers) {
    clock_.Advance(timeoutMs);
    return kErrTimeout;
  }
  const LResult answer = SendMessage(window, message, wParam, lParam);
  if (result) *result = static_cast<uintptr_t>(answer);
  return kErrSuccess;
}

// Sends to the window's procedure when it has one; otherwise this code plays the control or the
// other program. Messages to unknown handles, and to windows that stopped answering, return 0.
LResult SimUi::SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  if (window == kHwndBroadcast) {
    SimBroadcast b;
    b.message = message;
    b.wParam = wParam;
    b.lParam = lParam;
    Broadcast(std::move(b));
    return 0;
  }
  Window* w = Get(window);
  if (!w) return 0;
  if (!w->answers) {
    // Counts the sends a real program would have hung on; the test can read them afterwards.
    ++sendsThatWouldHang_;
    return 0;
  }
  if (w->proc) {
    // The procedure is copied before the call because the call may destroy the window and its
    // record.
    DialogProc proc = w->proc;
    LResult handled = proc(*this, window, message, wParam, lParam);
    // The dialog manager's default for an unhandled close is the Cancel
    // command, posted: what was posted before it is handled first.
    if (!handled && message == kWmClose && Get(window)) {
      PostMessage(window, kWmCommand, MakeWParam(kIdCancel, 0), 0);
      return 0;
    }
    // The default window procedure turns the system menu's Close (and the
    // close box, and Alt+F4) into a close request, sent.
    constexpr WParam kSysCommandClose = 0xF060;
    // Only the command part counts: the low four bits of wParam are masked away before comparing.
    if (!handled && message == kWmSysCommand && (wParam & 0xFFF0) == kSysCommandClose && Get(window)) {
      return SendMessage(window, kWmClose, 0, 0);
    }
    // Fonts and icons the procedure leaves alone the dialog manager keeps.
    if (!handled && (message == kWmGetFont || message == kWmSetFont || message == kWmSetIcon)) {
      if (Window* again = Get(window)) {
        bool known = false;
        return DefaultMessage(window, *again, message, wParam, lParam, &known);
      }
    }
    // A handled message answers what the procedure put in the message
    // result slot, except for the few whose answer is the return value
    // itself (colours, the focus choice at WM_INITDIALOG, and the like).
    const bool answersDirectly = message == kWmInitDialog || (message >= 0x0132 && message <= 0x0138) ||
                                 message == 0x0037 || message == 0x0039 || message == 0x002E || message == 0x002F;
    // A handled message answers from the kDwlpMsgResult slot, or 0 if it was never set. A
    // procedure that sets the slot to 5 and returns nonzero answers 5.
    if (handled && !answersDirectly) {
      if (const Window* again = Get(window)) {
        auto slot = again->longs.find(kDwlpMsgResult);
        return slot == again->longs.end() ? 0 : slot->second;
      }
    }
    return handled;
  }
  // Controls and foreign windows keep the text; a zero lParam stores an empty text.
  if (message == kWmSetText) {
    w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    return 1;
  }
  if (IsProgressBar(*w)) return ProgressMessage(w->progress, message, wParam, lParam);
  // Every message to a foreign top-level window is recorded, whether or not the default handling
  // knows it.
  if (w->parent == 0) foreignMessages_.push_back({w->className, message, wParam, lParam});
  bool known = false;
  const LResult answer = DefaultMessage(window, *w, message, wParam, lParam, &known);
  if (known) return answer;
  // Another program's window closes as the default window procedure has it
  // close: it is destroyed.
  w = Get(window);
  // A child control ignores WM_CLOSE; only a foreign top-level window is destroyed.
  if (w && message == kWmClose && w->parent == 0) {
    DestroyTree(window.value);
    return 0;
  }
  return 0;
}

// 0 when the window has no such timer.
uint32_t SimUi::TimerPeriod(WindowHandle window, uintptr_t id) const {
  auto it = timers_.find({window.value, id});
  return it == timers_.end() ? 0 : it->second.period;
}

// The window must exist. Ids are per window, and the set counter breaks ties between timers due at
// the same moment.
bool SimUi::SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) {
  if (!Get(window)) return false;
  // Windows raises shorter periods to its minimum of 10 ms; setting a running
  // timer again starts its period afresh.
  constexpr uint32_t kMinimumPeriod = 10;
  // A request for 0 ms runs every 10 ms, first due 10 ms from now.
  const uint32_t period = elapseMs < kMinimumPeriod ? kMinimumPeriod : elapseMs;
  timers_[{window.value, id}] = Timer{period, clock_.Now() + period, timersSet_++};
  return true;
}

// False when the window had no such timer.
bool SimUi::KillTimer(WindowHandle window, uintptr_t id) { return timers_.erase({window.value, id}) != 0; }

// A broadcast always reports success, even with no targets; otherwise the window must exist.
bool SimUi::PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  if (window == kHwndBroadcast) {
    SimBroadcast b;
    b.message = message;
    b.wParam = wParam;
    b.lParam = lParam;
    b.posted = true;
    Broadcast(std::move(b));
    return true;
  }
  if (!Get(window)) return false;
  posted_.push_back({window, message, wParam, lParam});
  return true;
}

// Records the box, then takes the next scripted answer. Without one, a yes/no box (type in the low
// four bits) answers Yes and any other answers OK.
int SimUi::MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  boxes_.push_back({owner, text ? text : "", caption ? caption : "", flags});
  Answer answer{(flags & 0xF) == kMbYesNo ? kIdYes : kIdOk, 0};
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  if (answer.openMs > 0) {
    // While the box stays open, the loop runs under a 0 entry, so an outer dialog ending meanwhile
    // does not cut the box's time short.
    ModalLoop loop(modalLoops_, 0);
    AdvanceTime(answer.openMs);
  }
  return answer.button;
}

// --- windows inside windows ---

WindowHandle SimUi::TopLevelOf(WindowHandle w) const {
  // Follows parents, not owners, up to a window with no parent. An unknown handle comes back
  // unchanged.
  const Window* win = Get(w);
  while (win && win->parent != 0) {
    w = WindowHandle{win->parent};
    win = Get(w);
  }
  return w;
}

// A child reports its parent and a pop-up its owner; any other window, or an unknown handle, gives
// null.
WindowHandle SimUi::GetParent(WindowHandle window) {
  const Window* w = Get(window);
  if (!w) return WindowHandle{};
  if (w->parent) return WindowHandle{w->parent};
  // A pop-up's "parent" is its owner; other top-level windows have none.
  return (w->style & kWsPopup) ? WindowHandle{w->owner} : WindowHandle{};
}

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

// Unlike GetParent, gives the parent only, never an owner; null for a top-level window.
WindowHandle SimUi::ParentOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? WindowHandle{win->parent} : WindowHandle{};
}

// False for an unknown handle; otherwise destroys the window together with all its descendants.
bool SimUi::DestroyWindow(WindowHandle window) {
  if (!Get(window)) return false;
  DestroyTree(window.value);
  return true;
}

Point SimUi::ClientOrigin(const Window& w) const {
  // Simulated windows have no frame: the client area is the whole window.
  if (const Window* parent = Get(WindowHandle{w.parent})) {
    const Point a = ClientToScreenPoint(*parent, {w.rect.left, w.rect.top});
    const Point b = ClientToScreenPoint(*parent, {w.rect.right, w.rect.top});
    return {std::min(a.x, b.x), a.y};
  }
  return {w.rect.left, w.rect.top};
}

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
    // The inverse of the mirrored mapping: screen x 490 in that window gives client x 10 again.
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
  // x and y are in the parent's client coordinates for a child, as stored everywhere else.
  w->rect = Rect{x, y, x + cx, y + cy};
  // A repaint paints at once, as RedrawWindow does with both invalidate and update-now.
  if (repaint) RedrawWindow(window, kRdwInvalidate | kRdwUpdateNow);
  return true;
}

WinError SimUi::GetClientRect(WindowHandle window, Rect* rect) {
  const Window* w = Get(window);
  if (!w) return kErrInvalidWindowHandle;
  *rect = Rect{0, 0, w->rect.Width(), w->rect.Height()};
  return kErrSuccess;
}

// The stored rectangle, which for a child is in its parent's client coordinates.
Rect SimUi::ChildRect(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->rect : Rect{};
}

bool SimUi::EnableWindow(WindowHandle window, bool enable) {
  Window* w = Get(window);
  if (!w) return false;
  // Returns whether the window was disabled before the call, not whether the call succeeded.
  const bool wasDisabled = !w->enabled;
  w->enabled = enable;
  // A window that is disabled loses the keyboard focus.
  if (!enable && focus_ == window.value) focus_ = 0;
  return wasDisabled;
}

bool SimUi::IsEnabled(WindowHandle w) const {
  const Window* win = Get(w);
  return win && win->enabled;
}

WindowHandle SimUi::SetFocus(WindowHandle window) {
  const WindowHandle previous{focus_};
  // A null handle clears the focus. An unknown handle fails, returns null and leaves the focus as
  // it was.
  if (window && !Get(window)) return WindowHandle{};
  focus_ = window.value;
  return previous;
}

uint32_t SimUi::StyleOf(WindowHandle w) const {
  const Window* win = Get(w);
  if (!win) return 0;
  // Puts the visible and disabled bits back into the stored style.
  return win->style | (win->visible ? kWsVisible : 0u) | (win->enabled ? 0u : kWsDisabled);
}

uint32_t SimUi::ExStyleOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->exStyle : 0;
}

uint32_t SimUi::GetWindowLong(WindowHandle window, int index) {
  if (index == kGwlStyle) return StyleOf(window);
  if (index == kGwlExStyle) return ExStyleOf(window);
  // Other indices read the slot and cut it to 32 bits.
  return static_cast<uint32_t>(GetWindowLongPtr(window, index));
}

uint32_t SimUi::SetWindowLong(WindowHandle window, int index, uint32_t value) {
  Window* w = Get(window);
  if (!w) return 0;
  if (index == kGwlStyle) {
    // Returns the style as StyleOf built it, with the visible and disabled bits included.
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
  // The value is sign-extended into the pointer-sized slot.
  return static_cast<uint32_t>(SetWindowLongPtr(window, index, static_cast<int32_t>(value)));
}

std::string SimUi::TextOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->text : std::string();
}

uintptr_t SimUi::IconOf(WindowHandle w, WParam which) const {
  const Window* win = Get(w);
  if (!win) return 0;
  // Keyed by the icon kind passed with WM_SETICON; 0 when none was set.
  auto it = win->icons.find(which);
  return it == win->icons.end() ? 0 : it->second;
}

uintptr_t SimUi::FontOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->font : 0;
}

// --- buttons ---

bool SimUi::IsButtonWithCheck(const Window& w) const {
  // Only Button controls whose type keeps a check qualify; push buttons do not.
  if (!SameName(w.className, "Button")) return false;
  const uint32_t type = w.style & kBsTypeMask;
  return type == kBsCheckBox || type == kBsAutoCheckBox || type == kBsRadioButton || type == kBsAutoRadioButton ||
         type == 0x5 /* 3-state */ || type == 0x6 /* auto 3-state */;
}

// Reads the stored check directly, with no class check.
uint32_t SimUi::CheckOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->check : kBstUnchecked;
}

// Handles what a control does itself when no procedure takes the message. *handled turns false for
// any other message.
LResult SimUi::DefaultMessage(WindowHandle window, Window& w, MessageId message, WParam wParam, LParam lParam,
                              bool* handled) {
  *handled = true;
  switch (message) {
    case kWmGetFont:
      return static_cast<LResult>(w.font);
    case kWmSetFont:
      w.font = wParam;
      w.fontChanged = true;
      return 0;
    case kWmSetIcon: {
      // Only the small and big kinds are kept; others are ignored and answer 0.
      if (wParam != kIconSmall && wParam != kIconBig) return 0;
      const uintptr_t previous = w.icons[wParam];
      w.icons[wParam] = static_cast<uintptr_t>(lParam);
      return static_cast<LResult>(previous);
    }
    case kBmGetCheck:
      return IsButtonWithCheck(w) ? w.check : kBstUnchecked;
    case kBmSetCheck:
      // Push buttons keep no check.
      if (IsButtonWithCheck(w)) w.check = static_cast<uint32_t>(wParam) & 0x3;
      return 0;
    case kBmClick:
      // Unlike Click, this skips the visible and enabled check.
      if (SameName(w.className, "Button")) ClickButton(window);
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

// Updates the check the way an automatic button does, then tells the parent with WM_COMMAND
// carrying the id, BN_CLICKED and the button's handle. A button without a parent notifies nobody.
void SimUi::ClickButton(WindowHandle button) {
  Window* w = Get(button);
  if (!w) return;
  const uint32_t type = w->style & kBsTypeMask;
  if (type == kBsAutoCheckBox) {
    // Any state other than checked, an indeterminate one included, becomes checked.
    w->check = w->check == kBstChecked ? kBstUnchecked : kBstChecked;
  } else if (type == kBsAutoRadioButton) {
    // The group runs from the sibling that starts it (WS_GROUP) to the next
    // one that starts another; siblings are in creation order.
    std::vector<uintptr_t> siblings;
    for (const auto& [id, sibling] : windows_) {
      if (sibling.parent == w->parent) siblings.push_back(id);
    }
    const auto self = std::find(siblings.begin(), siblings.end(), button.value);
    // Walks back to the nearest sibling with WS_GROUP, or to the first sibling, and forward to the
    // next WS_GROUP sibling. With siblings A (WS_GROUP), B, C and D (WS_GROUP), clicking C updates
    // A to C.
    auto first = self;
    while (first != siblings.begin() && !(windows_.at(*first).style & kWsGroup)) --first;
    auto last = self + 1;
    while (last != siblings.end() && !(windows_.at(*last).style & kWsGroup)) ++last;
    for (auto it = first; it != last; ++it) {
      Window& other = windows_.at(*it);
      // Only automatic radio buttons in the range change; the clicked one is checked and the rest
      // unchecked.
      if (SameName(other.className, "Button") && (other.style & kBsTypeMask) == kBsAutoRadioButton) {
        other.check = *it == button.value ? kBstChecked : kBstUnchecked;
      }
    }
  }
  const uintptr_t parent = w->parent;
  const int id = w->controlId;
  if (parent) {
    SendMessage(WindowHandle{parent}, kWmCommand, MakeWParam(static_cast<uint16_t>(id), kBnClicked),
                static_cast<LParam>(button.value));
  }
}

// Sends BM_SETCHECK to each id from first to last that exists, skipping the others. No group logic
// runs and no WM_COMMAND is sent. Fails only for an unknown dialog.
bool SimUi::CheckRadioButton(WindowHandle dialog, int first, int last, int check) {
  if (!Get(dialog)) return false;
  for (int id = first; id <= last; ++id) {
    const WindowHandle button = GetDlgItem(dialog, id);
    if (button) SendMessage(button, kBmSetCheck, id == check ? kBstChecked : kBstUnchecked, 0);
  }
  return true;
}

// Goes through SendMessage, so a push button keeps no check.
bool SimUi::CheckDlgButton(WindowHandle dialog, int controlId, uint32_t check) {
  const WindowHandle button = GetDlgItem(dialog, controlId);
  if (!button) return false;
  SendMessage(button, kBmSetCheck, check, 0);
  return true;
}

// Answers unchecked when the control does not exist.
uint32_t SimUi::IsDlgButtonChecked(WindowHandle dialog, int controlId) {
  const WindowHandle button = GetDlgItem(dialog, controlId);
  return button ? static_cast<uint32_t>(SendMessage(button, kBmGetCheck, 0, 0)) : kBstUnchecked;
}

// --- list views ---

bool SimUi::IsListView(const Window& w) { return SameName(w.className, "SysListView32"); }

// Only bits in mask change. No notification is sent when nothing changed, for a row out of range,
// or for a list with no parent. The notification lives on the stack, so the parent may use it only
// during the call.
void SimUi::ChangeRowState(WindowHandle list, int row, uint32_t state, uint32_t mask) {
  Window* w = Get(list);
  if (!w || row < 0 || row >= static_cast<int>(w->rows.size())) return;
  const uint32_t before = w->rows[row].state;
  // With the row selected and focused, state 0 and mask kLvisSelected leave it focused only.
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
  // An item of -1 means every row; each change is skipped once a handler has destroyed the list.
  if (item == -1) {
    // One item at most has the focus, so it is not given to all of them.
    if (state & kLvisFocused) mask &= ~kLvisFocused;
    for (int row = 0; row < count && Get(list); ++row) ChangeRowState(list, row, state, mask);
    return true;
  }
  // The old focus row is cleared first, so the parent sees the focus leave before it arrives.
  if ((mask & state & kLvisFocused) != 0) {
    // Focusing an item takes the focus from the one that had it.
    for (int row = 0; row < count; ++row) {
      const Window* again = Get(list);
      // A handler may destroy the list or remove rows, so both are checked before each row.
      if (!again || row >= static_cast<int>(again->rows.size())) break;
      if (row != item && (again->rows[row].state & kLvisFocused)) ChangeRowState(list, row, 0, kLvisFocused);
    }
  }
  ChangeRowState(list, item, state, mask);
  return true;
}

uint32_t SimUi::RowState(WindowHandle list, int item, uint32_t mask) const {
  const Window* w = Get(list);
  // 0 for an unknown list or a row out of range.
  if (!w || item < 0 || item >= static_cast<int>(w->rows.size())) return 0;
  return w->rows[item].state & mask;
}

std::vector<SimListRow> SimUi::RowsOf(WindowHandle list) const {
  const Window* w = Get(list);
  return w ? w->rows : std::vector<SimListRow>{};
}

uintptr_t SimUi::ImageListOf(WindowHandle list, int which) const {
  const Window* w = Get(list);
  // Only the normal and small kinds are answered; any other gives 0.
  if (!w || (which != kLvsilNormal && which != kLvsilSmall)) return 0;
  return w->imageLists[which];
}

// --- the user ---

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

// A user's click, as opposed to BM_CLICK: it does nothing unless the target is a Button that can
// be used.
bool SimUi::Click(WindowHandle button) {
  const Window* w = Get(button);
  if (!w || !SameName(w->className, "Button") || !Usable(button)) return false;
  ClickButton(button);
  return true;
}

// Row -1 is a click beside the rows. The list takes the keyboard focus first.
bool SimUi::ClickListRow(WindowHandle list, int row, bool control) {
  const Window* w = Get(list);
  if (!w || !IsListView(*w) || !Usable(list) || row < -1 || row >= static_cast<int>(w->rows.size())) return false;
  SetFocus(list);
  // A Control click toggles the row's selection and moves the row focus to it, leaving other rows
  // alone.
  if (control && row >= 0) {
    const uint32_t selected = RowState(list, row, kLvisSelected);
    SetRowStates(list, row, (selected ^ kLvisSelected) | kLvisFocused, kLvisSelected | kLvisFocused);
    return true;
  }
  if (control) return true;  // Control and a click beside the rows changes nothing
  // The others are deselected first, then the clicked row is selected and
  // focused.
  const int count = static_cast<int>(w->rows.size());
  // A plain click deselects every other row; a click beside the rows deselects all of them and
  // gives no row the focus.
  for (int other = 0; other < count; ++other) {
    if (other != row) ChangeRowState(list, other, 0, kLvisSelected);
  }
  if (row >= 0) SetRowStates(list, row, kLvisSelected | kLvisFocused, kLvisSelected | kLvisFocused);
  return true;
}

// Also the point where a handler reading the message position will find the click.
bool SimUi::RightClickListRow(WindowHandle list, int row, Point point) {
  const Window* w = Get(list);
  if (!w || !IsListView(*w) || !Usable(list) || row < -1 || row >= static_cast<int>(w->rows.size())) return false;
  messagePos_ = ClientToScreenPoint(*w, point);
  // An unselected row is selected alone, as by a left click; a selected row or a click beside the
  // rows keeps the selection.
  if (row >= 0 && RowState(list, row, kLvisSelected) == 0) {
    ClickListRow(list, row);
  } else {
    SetFocus(list);
  }
  // The click's notifications may have destroyed the list, so it is looked up again.
  w = Get(list);
  if (!w || !w->parent) return true;
  ListViewNotify notify;
  notify.header = NotifyHeader{list, static_cast<uintptr_t>(w->controlId), kNmRClick};
  notify.item = row;
  notify.point = point;
  // The row's data is added only for a real row.
  if (row >= 0) notify.param = w->rows[row].param;
  SendMessage(WindowHandle{w->parent}, kWmNotify, static_cast<WParam>(w->controlId), reinterpret_cast<LParam>(&notify));
  return true;
}

// The first direct child, in id order, that is a default push button gives the command. If it is
// disabled, nothing is sent and the press fails.
bool SimUi::PressEnter(WindowHandle window) {
  const WindowHandle dialog = TopLevelOf(window);
  if (!Usable(dialog)) return false;
  WindowHandle button;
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
    // Without a default button, IDOK is sent with the IDOK control's handle, or a null handle when
    // there is none.
    button = GetDlgItem(dialog, kIdOk);
  }
  SendMessage(dialog, kWmCommand, MakeWParam(static_cast<uint16_t>(command), kBnClicked),
              static_cast<LParam>(button.value));
  return true;
}

// Sends IDCANCEL with the Cancel control's handle, or a null one, even when the dialog has no
// Cancel button.
bool SimUi::PressEscape(WindowHandle window) {
  const WindowHandle dialog = TopLevelOf(window);
  if (!Usable(dialog)) return false;
  SendMessage(dialog, kWmCommand, MakeWParam(kIdCancel, kBnClicked),
              static_cast<LParam>(GetDlgItem(dialog, kIdCancel).value));
  return true;
}

}  // namespace prunex::platform::sim
