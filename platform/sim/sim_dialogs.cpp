// Simulated dialogs: templates, the dialogs made from them (modeless, and
// modal ones handed to the test's driver) and message boxes.
#include "platform/sim/sim_ui.h"

#include <stdexcept>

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

// The machine starts with the system's dialog class registered, as the
// dialog manager has it.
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

void SimUi::AddTemplate(ResourceName name, SimDialogTemplate tpl) { templates_[TemplateKey(name)] = std::move(tpl); }

void SimUi::OnDialog(ResourceName name, DialogDriver driver) { drivers_[TemplateKey(name)].push_back(std::move(driver)); }

void SimUi::OnEveryDialog(ResourceName name, DialogDriver driver) { everyDialogDrivers_[TemplateKey(name)] = std::move(driver); }

bool SimUi::InnermostModalEnded() const {
  if (modalLoops_.empty() || modalLoops_.back() == 0) return false;
  const Window* w = Get(WindowHandle{modalLoops_.back()});
  return !w || w->ended;
}

const SimDialogTemplate* SimUi::FindTemplate(ResourceName name, DialogProc proc, std::string* className) const {
  auto tpl = templates_.find(TemplateKey(name));
  if (tpl == templates_.end() || proc == nullptr) return nullptr;
  *className = tpl->second.className.empty() ? kDialogClass : tpl->second.className;
  if (!classes_.count(NameKey(*className))) return nullptr;  // the dialog manager cannot create the window
  return &tpl->second;
}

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
    control.style = (c.style & ~(kWsVisible | kWsDisabled)) | kWsChild;
    control.instance = instance;
    control.font = kDialogFont;
    NewWindow(std::move(control));
  }
  return id;
}

WindowHandle SimUi::CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle parent,
                                      DialogProc proc, LParam param) {
  std::string className;
  const SimDialogTemplate* tpl = FindTemplate(dialogTemplate, proc, &className);
  if (!tpl) return WindowHandle{};
  if ((tpl->style & kWsChild) && !Get(parent)) return WindowHandle{};  // a child needs its parent
  const bool show = (tpl->style & kWsVisible) != 0;
  const WindowHandle handle{BuildDialog(*tpl, className, parent, proc, instance)};
  try {
    proc(*this, handle, kWmInitDialog, 0, param);
  } catch (...) {
    DestroyTree(handle.value);
    throw;
  }
  // A template with the visible style is shown once WM_INITDIALOG is handled.
  if (show && Get(handle)) ShowWindow(handle, kSwShow);
  return Get(handle) ? handle : WindowHandle{};
}

intptr_t SimUi::DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle owner,
                               DialogProc proc, LParam param) {
  const std::string key = TemplateKey(dialogTemplate);
  std::string className;
  const SimDialogTemplate* tpl = FindTemplate(dialogTemplate, proc, &className);
  if (!tpl) return -1;
  // The owner of a modal dialog is the top-level window of the one given,
  // and it is disabled while the dialog runs.
  const WindowHandle ownerTop = TopLevelOf(owner);
  SimDialogTemplate modal = *tpl;
  modal.style &= ~kWsChild;
  const uintptr_t id = BuildDialog(modal, className, ownerTop, proc, instance);
  WindowHandle handle{id};
  bool disabledOwner = false;
  if (Window* o = Get(ownerTop); o && o->enabled) {
    o->enabled = false;
    disabledOwner = true;
  }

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

WindowHandle SimUi::GetDlgItem(WindowHandle dialog, int controlId) {
  for (const auto& [id, w] : windows_) {
    if (w.parent == dialog.value && w.controlId == controlId) return WindowHandle{id};
  }
  return WindowHandle{};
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

}  // namespace prunex::platform::sim
