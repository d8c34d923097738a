#include "platform/sim/sim_ui.h"

#include <stdexcept>

#include "common/text.h"
#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {
constexpr const char* kDialogClass = "#32770";

// Marks a modal loop as running for as long as it lives, also when a dialog
// procedure throws through it.
class ModalLoop {
 public:
  ModalLoop(std::vector<uintptr_t>& loops, uintptr_t window) : loops_(loops) { loops_.push_back(window); }
  ~ModalLoop() { loops_.pop_back(); }
  ModalLoop(const ModalLoop&) = delete;
  ModalLoop& operator=(const ModalLoop&) = delete;

 private:
  std::vector<uintptr_t>& loops_;
};
}  // namespace

SimUi::SimUi(SimClock& clock) : clock_(clock) {
  WindowClassInfo dialog;
  dialog.className = kDialogClass;
  dialog.style = 0x0808;  // double clicks, save bits
  dialog.windowExtra = 30;
  classes_[NameKey(kDialogClass)] = dialog;
}

std::string SimUi::TemplateKey(ResourceName name) {
  if (name.text) return NameKey(name.text);
  std::string key(1, '#');  // built in two steps: GCC 12 warns falsely on "#" + string
  key += std::to_string(name.id);
  return key;
}

SimUi::Window* SimUi::Get(WindowHandle w) {
  auto it = windows_.find(w.value);
  return it == windows_.end() ? nullptr : &it->second;
}

const SimUi::Window* SimUi::Get(WindowHandle w) const {
  auto it = windows_.find(w.value);
  return it == windows_.end() ? nullptr : &it->second;
}

uintptr_t SimUi::NewWindow(Window w) {
  uintptr_t id = nextWindow_;
  nextWindow_ += 2;
  windows_[id] = std::move(w);
  return id;
}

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
    it = it->first.first == id ? timers_.erase(it) : std::next(it);
  }
  if (foreground_.value == id) foreground_ = WindowHandle{};
}

void SimUi::AddTemplate(ResourceName name, SimDialogTemplate tpl) { templates_[TemplateKey(name)] = std::move(tpl); }

void SimUi::OnDialog(ResourceName name, DialogDriver driver) { drivers_[TemplateKey(name)].push_back(std::move(driver)); }

void SimUi::OnEveryDialog(ResourceName name, DialogDriver driver) { everyDialogDrivers_[TemplateKey(name)] = std::move(driver); }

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

int SimUi::ColumnCount(WindowHandle list) const {
  const Window* w = Get(list);
  return w ? static_cast<int>(w->columns.size()) : 0;
}

bool SimUi::InnermostModalEnded() const {
  if (modalLoops_.empty() || modalLoops_.back() == 0) return false;
  const Window* w = Get(WindowHandle{modalLoops_.back()});
  return !w || w->ended;
}

void SimUi::AdvanceTime(uint64_t milliseconds) { RunMessageLoop(clock_.Now() + milliseconds); }

void SimUi::RunMessageLoop(uint64_t until) {
  for (;;) {
    if (InnermostModalEnded()) return;
    if (!posted_.empty()) {
      Posted p = posted_.front();
      posted_.pop_front();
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
    if (next == timers_.end()) break;
    clock_.AdvanceTo(next->second.due);
    // The next period counts from now, before the procedure runs: a nested
    // loop inside it sees the timer fall due again.
    next->second.due = clock_.Now() + next->second.period;
    const auto [window, id] = next->first;
    SendMessage(WindowHandle{window}, kWmTimer, id, 0);
  }
  clock_.AdvanceTo(until);
}

WindowHandle SimUi::FindWindow(const char* className, const char* title) {
  for (const auto& [id, w] : windows_) {
    if (w.parent != 0) continue;
    if (className && !SameName(w.className, className)) continue;
    if (title && w.text != title) continue;
    return WindowHandle{id};
  }
  return WindowHandle{};
}

bool SimUi::ShowWindow(WindowHandle window, int command) {
  Window* w = Get(window);
  if (!w) return false;
  bool was = w->visible;
  w->visible = command != kSwHide;
  if (was != w->visible && w->proc) SendMessage(window, kWmShowWindow, w->visible ? 1 : 0, 0);
  return was;
}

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
    ++paints_[window.value];
    SendMessage(window, kWmPaint, 0, 0);
  }
  return true;
}

int SimUi::PaintCount(WindowHandle window) const {
  auto it = paints_.find(window.value);
  return it == paints_.end() ? 0 : it->second;
}

CursorHandle SimUi::LoadCursor(uint32_t systemCursor) {
  // The system's cursors: arrow to up arrow, then the sizing, "no", hand,
  // starting and help cursors.
  const bool known = (systemCursor >= 32512 && systemCursor <= 32516) || (systemCursor >= 32640 && systemCursor <= 32651);
  return known ? SystemCursor(systemCursor) : CursorHandle{};
}

