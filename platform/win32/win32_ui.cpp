/*
 * Bridges the portable UI layer to the Windows dialog manager, converting WindowHandle values to
 * native handles and back in each wrapper. At its heart is DialogThunk, the single native dialog
 * procedure. It finds its DialogRun through a window property, or adopts the thread's pending run
 * at a new window's first message. It rewrites the WM_INITDIALOG and WM_NOTIFY parameters into
 * portable form, calls the portable procedure, and catches whatever it throws. DialogBoxParam and
 * CreateDialogParam set up each run and rethrow what was caught once control returns to them.
 * RethrowEscaped delivers a modeless dialog's throw that no modal dialog could carry.
 */
#include "platform/win32/win32_api.h"

#include "platform/win32/win32_ui.h"


#include <exception>
#include <optional>
#include <vector>

#include "platform/list_views.h"
#include "platform/win32/win32_error.h"
#include "platform/win32/win32_escaped.h"

namespace prunex::platform::win32 {
namespace {

// Native and Wrap move a window handle between its portable integer form and HWND.
HWND Native(WindowHandle w) { return AsPointer<HWND__>(w.value); }

// Keeps the portable constants identical to the system's, so values pass through the wrappers
// without translation.
static_assert(kWmWinIniChange == WM_WININICHANGE && kSmtoNormal == SMTO_NORMAL && kErrTimeout == ERROR_TIMEOUT);
static_assert(kWmSetFont == WM_SETFONT && kWmGetFont == WM_GETFONT && kWmSetIcon == WM_SETICON &&
              kWmCtlColorStatic == WM_CTLCOLORSTATIC && kWmNotify == WM_NOTIFY && kBmClick == BM_CLICK &&
              kBmGetCheck == BM_GETCHECK && kBmSetCheck == BM_SETCHECK && kIconBig == ICON_BIG);
static_assert(kGwlStyle == GWL_STYLE && kGwlExStyle == GWL_EXSTYLE &&
              kWsExLayoutRtl == static_cast<uint32_t>(WS_EX_LAYOUTRTL) && kWsChild == static_cast<uint32_t>(WS_CHILD) &&
              kWsDisabled == static_cast<uint32_t>(WS_DISABLED) && kWsPopup == static_cast<uint32_t>(WS_POPUP) &&
              kWsGroup == static_cast<uint32_t>(WS_GROUP) && kDsControl == static_cast<uint32_t>(DS_CONTROL));
static_assert(kBsAutoRadioButton == static_cast<uint32_t>(BS_AUTORADIOBUTTON) &&
              kBsAutoCheckBox == static_cast<uint32_t>(BS_AUTOCHECKBOX) &&
              kBsDefPushButton == static_cast<uint32_t>(BS_DEFPUSHBUTTON) && kBstChecked == BST_CHECKED &&
              kBnClicked == BN_CLICKED);
static_assert(kRdwAllChildren == RDW_ALLCHILDREN && kRdwNoChildren == RDW_NOCHILDREN && kRdwUpdateNow == RDW_UPDATENOW);
static_assert(kNmRClick == static_cast<int32_t>(NM_RCLICK) && kLvnItemChanged == static_cast<int32_t>(LVN_ITEMCHANGED) &&
              kLvifState == LVIF_STATE);
WindowHandle Wrap(HWND h) { return WindowHandle{AsValue(h)}; }

// The window property that holds each dialog's DialogRun, read by the thunk on every message.
constexpr char kThunkProperty[] = "PrunexDialogThunk";

// What one dialog hands to the thunk: a DialogBoxParam call (on its stack) or
// a modeless dialog (on the heap, freed with its window).
struct DialogRun {
  Win32Ui* ui = nullptr;
  DialogProc proc = nullptr;
  LParam param = 0;
  // Decides whether the thunk deletes the run at WM_NCDESTROY, and whether a throw ends this
  // dialog itself.
  bool modeless = false;
  HWND window = nullptr;        // once the thunk has adopted the run
  bool* destroyedFlag = nullptr;  // set while CreateDialogParam waits on it
  std::optional<int> exitCode;  // an int thrown by the portable procedure
  std::exception_ptr error;     // anything else it threw
};

// The run whose dialog is being created on this thread. The system sends a
// few messages (WM_SETFONT) before WM_INITDIALOG, so the thunk adopts the
// run at the first message of a window it does not know yet.
thread_local DialogRun* t_pendingRun = nullptr;
// The modal dialogs running on this thread, innermost last.
thread_local std::vector<DialogRun*> t_modalRuns;
// What a modeless dialog threw while no modal dialog ran; the call that led
// to it throws it again.
thread_local std::optional<int> t_escapedCode;
// Only the first escape is kept until RethrowEscaped clears it. Later ones are dropped.
thread_local std::exception_ptr t_escapedError;

// Records a throw in a run unless one is already recorded. For example, a second throw while the
// same dialog is being ended cannot replace the first.
void Keep(DialogRun& into, const std::optional<int>& code, const std::exception_ptr& error) {
  if (into.exitCode || into.error) return;  // the first one counts
  into.exitCode = code;
  into.error = error;
}

}  // namespace

// Clears both slots before throwing, so it throws at most once per escape and returns quietly when
// nothing escaped. An escaped int is thrown ahead of an exception.
void RethrowEscaped() {
  if (t_escapedCode) {
    const int code = *t_escapedCode;
    t_escapedCode.reset();
    t_escapedError = nullptr;
    throw code;
  }
  if (t_escapedError) {
    std::exception_ptr error = t_escapedError;
    t_escapedError = nullptr;
    std::rethrow_exception(error);
  }
}

namespace {

// Compares the class name with the list view class, ignoring case. A name longer than the 32-byte
// buffer is truncated and so fails to match.
bool IsListViewWindow(HWND window) {
  char name[32] = {};
  return ::GetClassNameA(window, name, sizeof name) > 0 && ::lstrcmpiA(name, WC_LISTVIEWA) == 0;
}

// The system's notification record as the portable procedure reads it.
ListViewNotify Translate(const NMHDR& header) {
  ListViewNotify notify;
  notify.header = NotifyHeader{Wrap(header.hwndFrom), static_cast<uintptr_t>(header.idFrom),
                               static_cast<int32_t>(header.code)};
  // Only list view senders get item fields. Notifications from other controls carry just the
  // header.
  if (!IsListViewWindow(header.hwndFrom)) return notify;
  const auto code = static_cast<int32_t>(header.code);
  if (code == static_cast<int32_t>(LVN_ITEMCHANGED) || code == static_cast<int32_t>(LVN_ITEMCHANGING) ||
      code == static_cast<int32_t>(LVN_INSERTITEM) || code == static_cast<int32_t>(LVN_DELETEITEM)) {
    // These four codes arrive as an NMLISTVIEW, which starts with the header, so the header
    // reference is reinterpreted in place.
    const auto& record = reinterpret_cast<const NMLISTVIEW&>(header);
    notify.item = record.iItem;
    notify.subItem = record.iSubItem;
    notify.newState = record.uNewState;
    notify.oldState = record.uOldState;
    notify.changed = record.uChanged;
    notify.point = Point{record.ptAction.x, record.ptAction.y};
    notify.param = record.lParam;
  } else if (code == static_cast<int32_t>(NM_CLICK) || code == static_cast<int32_t>(NM_RCLICK) ||
             code == static_cast<int32_t>(NM_DBLCLK) || code == static_cast<int32_t>(NM_RDBLCLK)) {
    // The click codes arrive as an NMITEMACTIVATE, which carries the same fields read here.
    const auto& record = reinterpret_cast<const NMITEMACTIVATE&>(header);
    notify.item = record.iItem;
    notify.subItem = record.iSubItem;
    notify.newState = record.uNewState;
    notify.oldState = record.uOldState;
    notify.changed = record.uChanged;
    notify.point = Point{record.ptAction.x, record.ptAction.y};
    notify.param = record.lParam;
  }
  return notify;
}

// Handles every message of every dialog created through this file. Returning FALSE for an unknown
// window with no pending run leaves the message to the dialog manager's default handling.
INT_PTR CALLBACK DialogThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* run = static_cast<DialogRun*>(::GetPropA(hwnd, kThunkProperty));
  if (!run) {
    // A new window's first message claims the pending run and clears it, so a dialog created later
    // cannot take the same run.
    run = t_pendingRun;
    if (!run) return FALSE;
    t_pendingRun = nullptr;
    run->window = hwnd;
    ::SetPropA(hwnd, kThunkProperty, run);
  }
  // The portable procedure sees the caller's parameter, not the run record.
  if (message == WM_INITDIALOG) lParam = run->param;
  ListViewNotify notify;
  // notify lives on this frame, so the pointer handed to the procedure is valid only during the
  // call.
  if (message == WM_NOTIFY && lParam != 0) {
    notify = Translate(*reinterpret_cast<const NMHDR*>(lParam));
    lParam = reinterpret_cast<LPARAM>(&notify);
  }

