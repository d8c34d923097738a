#include "platform/instrumented/instrumented_ui.h"

#include <algorithm>

namespace prunex::platform::instrumented {

// One dialog the program started (modal or modeless): whose procedure to run, through
// which wrapper, and the window it became.
struct InstrumentedUi::DialogRun {
  InstrumentedUi* ui = nullptr;
  DialogProc proc = nullptr;
  std::string name;
  uintptr_t window = 0;
};

// There is one user-interface thread. A dialog being created has no window
// yet that could name its run, so the trampoline adopts the innermost
// pending run at the first message of a window it does not know (the system
// sends a few before WM_INITDIALOG).
std::vector<InstrumentedUi::DialogRun*>& InstrumentedUi::Pending() {
  static std::vector<DialogRun*> pending;
  return pending;
}

std::map<uintptr_t, InstrumentedUi::DialogRun*>& InstrumentedUi::Bound() {
  static std::map<uintptr_t, DialogRun*> bound;
  return bound;
}

LResult InstrumentedUi::Trampoline(IUserInterface&, WindowHandle window, MessageId message, WParam wParam,
                                   LParam lParam) {
  DialogRun* run = nullptr;
  auto it = Bound().find(window.value);
  if (it != Bound().end()) {
    run = it->second;
  } else {
    if (Pending().empty()) return 0;
    run = Pending().back();
    Pending().pop_back();
    run->window = window.value;
    Bound()[window.value] = run;
    run->ui->Learn(window, Cat("dialog ", run->name));
  }
  return run->proc(*run->ui, window, message, wParam, lParam);
}

InstrumentedUi::InstrumentedUi(IUserInterface& inner, Instruments& instruments)
    : Forwarding(instruments), inner_(inner) {}

InstrumentedUi::~InstrumentedUi() {
  for (const auto& run : modeless_) {
    std::erase(Pending(), run.get());
    if (run->window) Bound().erase(run->window);
  }
}

void InstrumentedUi::DropDestroyedModeless() {
  for (auto it = modeless_.begin(); it != modeless_.end();) {
    DialogRun& run = **it;
    if (run.window && !inner_.IsWindow(WindowHandle{run.window})) {
      if (auto bound = Bound().find(run.window); bound != Bound().end() && bound->second == &run) Bound().erase(bound);
      it = modeless_.erase(it);
    } else {
      ++it;
    }
  }
}

void InstrumentedUi::Learn(WindowHandle window, std::string name) {
  if (window) names_[window.value] = std::move(name);
}

std::string InstrumentedUi::Name(WindowHandle window) const {
  if (!window) return "(none)";
  if (window == kHwndBroadcast) return "(broadcast)";
  auto it = names_.find(window.value);
  return it == names_.end() ? Hex(window.value) : it->second;
}

void InstrumentedUi::InitCommonControls() {
  Plain(Operation::kInitCommonControls, "", [&] { inner_.InitCommonControls(); });
}

WindowHandle InstrumentedUi::FindWindow(const char* className, const char* title) {
  std::string name = className ? className : Text(title);
  WindowHandle found = Valued(Operation::kFindWindow, name, WindowHandle{},
                              [&] { return inner_.FindWindow(className, title); });
  Learn(found, name);
  return found;
}

bool InstrumentedUi::ShowWindow(WindowHandle window, int command) {
  return Plain(Operation::kShowWindow, Cat(Name(window), " ", command),
               [&] { return inner_.ShowWindow(window, command); });
}

bool InstrumentedUi::BringWindowToTop(WindowHandle window) {
  return Valued(Operation::kBringWindowToTop, Name(window), false, [&] { return inner_.BringWindowToTop(window); });
}

bool InstrumentedUi::SetForegroundWindow(WindowHandle window) {
  return Valued(Operation::kSetForegroundWindow, Name(window), false,
                [&] { return inner_.SetForegroundWindow(window); });
}

WindowHandle InstrumentedUi::GetDesktopWindow() {
  WindowHandle desktop = Plain(Operation::kGetDesktopWindow, "", [&] { return inner_.GetDesktopWindow(); });
  Learn(desktop, "desktop");
  return desktop;
}

WinError InstrumentedUi::GetWindowRect(WindowHandle window, Rect* rect) {
  return Coded(Operation::kGetWindowRect, Name(window), [&] { return inner_.GetWindowRect(window, rect); });
}

WinError InstrumentedUi::SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx, int cy,
                                      uint32_t flags) {
  return Coded(Operation::kSetWindowPos, Name(window),
               [&] { return inner_.SetWindowPos(window, insertAfter, x, y, cx, cy, flags); });
}

bool InstrumentedUi::RedrawWindow(WindowHandle window, uint32_t flags) {
  return Valued(Operation::kRedrawWindow, Cat(Name(window), " ", Hex(flags)), false,
                [&] { return inner_.RedrawWindow(window, flags); });
}

CursorHandle InstrumentedUi::LoadCursor(uint32_t systemCursor) {
  return Valued(Operation::kLoadCursor, Cat("#", systemCursor), CursorHandle{},
                [&] { return inner_.LoadCursor(systemCursor); });
}