CursorHandle SimUi::SetCursor(CursorHandle cursor) {
  const CursorHandle previous = cursor_;
  cursor_ = cursor;
  return previous;
}

WinError SimUi::GetWindowRect(WindowHandle window, Rect* rect) {
  if (window.value == kDesktop) {
    *rect = kScreen;
    return kErrSuccess;
  }
  const Window* w = Get(window);
  if (!w) return kErrInvalidWindowHandle;
  *rect = w->rect;
  return kErrSuccess;
}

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
  auto it = classes_.find(NameKey(className ? className : ""));
  if (it == classes_.end()) return kErrClassDoesNotExist;
  *info = it->second;
  return kErrSuccess;
}

WinError SimUi::RegisterClass(const WindowClassInfo& info) {
  std::string key = NameKey(info.className);
  if (key.empty()) return kErrInvalidParameter;
  if (classes_.count(key)) return kErrClassAlreadyExists;
  classes_[key] = info;
  return kErrSuccess;
}

intptr_t SimUi::DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner,
                               DialogProc proc, LParam param) {
  std::string key = TemplateKey(dialogTemplate);
  auto tpl = templates_.find(key);
  if (tpl == templates_.end() || proc == nullptr) return -1;
  std::string className = tpl->second.className.empty() ? kDialogClass : tpl->second.className;
  if (!classes_.count(NameKey(className))) return -1;  // the dialog manager cannot create the window

  Window dialog;
  dialog.className = className;
  dialog.text = tpl->second.caption;
  dialog.rect = tpl->second.rect;
  dialog.owner = owner.value;
  dialog.proc = proc;
  dialog.instance = instance;
  uintptr_t id = NewWindow(std::move(dialog));
  for (const SimControl& c : tpl->second.controls) {
    Window control;
    control.className = c.className;
    control.text = c.text;
    control.parent = id;
    control.controlId = c.id;
    control.rect = c.rect;
    control.visible = true;
    control.instance = instance;
    NewWindow(std::move(control));
  }
  WindowHandle handle{id};

  struct Destroy {
    SimUi* ui;
    uintptr_t id;
    ~Destroy() { ui->DestroyTree(id); }
  } destroyOnExit{this, id};

  proc(*this, handle, kWmInitDialog, 0, param);
  Window* w = Get(handle);
  // The dialog manager shows the dialog before its loop starts.
  if (w && !w->ended) ShowWindow(handle, kSwShow);
  w = Get(handle);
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
  if (w && !w->ended) throw std::logic_error("dialog " + key + " was left open");
  return w ? w->endResult : -1;
}

bool SimUi::EndDialog(WindowHandle dialog, intptr_t result) {
  Window* w = Get(dialog);
  if (!w || !w->proc) return false;
  w->ended = true;
  w->endResult = result;
  w->visible = false;
  return true;
}

intptr_t SimUi::SetWindowLongPtr(WindowHandle window, int index, intptr_t value) {
  Window* w = Get(window);
  if (!w) return 0;
  intptr_t old = w->longs[index];
  w->longs[index] = value;
  return old;
}

intptr_t SimUi::GetWindowLongPtr(WindowHandle window, int index) {
  Window* w = Get(window);
  if (!w) return 0;
  if (index == kGwlpHInstance) return static_cast<intptr_t>(w->instance.value);
  auto it = w->longs.find(index);
  return it == w->longs.end() ? 0 : it->second;
}