  INT_PTR result = FALSE;
  std::optional<int> code;
  std::exception_ptr error;
  bool thrown = false;
  // A thrown int becomes an exit code, and anything else is kept as an exception_ptr. Neither
  // unwinds through the system's frames.
  try {
    result = run->proc(*run->ui, Wrap(hwnd), message, wParam, lParam);
  } catch (int c) {
    code = c;
    thrown = true;
  } catch (...) {
    error = std::current_exception();
    thrown = true;
  }
  if (thrown) {
    // destroyedFlag is set only while CreateDialogParam is still inside the create call, so a
    // throw at that point is kept for it.
    if (!run->modeless || run->destroyedFlag) {
      // A modal dialog ends; a modeless one being created hands it to
      // CreateDialogParam.
      Keep(*run, code, error);
      // kThrownMarker becomes the modal loop's result, but the caller sees the rethrow instead.
      if (!run->modeless) ::EndDialog(hwnd, Win32Ui::kThrownMarker);
    } else {
      DialogRun* modal = nullptr;
      // Otherwise the throw goes to the innermost modal dialog whose window exists, which is ended
      // so that DialogBoxParam rethrows it. Runs not yet adopted are skipped.
      for (auto it = t_modalRuns.rbegin(); it != t_modalRuns.rend() && !modal; ++it) {
        if ((*it)->window) modal = *it;
      }
      if (modal) {
        Keep(*modal, code, error);
        ::EndDialog(modal->window, Win32Ui::kThrownMarker);
      } else if (!t_escapedCode && !t_escapedError) {
        t_escapedCode = code;
        t_escapedError = error;
      }
    }
    // Any throw answers TRUE, marking the message as handled.
    result = TRUE;
  }
  // WM_NCDESTROY is a window's last message, so the property is removed and a modeless run is
  // freed here. A modal run is left on DialogBoxParam's stack.
  if (message == WM_NCDESTROY) {
    ::RemovePropA(hwnd, kThunkProperty);
    if (run->modeless) {
      // Tells a CreateDialogParam still waiting that its run is gone, before the run is deleted.
      if (run->destroyedFlag) *run->destroyedFlag = true;
      delete run;
    }
  }
  return result;
}

}  // namespace

