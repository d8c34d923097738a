// Simulated controls: buttons (push, check and radio) and progress bars, and
// what a window does by default with the messages its procedure leaves.
#include "platform/sim/sim_ui.h"

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

// A window is a progress bar by its class name alone, compared through SameName.
bool SimUi::IsProgressBar(const Window& w) { return SameName(w.className, "msctls_progress32"); }

LResult SimUi::ProgressMessage(Progress& bar, MessageId message, WParam wParam, LParam lParam) {
  // Pins a position into [low, high]; it takes int64_t so that position plus step cannot wrap
  // before it is clamped.
  const auto clamp = [&bar](int64_t position) {
    return static_cast<int32_t>(position < bar.low ? bar.low : position > bar.high ? bar.high : position);
  };
  switch (message) {
    // The new range comes packed in lParam, low word then high word, and the old range is returned
    // packed the same way. The position is clamped again: at 80 with a range of 0..100, a new
    // range of 10..50 moves it to 50.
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
      // Example: low 0, high 100, step 10 at position 95 gives next 105, which becomes 0 + (105 -
      // 100 - 1) % 100 = 4; an empty or inverted span lands on low.
      if (next > bar.high) next = span > 0 ? bar.low + (next - bar.high - 1) % span : bar.low;
      bar.position = clamp(next);
      return previous;
    }
    case kPbmGetPos:
      return bar.position;
    // Other progress messages change nothing and answer 0.
    default:
      return 0;
  }
}

// A missing window yields a default Progress, not an error.
SimUi::Progress SimUi::ProgressOf(WindowHandle bar) const {
  const Window* w = Get(bar);
  return w ? w->progress : Progress{};
}

// Only Button-class windows whose style type is a check box, radio button or 3-state kind carry a
// check state.
bool SimUi::IsButtonWithCheck(const Window& w) const {
  if (!SameName(w.className, "Button")) return false;
  const uint32_t type = w.style & kBsTypeMask;
  return type == kBsCheckBox || type == kBsAutoCheckBox || type == kBsRadioButton || type == kBsAutoRadioButton ||
         type == 0x5 /* 3-state */ || type == 0x6 /* auto 3-state */;
}

uint32_t SimUi::CheckOf(WindowHandle w) const {
  const Window* win = Get(w);
  return win ? win->check : kBstUnchecked;
}

// Handles the messages that a window's own procedure leaves; for any other message *handled goes
// false and nothing changes.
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
      // Only the small and big icon slots exist; another wParam answers 0. The previous icon is
      // returned.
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
      // Any Button reaches ClickButton, push buttons included; they change no state there and only
      // notify the parent.
      if (SameName(w.className, "Button")) ClickButton(window);
      return 0;
    default:
      *handled = false;
      return 0;
  }
}

// An auto check box goes to unchecked from checked and to checked from any other state. An auto
// radio button checks itself and unchecks the other auto radio buttons of its group. Other types
// keep their state.
void SimUi::ClickButton(WindowHandle button) {
  Window* w = Get(button);
  if (!w) return;
  const uint32_t type = w->style & kBsTypeMask;
  if (type == kBsAutoCheckBox) {
    w->check = w->check == kBstChecked ? kBstUnchecked : kBstChecked;
  } else if (type == kBsAutoRadioButton) {
    // The group runs from the sibling that starts it (WS_GROUP) to the next
    // one that starts another; siblings are in creation order.
    std::vector<uintptr_t> siblings;
    for (const auto& [id, sibling] : windows_) {
      if (sibling.parent == w->parent) siblings.push_back(id);
    }
    const auto self = std::find(siblings.begin(), siblings.end(), button.value);
    // Walks back to the nearest sibling with WS_GROUP, or to the first sibling if none has it; for
    // siblings A (group), B, C, D (group), clicking C covers A to C.
    auto first = self;
    while (first != siblings.begin() && !(windows_.at(*first).style & kWsGroup)) --first;
    auto last = self + 1;
    while (last != siblings.end() && !(windows_.at(*last).style & kWsGroup)) ++last;
    for (auto it = first; it != last; ++it) {
      Window& other = windows_.at(*it);
      // Only auto radio buttons within the group change; other controls between them keep their
      // state.
      if (SameName(other.className, "Button") && (other.style & kBsTypeMask) == kBsAutoRadioButton) {
        other.check = *it == button.value ? kBstChecked : kBstUnchecked;
      }
    }
  }
  const uintptr_t parent = w->parent;
  const int id = w->controlId;
  // A button without a parent sends nothing; otherwise wParam packs the control id as the low word
  // and BN_CLICKED as the high word, and lParam carries the button's handle.
  if (parent) {
    SendMessage(WindowHandle{parent}, kWmCommand, MakeWParam(static_cast<uint16_t>(id), kBnClicked),
                static_cast<LParam>(button.value));
  }
}

// Each id in [first, last] goes through BM_SETCHECK, so push buttons stay as they are and missing
// ids are skipped; it returns false only when the dialog does not exist.
bool SimUi::CheckRadioButton(WindowHandle dialog, int first, int last, int check) {
  if (!Get(dialog)) return false;
  for (int id = first; id <= last; ++id) {
    const WindowHandle button = GetDlgItem(dialog, id);
    if (button) SendMessage(button, kBmSetCheck, id == check ? kBstChecked : kBstUnchecked, 0);
  }
  return true;
}

// Goes through BM_SETCHECK, so the same masking and the push-button rule apply; it returns false
// when the dialog has no such control.
bool SimUi::CheckDlgButton(WindowHandle dialog, int controlId, uint32_t check) {
  const WindowHandle button = GetDlgItem(dialog, controlId);
  if (!button) return false;
  SendMessage(button, kBmSetCheck, check, 0);
  return true;
}

// A missing control reads as unchecked, the same as a box that is not checked.
uint32_t SimUi::IsDlgButtonChecked(WindowHandle dialog, int controlId) {
  const WindowHandle button = GetDlgItem(dialog, controlId);
  return button ? static_cast<uint32_t>(SendMessage(button, kBmGetCheck, 0, 0)) : kBstUnchecked;
}

}  // namespace prunex::platform::sim