CursorHandle InstrumentedUi::SetCursor(CursorHandle cursor) {
  return Plain(Operation::kSetCursor, Hex(cursor.value), [&] { return inner_.SetCursor(cursor); });
}

WinError InstrumentedUi::GetClassInfo(ModuleHandle instance, const char* className, WindowClassInfo* info) {
  return Coded(Operation::kGetClassInfo, Text(className), [&] { return inner_.GetClassInfo(instance, className, info); });
}

WinError InstrumentedUi::RegisterClass(const WindowClassInfo& info) {
  return Coded(Operation::kRegisterClass, info.className, [&] { return inner_.RegisterClass(info); });
}

intptr_t InstrumentedUi::DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner,
                                        DialogProc proc, LParam param) {
  DialogRun run{this, proc, dialogTemplate.text ? dialogTemplate.text : Cat("#", dialogTemplate.id)};
  const std::string name = run.name;
  return Valued(Operation::kDialogBoxParam, name, intptr_t{-1}, [&] {
    if (proc == nullptr) return inner_.DialogBoxParam(instance, dialogTemplate, owner, proc, param);
    Pending().push_back(&run);
    struct Unbind {
      DialogRun& run;
      ~Unbind() {
        std::erase(Pending(), &run);
        if (run.window) Bound().erase(run.window);
      }
    } unbind{run};
    const intptr_t result = inner_.DialogBoxParam(instance, dialogTemplate, owner, &Trampoline, param);
    // The modeless dialogs inside it went with it.
    DropDestroyedModeless();
    return result;
  });
}

WindowHandle InstrumentedUi::CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle parent,
                                              DialogProc proc, LParam param) {
  DropDestroyedModeless();
  const std::string name = dialogTemplate.text ? dialogTemplate.text : Cat("#", dialogTemplate.id);
  return Valued(Operation::kCreateDialogParam, name, WindowHandle{}, [&] {
    if (proc == nullptr) return inner_.CreateDialogParam(instance, dialogTemplate, parent, proc, param);
    modeless_.push_back(std::make_unique<DialogRun>(DialogRun{this, proc, name, 0}));
    DialogRun* run = modeless_.back().get();
    Pending().push_back(run);
    WindowHandle made;
    try {
      made = inner_.CreateDialogParam(instance, dialogTemplate, parent, &Trampoline, param);
    } catch (...) {
      std::erase(Pending(), run);
      if (!run->window) {
        modeless_.remove_if([run](const std::unique_ptr<DialogRun>& r) { return r.get() == run; });
      }
      DropDestroyedModeless();
      throw;
    }
    std::erase(Pending(), run);
    if (!made || run->window != made.value) {
      if (run->window) Bound().erase(run->window);
      modeless_.remove_if([run](const std::unique_ptr<DialogRun>& r) { return r.get() == run; });
    }
    return made;
  });
}

bool InstrumentedUi::EndDialog(WindowHandle dialog, intptr_t result) {
  return Valued(Operation::kEndDialog, Cat(Name(dialog), " ", result), false,
                [&] { return inner_.EndDialog(dialog, result); });
}

intptr_t InstrumentedUi::SetWindowLongPtr(WindowHandle window, int index, intptr_t value) {
  return Plain(Operation::kSetWindowLongPtr, Cat(Name(window), " ", index),
               [&] { return inner_.SetWindowLongPtr(window, index, value); });
}

intptr_t InstrumentedUi::GetWindowLongPtr(WindowHandle window, int index) {
  return Plain(Operation::kGetWindowLongPtr, Name(window), [&] { return inner_.GetWindowLongPtr(window, index); });
}

WindowHandle InstrumentedUi::GetDlgItem(WindowHandle dialog, int controlId) {
  std::string name = Cat(Name(dialog), "#", controlId);
  WindowHandle item = Valued(Operation::kGetDlgItem, name, WindowHandle{},
                             [&] { return inner_.GetDlgItem(dialog, controlId); });
  Learn(item, name);
  return item;
}

bool InstrumentedUi::SetWindowText(WindowHandle window, const char* text) {
  return Valued(Operation::kSetWindowText, Cat(Name(window), " ", Text(text)), false,
                [&] { return inner_.SetWindowText(window, text); });
}

std::string InstrumentedUi::GetWindowText(WindowHandle window) {
  return Plain(Operation::kGetWindowText, Name(window), [&] { return inner_.GetWindowText(window); });
}

LResult InstrumentedUi::SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  return Plain(Operation::kSendMessage, Cat(Name(window), " ", message),
               [&] { return inner_.SendMessage(window, message, wParam, lParam); });
}

bool InstrumentedUi::PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  return Valued(Operation::kPostMessage, Cat(Name(window), " ", message), false,
                [&] { return inner_.PostMessage(window, message, wParam, lParam); });
}