void Win32Ui::InitCommonControls() { ::InitCommonControls(); }

WindowHandle Win32Ui::FindWindow(const char* className, const char* title) {
  return Wrap(::FindWindowA(className, title));
}

bool Win32Ui::ShowWindow(WindowHandle window, int command) {
  return Passing(::ShowWindow(Native(window), command) != FALSE);
}

bool Win32Ui::BringWindowToTop(WindowHandle window) {
  return ::BringWindowToTop(Native(window)) != FALSE;
}

bool Win32Ui::RedrawWindow(WindowHandle window, uint32_t flags) {
  return Passing(::RedrawWindow(Native(window), nullptr, nullptr, flags) != FALSE);
}

// systemCursor is a system cursor id turned into a resource name, with no module.
CursorHandle Win32Ui::LoadCursor(uint32_t systemCursor) {
  return CursorHandle{AsValue(::LoadCursorA(nullptr, MAKEINTRESOURCEA(systemCursor)))};
}

CursorHandle Win32Ui::SetCursor(CursorHandle cursor) {
  return CursorHandle{AsValue(::SetCursor(AsPointer<HICON__>(cursor.value)))};
}

bool Win32Ui::SetForegroundWindow(WindowHandle window) {
  return ::SetForegroundWindow(Native(window)) != FALSE;
}

