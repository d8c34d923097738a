// The simulated message loop: sent and posted messages, broadcasts,
// registered messages, windows that stop answering, and timers on the
// machine's clock.
#include "platform/sim/sim_ui.h"

#include <algorithm>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

void SimUi::StopAnswering(WindowHandle w) {
  if (Window* window = Get(w)) window->answers = false;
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
  // Simulated windows answer at once unless a test stopped them.
  const Window* target = Get(window);
  if (!target) return kErrInvalidWindowHandle;
  if (!target->answers) {
    clock_.Advance(timeoutMs);
    return kErrTimeout;
  }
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
  if (!w->answers) {
    ++sendsThatWouldHang_;
    return 0;
  }
  if (w->proc) {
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
    if (handled && !answersDirectly) {
      if (const Window* again = Get(window)) {
        auto slot = again->longs.find(kDwlpMsgResult);
        return slot == again->longs.end() ? 0 : slot->second;
      }
    }
    return handled;
  }
  if (message == kWmSetText) {
    w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
    return 1;
  }
  if (IsProgressBar(*w)) return ProgressMessage(w->progress, message, wParam, lParam);
  if (w->parent == 0) foreignMessages_.push_back({w->className, message, wParam, lParam});
  bool known = false;
  const LResult answer = DefaultMessage(window, *w, message, wParam, lParam, &known);
  if (known) return answer;
  // Another program's window closes as the default window procedure has it
  // close: it is destroyed.
  w = Get(window);
  if (w && message == kWmClose && w->parent == 0) {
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

}  // namespace prunex::platform::sim