MessageId InstrumentedUi::RegisterWindowMessage(const char* name) {
  return Valued(Operation::kRegisterWindowMessage, Text(name), MessageId{0},
                [&] { return inner_.RegisterWindowMessage(name); });
}

WinError InstrumentedUi::SendMessageTimeout(WindowHandle window, MessageId message, WParam wParam, LParam lParam,
                                            uint32_t flags, uint32_t timeoutMs, uintptr_t* result) {
  return Coded(Operation::kSendMessageTimeout, Cat(Name(window), " ", message, " within ", timeoutMs, " ms"),
               [&] { return inner_.SendMessageTimeout(window, message, wParam, lParam, flags, timeoutMs, result); });
}

int InstrumentedUi::MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  return Valued(Operation::kMessageBox, Text(text), 0, [&] { return inner_.MessageBox(owner, text, caption, flags); });
}

bool InstrumentedUi::SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) {
  return Valued(Operation::kSetTimer, Cat(Name(window), " ", id), false,
                [&] { return inner_.SetTimer(window, id, elapseMs); });
}

bool InstrumentedUi::KillTimer(WindowHandle window, uintptr_t id) {
  return Valued(Operation::kKillTimer, Cat(Name(window), " ", id), false,
                [&] { return inner_.KillTimer(window, id); });
}

bool InstrumentedUi::IsWindow(WindowHandle window) {
  return Plain(Operation::kIsWindow, Name(window), [&] { return inner_.IsWindow(window); });
}

WindowHandle InstrumentedUi::GetParent(WindowHandle window) {
  return Plain(Operation::kGetParentWindow, Name(window), [&] { return inner_.GetParent(window); });
}

bool InstrumentedUi::DestroyWindow(WindowHandle window) {
  const bool destroyed = Valued(Operation::kDestroyWindow, Name(window), false, [&] { return inner_.DestroyWindow(window); });
  DropDestroyedModeless();
  return destroyed;
}

bool InstrumentedUi::MoveWindow(WindowHandle window, int x, int y, int cx, int cy, bool repaint) {
  return Valued(Operation::kMoveWindow, Cat(Name(window), " ", x, ",", y, " ", cx, "x", cy), false,
                [&] { return inner_.MoveWindow(window, x, y, cx, cy, repaint); });
}

WinError InstrumentedUi::GetClientRect(WindowHandle window, Rect* rect) {
  return Coded(Operation::kGetClientRect, Name(window), [&] { return inner_.GetClientRect(window, rect); });
}

bool InstrumentedUi::ScreenToClient(WindowHandle window, Point* point) {
  return Valued(Operation::kScreenToClient, Name(window), false, [&] { return inner_.ScreenToClient(window, point); });
}

bool InstrumentedUi::EnableWindow(WindowHandle window, bool enable) {
  return Plain(Operation::kEnableWindow, Cat(Name(window), enable ? " enable" : " disable"),
               [&] { return inner_.EnableWindow(window, enable); });
}

bool InstrumentedUi::IsWindowEnabled(WindowHandle window) {
  return Plain(Operation::kIsWindowEnabled, Name(window), [&] { return inner_.IsWindowEnabled(window); });
}

WindowHandle InstrumentedUi::SetFocus(WindowHandle window) {
  return Plain(Operation::kSetFocus, Name(window), [&] { return inner_.SetFocus(window); });
}

WindowHandle InstrumentedUi::GetFocus() {
  return Plain(Operation::kGetFocus, "", [&] { return inner_.GetFocus(); });
}

uint32_t InstrumentedUi::GetWindowLong(WindowHandle window, int index) {
  return Plain(Operation::kGetWindowLong, Cat(Name(window), " ", index), [&] { return inner_.GetWindowLong(window, index); });
}

uint32_t InstrumentedUi::SetWindowLong(WindowHandle window, int index, uint32_t value) {
  return Plain(Operation::kSetWindowLong, Cat(Name(window), " ", index, " ", Hex(value)),
               [&] { return inner_.SetWindowLong(window, index, value); });
}

Point InstrumentedUi::GetMessagePos() {
  return Plain(Operation::kGetMessagePos, "", [&] { return inner_.GetMessagePos(); });
}

bool InstrumentedUi::CheckRadioButton(WindowHandle dialog, int first, int last, int check) {
  return Valued(Operation::kCheckRadioButton, Cat(Name(dialog), "#", check), false,
                [&] { return inner_.CheckRadioButton(dialog, first, last, check); });
}

bool InstrumentedUi::CheckDlgButton(WindowHandle dialog, int controlId, uint32_t check) {
  return Valued(Operation::kCheckDlgButton, Cat(Name(dialog), "#", controlId, " ", check), false,
                [&] { return inner_.CheckDlgButton(dialog, controlId, check); });
}

uint32_t InstrumentedUi::IsDlgButtonChecked(WindowHandle dialog, int controlId) {
  return Plain(Operation::kIsDlgButtonChecked, Cat(Name(dialog), "#", controlId),
               [&] { return inner_.IsDlgButtonChecked(dialog, controlId); });
}

}  // namespace prunex::platform::instrumented