WindowHandle Win32Ui::GetDesktopWindow() { return Wrap(::GetDesktopWindow()); }

WinError Win32Ui::GetWindowRect(WindowHandle window, Rect* rect) {
  RECT r{};
  if (!::GetWindowRect(Native(window), &r)) return LastError();
  *rect = Rect{r.left, r.top, r.right, r.bottom};
  return kErrSuccess;
}

WinError Win32Ui::SetWindowPos(WindowHandle window, WindowHandle insertAfter, int x, int y, int cx,
                               int cy, uint32_t flags) {
  return BoolResult(::SetWindowPos(Native(window), Native(insertAfter), x, y, cx, cy, flags));
}

WinError Win32Ui::GetClassInfo(ModuleHandle instance, const char* className, WindowClassInfo* info) {
  WNDCLASSA wc{};
  if (!::GetClassInfoA(AsPointer<HINSTANCE__>(instance.value), className, &wc)) return LastError();
  WindowClassInfo result;
  result.className = className;
  result.style = wc.style;
  result.classExtra = wc.cbClsExtra;
  result.windowExtra = wc.cbWndExtra;
  result.instance.value = AsValue(wc.hInstance);
  // The window procedure and the icon, cursor and brush handles travel as opaque integers, which
  // RegisterClass reads back in the same order.
  result.opaque[0] = reinterpret_cast<uintptr_t>(wc.lpfnWndProc);
  result.opaque[1] = AsValue(wc.hIcon);
  result.opaque[2] = AsValue(wc.hCursor);
  result.opaque[3] = AsValue(wc.hbrBackground);
  // The menu name is not carried: classes copied here (the system dialog
  // class) have none.
  *info = std::move(result);
  return kErrSuccess;
}

WinError Win32Ui::RegisterClass(const WindowClassInfo& info) {
  WNDCLASSA wc{};
  wc.style = info.style;
  wc.lpfnWndProc = reinterpret_cast<WNDPROC>(info.opaque[0]);
  wc.cbClsExtra = info.classExtra;
  wc.cbWndExtra = info.windowExtra;
  wc.hInstance = AsPointer<HINSTANCE__>(info.instance.value);
  wc.hIcon = AsPointer<HICON__>(info.opaque[1]);
  wc.hCursor = AsPointer<HICON__>(info.opaque[2]);
  wc.hbrBackground = AsPointer<HBRUSH__>(info.opaque[3]);
  wc.lpszClassName = info.className.c_str();
  // RegisterClassA returns a class atom, which is zero on failure.
  return ::RegisterClassA(&wc) != 0 ? kErrSuccess : LastError();
}

intptr_t Win32Ui::DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate,
                                 WindowHandle owner, DialogProc proc, LParam param) {
  DialogRun run;
  run.ui = this;
  run.proc = proc;
  run.param = param;
  // A named template wins. Otherwise the numeric id is turned into a resource name.
  const LPCSTR name = dialogTemplate.text ? dialogTemplate.text : MAKEINTRESOURCEA(dialogTemplate.id);
  // Saves any outer pending run so that this dialog gets its own, and restores it once the modal
  // loop ends.
  DialogRun* const outer = t_pendingRun;
  t_pendingRun = &run;
  // Pushed so that a modeless dialog's throw during this loop can end this dialog.
  t_modalRuns.push_back(&run);
  const INT_PTR result = ::DialogBoxParamA(AsPointer<HINSTANCE__>(instance.value), name,
                                           Native(owner), DialogThunk, reinterpret_cast<LPARAM>(&run));
  t_modalRuns.pop_back();
  // Not adopted when the dialog could not be created.
  t_pendingRun = outer;
  // Rethrows what the thunk caught only after the modal loop has unwound. Only one of the two is
  // set per throw.
  if (run.exitCode) throw *run.exitCode;
  if (run.error) std::rethrow_exception(run.error);
  return result;
}