WindowHandle SimUi::GetDlgItem(WindowHandle dialog, int controlId) {
  for (const auto& [id, w] : windows_) {
    if (w.parent == dialog.value && w.controlId == controlId) return WindowHandle{id};
  }
  return WindowHandle{};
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

void SimUi::Broadcast(SimBroadcast broadcast) {
  if (broadcast.message == kWmWinIniChange && broadcast.lParam != 0) {
    broadcast.hasSection = true;
    broadcast.section = reinterpret_cast<const char*>(broadcast.lParam);
  }
  const MessageId message = broadcast.message;
  const WParam wParam = broadcast.wParam;
  const LParam lParam = broadcast.lParam;
  const bool posted = broadcast.posted;
  broadcasts_.push_back(std::move(broadcast));
  // Other programs' windows answer with their default procedure, which the
  // sim does not run for a broadcast; the program's own dialogs see it.
  std::vector<uintptr_t> targets;
  for (const auto& [id, w] : windows_) {
    if (w.parent == 0 && w.proc) targets.push_back(id);
  }
  for (uintptr_t id : targets) {
    if (posted) {
      posted_.push_back({WindowHandle{id}, message, wParam, lParam});
    } else if (Get(WindowHandle{id})) {
      SendMessage(WindowHandle{id}, message, wParam, lParam);
    }
  }
}

bool SimUi::IsProgressBar(const Window& w) { return SameName(w.className, "msctls_progress32"); }

LResult SimUi::ProgressMessage(Progress& bar, MessageId message, WParam wParam, LParam lParam) {
  const auto clamp = [&bar](int64_t position) {
    return static_cast<int32_t>(position < bar.low ? bar.low : position > bar.high ? bar.high : position);
  };
  switch (message) {
    case kPbmSetRange: {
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
      int64_t next = static_cast<int64_t>(bar.position) + bar.step;
      // Past the top the bar starts over from the bottom.
      const int64_t span = static_cast<int64_t>(bar.high) - bar.low;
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

SimUi::Progress SimUi::ProgressOf(WindowHandle bar) const {
  const Window* w = Get(bar);
  return w ? w->progress : Progress{};
}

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
  // Simulated windows answer at once, so no time-out is ever reached.
  if (!Get(window)) return kErrInvalidWindowHandle;
  const LResult answer = SendMessage(window, message, wParam, lParam);
  if (result) *result = static_cast<uintptr_t>(answer);
  return kErrSuccess;
}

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
  if (w->proc) {
    DialogProc proc = w->proc;
    LResult handled = proc(*this, window, message, wParam, lParam);
    // The dialog manager's default for an unhandled close is the Cancel command.
    if (!handled && message == kWmClose && Get(window)) {
      return proc(*this, window, kWmCommand, MakeWParam(kIdCancel, 0), 0);
    }
    return handled;
  }
  if (message == kWmSetText) {
    w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    return 1;
  }
  if (IsProgressBar(*w)) return ProgressMessage(w->progress, message, wParam, lParam);
  if (w->parent == 0) foreignMessages_.push_back({w->className, message, wParam, lParam});
  // Another program's window closes as the default window procedure has it
  // close: it is destroyed.
  if (message == kWmClose && w->parent == 0) {
    DestroyTree(window.value);
    return 0;
  }
  return 0;
}

uint32_t SimUi::TimerPeriod(WindowHandle window, uintptr_t id) const {
  auto it = timers_.find({window.value, id});
  return it == timers_.end() ? 0 : it->second.period;
}

bool SimUi::SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) {
  if (!Get(window)) return false;
  // Windows raises shorter periods to its minimum of 10 ms; setting a running
  // timer again starts its period afresh.
  constexpr uint32_t kMinimumPeriod = 10;
  const uint32_t period = elapseMs < kMinimumPeriod ? kMinimumPeriod : elapseMs;
  timers_[{window.value, id}] = Timer{period, clock_.Now() + period, timersSet_++};
  return true;
}

bool SimUi::KillTimer(WindowHandle window, uintptr_t id) { return timers_.erase({window.value, id}) != 0; }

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

int SimUi::MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  boxes_.push_back({owner, text ? text : "", caption ? caption : "", flags});
  Answer answer{(flags & 0xF) == kMbYesNo ? kIdYes : kIdOk, 0};
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  if (answer.openMs > 0) {
    ModalLoop loop(modalLoops_, 0);
    AdvanceTime(answer.openMs);
  }
  return answer.button;
}

int SimUi::ListViewInsertColumn(WindowHandle list, int index, const char* heading, int width, int format) {
  (void)format;
  Window* w = Get(list);
  if (!w) return -1;
  if (index < 0 || index > static_cast<int>(w->columns.size())) index = static_cast<int>(w->columns.size());
  w->columns.insert(w->columns.begin() + index, {heading ? heading : "", width});
  return index;
}

int SimUi::ListViewInsertItem(WindowHandle list, int index, const char* text) {
  Window* w = Get(list);
  if (!w) return -1;
  if (index < 0 || index > static_cast<int>(w->rows.size())) index = static_cast<int>(w->rows.size());
  w->rows.insert(w->rows.begin() + index, std::vector<std::string>{text ? text : ""});
  return index;
}

bool SimUi::ListViewSetItemText(WindowHandle list, int item, int subItem, const char* text) {
  Window* w = Get(list);
  if (!w || item < 0 || item >= static_cast<int>(w->rows.size()) || subItem < 0) return false;
  auto& row = w->rows[item];
  if (static_cast<int>(row.size()) <= subItem) row.resize(subItem + 1);
  row[subItem] = text ? text : "";
  return true;
}

std::string SimUi::ListViewGetItemText(WindowHandle list, int item, int subItem) {
  const Window* w = Get(list);
  if (!w || item < 0 || item >= static_cast<int>(w->rows.size()) || subItem < 0) return {};
  const auto& row = w->rows[item];
  return subItem < static_cast<int>(row.size()) ? row[subItem] : std::string();
}

int SimUi::ListViewGetItemCount(WindowHandle list) {
  const Window* w = Get(list);
  return w ? static_cast<int>(w->rows.size()) : 0;
}

bool SimUi::ListViewSetColumnWidth(WindowHandle list, int column, int width) {
  Window* w = Get(list);
  if (!w || column < 0 || column >= static_cast<int>(w->columns.size())) return false;
  // Autosizing widths are negative codes; the sim keeps the code as given.
  w->columns[column].second = width;
  return true;
}

}  // namespace prunex::platform::sim