WindowHandle Win32Ui::CreateDialogParam(ModuleHandle instance, ResourceName dialogTemplate, WindowHandle parent,
                                        DialogProc proc, LParam param) {
  auto* run = new DialogRun;
  run->ui = this;
  run->proc = proc;
  run->param = param;
  run->modeless = true;
  // destroyed lives on this stack so the thunk can report that the window and its heap run were
  // deleted during creation.
  bool destroyed = false;
  run->destroyedFlag = &destroyed;
  const LPCSTR name = dialogTemplate.text ? dialogTemplate.text : MAKEINTRESOURCEA(dialogTemplate.id);
  DialogRun* const outer = t_pendingRun;
  t_pendingRun = run;
  // The thunk finds the run through t_pendingRun and then the window property, not through this
  // parameter.
  HWND made = ::CreateDialogParamA(AsPointer<HINSTANCE__>(instance.value), name, Native(parent), DialogThunk,
                                   reinterpret_cast<LPARAM>(run));
  t_pendingRun = outer;
  if (destroyed) return WindowHandle{};  // the window went, and its run with it
  // The flag would dangle once this frame returns, so it is cleared. Later throws go to a modal
  // dialog or to the escape slots.
  run->destroyedFlag = nullptr;
  if (!made) {
    // Never adopted: no window took it.
    delete run;
    return WindowHandle{};
  }
  if (run->exitCode || run->error) {
    // What WM_INITDIALOG threw comes out here, as a modal dialog's would.
    const std::optional<int> code = run->exitCode;
    const std::exception_ptr error = run->error;
    ::DestroyWindow(made);
    if (code) throw *code;
    std::rethrow_exception(error);
  }
  return Passing(Wrap(made));
}

bool Win32Ui::EndDialog(WindowHandle dialog, intptr_t result) {
  return ::EndDialog(Native(dialog), result) != FALSE;
}

intptr_t Win32Ui::SetWindowLongPtr(WindowHandle window, int index, intptr_t value) {
  return ::SetWindowLongPtrA(Native(window), index, value);
}

intptr_t Win32Ui::GetWindowLongPtr(WindowHandle window, int index) {
  return ::GetWindowLongPtrA(Native(window), index);
}

WindowHandle Win32Ui::GetDlgItem(WindowHandle dialog, int controlId) {
  return Wrap(::GetDlgItem(Native(dialog), controlId));
}

bool Win32Ui::SetWindowText(WindowHandle window, const char* text) {
  return Passing(::SetWindowTextA(Native(window), text) != FALSE);
}

std::string Win32Ui::GetWindowText(WindowHandle window) {
  const int length = ::GetWindowTextLengthA(Native(window));
  if (length <= 0) return {};
  // The buffer holds the length plus the terminator and is cut to what was actually copied, since
  // the reported length can overstate the text.
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = ::GetWindowTextA(Native(window), text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

LResult Win32Ui::SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  return Passing(::SendMessageA(Native(window), message, wParam, lParam));
}

// With no callback, each tick arrives at the window as WM_TIMER carrying id.
bool Win32Ui::SetTimer(WindowHandle window, uintptr_t id, uint32_t elapseMs) {
  return ::SetTimer(Native(window), id, elapseMs, nullptr) != 0;
}

bool Win32Ui::KillTimer(WindowHandle window, uintptr_t id) { return ::KillTimer(Native(window), id) != FALSE; }

bool Win32Ui::PostMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  return ::PostMessageA(Native(window), message, wParam, lParam) != FALSE;
}

MessageId Win32Ui::RegisterWindowMessage(const char* name) { return ::RegisterWindowMessageA(name); }

WinError Win32Ui::SendMessageTimeout(WindowHandle window, MessageId message, WParam wParam, LParam lParam,
                                     uint32_t flags, uint32_t timeoutMs, uintptr_t* result) {
  DWORD_PTR answer = 0;
  ::SetLastError(0);
  if (!::SendMessageTimeoutA(Native(window), message, wParam, lParam, flags, timeoutMs, &answer)) {
    // A window that did not answer in time may leave the last error unset.
    const DWORD e = ::GetLastError();
    return e == 0 ? kErrTimeout : static_cast<WinError>(e);
  }
  // result is optional, and null skips the answer.
  if (result) *result = static_cast<uintptr_t>(answer);
  return kErrSuccess;
}

int Win32Ui::MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  return ::MessageBoxA(Native(owner), text, caption, flags);
}

bool Win32Ui::IsWindow(WindowHandle window) { return ::IsWindow(Native(window)) != FALSE; }

WindowHandle Win32Ui::GetParent(WindowHandle window) { return Wrap(::GetParent(Native(window))); }

bool Win32Ui::DestroyWindow(WindowHandle window) { return Passing(::DestroyWindow(Native(window)) != FALSE); }

bool Win32Ui::MoveWindow(WindowHandle window, int x, int y, int cx, int cy, bool repaint) {
  return Passing(::MoveWindow(Native(window), x, y, cx, cy, repaint ? TRUE : FALSE) != FALSE);
}

WinError Win32Ui::GetClientRect(WindowHandle window, Rect* rect) {
  RECT r{};
  if (!::GetClientRect(Native(window), &r)) return LastError();
  *rect = Rect{r.left, r.top, r.right, r.bottom};
  return kErrSuccess;
}

bool Win32Ui::ScreenToClient(WindowHandle window, Point* point) {
  POINT p{point->x, point->y};
  if (!::ScreenToClient(Native(window), &p)) return false;
  *point = Point{p.x, p.y};
  return true;
}

bool Win32Ui::EnableWindow(WindowHandle window, bool enable) {
  return Passing(::EnableWindow(Native(window), enable ? TRUE : FALSE) != FALSE);
}

bool Win32Ui::IsWindowEnabled(WindowHandle window) { return ::IsWindowEnabled(Native(window)) != FALSE; }

WindowHandle Win32Ui::SetFocus(WindowHandle window) { return Passing(Wrap(::SetFocus(Native(window)))); }

WindowHandle Win32Ui::GetFocus() { return Wrap(::GetFocus()); }

uint32_t Win32Ui::GetWindowLong(WindowHandle window, int index) {
  return static_cast<uint32_t>(::GetWindowLongA(Native(window), index));
}

uint32_t Win32Ui::SetWindowLong(WindowHandle window, int index, uint32_t value) {
  // The 32-bit value is passed as LONG and cast back, so its high bits survive the round trip.
  return Passing(static_cast<uint32_t>(::SetWindowLongA(Native(window), index, static_cast<LONG>(value))));
}

Point Win32Ui::GetMessagePos() {
  const DWORD position = ::GetMessagePos();
  // Two signed 16-bit halves: positions left of or above the primary
  // screen are negative.
  return Point{static_cast<int16_t>(LOWORD(position)), static_cast<int16_t>(HIWORD(position))};
}

bool Win32Ui::CheckRadioButton(WindowHandle dialog, int first, int last, int check) {
  return Passing(::CheckRadioButton(Native(dialog), first, last, check) != FALSE);
}

bool Win32Ui::CheckDlgButton(WindowHandle dialog, int controlId, uint32_t check) {
  return Passing(::CheckDlgButton(Native(dialog), controlId, check) != FALSE);
}

uint32_t Win32Ui::IsDlgButtonChecked(WindowHandle dialog, int controlId) {
  return ::IsDlgButtonChecked(Native(dialog), controlId);
}

}  // namespace prunex::platform::win32
