#include "platform/win32/win32_api.h"

#include "platform/win32/win32_ui.h"


#include <exception>
#include <optional>

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {
namespace {

HWND Native(WindowHandle w) { return AsPointer<HWND__>(w.value); }

static_assert(kWmWinIniChange == WM_WININICHANGE && kSmtoNormal == SMTO_NORMAL && kErrTimeout == ERROR_TIMEOUT);
WindowHandle Wrap(HWND h) { return WindowHandle{AsValue(h)}; }

constexpr char kThunkProperty[] = "PrunexDialogThunk";

// What one DialogBoxParam call hands to the thunk.
struct DialogRun {
  Win32Ui* ui = nullptr;
  DialogProc proc = nullptr;
  LParam param = 0;
  std::optional<int> exitCode;  // an int thrown by the portable procedure
  std::exception_ptr error;     // anything else it threw
};

// The run whose dialog is being created on this thread. The system sends a
// few messages (WM_SETFONT) before WM_INITDIALOG, so the thunk adopts the
// run at the first message of a window it does not know yet.
thread_local DialogRun* t_pendingRun = nullptr;

INT_PTR CALLBACK DialogThunk(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* run = static_cast<DialogRun*>(::GetPropA(hwnd, kThunkProperty));
  if (!run) {
    run = t_pendingRun;
    if (!run) return FALSE;
    t_pendingRun = nullptr;
    ::SetPropA(hwnd, kThunkProperty, run);
  }
  // The portable procedure sees the caller's parameter, not the run record.
  if (message == WM_INITDIALOG) lParam = run->param;

  INT_PTR result = FALSE;
  bool thrown = false;
  try {
    result = run->proc(*run->ui, Wrap(hwnd), message, wParam, lParam);
  } catch (int code) {
    if (!run->exitCode && !run->error) run->exitCode = code;
    thrown = true;
  } catch (...) {
    if (!run->exitCode && !run->error) run->error = std::current_exception();
    thrown = true;
  }
  if (thrown) {
    ::EndDialog(hwnd, Win32Ui::kThrownMarker);
    result = TRUE;
  }
  if (message == WM_NCDESTROY) ::RemovePropA(hwnd, kThunkProperty);
  return result;
}

}  // namespace

void Win32Ui::InitCommonControls() { ::InitCommonControls(); }

WindowHandle Win32Ui::FindWindow(const char* className, const char* title) {
  return Wrap(::FindWindowA(className, title));
}

bool Win32Ui::ShowWindow(WindowHandle window, int command) {
  return ::ShowWindow(Native(window), command) != FALSE;
}

bool Win32Ui::BringWindowToTop(WindowHandle window) {
  return ::BringWindowToTop(Native(window)) != FALSE;
}

bool Win32Ui::RedrawWindow(WindowHandle window, uint32_t flags) {
  return ::RedrawWindow(Native(window), nullptr, nullptr, flags) != FALSE;
}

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
  return ::RegisterClassA(&wc) != 0 ? kErrSuccess : LastError();
}

intptr_t Win32Ui::DialogBoxParam(ModuleHandle instance, ResourceName dialogTemplate,
                                 WindowHandle owner, DialogProc proc, LParam param) {
  DialogRun run;
  run.ui = this;
  run.proc = proc;
  run.param = param;
  const LPCSTR name = dialogTemplate.text ? dialogTemplate.text : MAKEINTRESOURCEA(dialogTemplate.id);
  DialogRun* const outer = t_pendingRun;
  t_pendingRun = &run;
  const INT_PTR result = ::DialogBoxParamA(AsPointer<HINSTANCE__>(instance.value), name,
                                           Native(owner), DialogThunk, reinterpret_cast<LPARAM>(&run));
  // Not adopted when the dialog could not be created.
  t_pendingRun = outer;
  if (run.exitCode) throw *run.exitCode;
  if (run.error) std::rethrow_exception(run.error);
  return result;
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
  return ::SetWindowTextA(Native(window), text) != FALSE;
}

std::string Win32Ui::GetWindowText(WindowHandle window) {
  const int length = ::GetWindowTextLengthA(Native(window));
  if (length <= 0) return {};
  std::string text(static_cast<size_t>(length) + 1, '\0');
  const int got = ::GetWindowTextA(Native(window), text.data(), length + 1);
  text.resize(got > 0 ? static_cast<size_t>(got) : 0);
  return text;
}

LResult Win32Ui::SendMessage(WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  return ::SendMessageA(Native(window), message, wParam, lParam);
}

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
  if (result) *result = static_cast<uintptr_t>(answer);
  return kErrSuccess;
}

int Win32Ui::MessageBox(WindowHandle owner, const char* text, const char* caption, uint32_t flags) {
  return ::MessageBoxA(Native(owner), text, caption, flags);
}

int Win32Ui::ListViewInsertColumn(WindowHandle list, int index, const char* heading, int width,
                                  int format) {
  LVCOLUMNA column{};
  column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
  column.fmt = format;
  column.cx = width;
  column.pszText = const_cast<char*>(heading);
  column.iSubItem = index;
  return static_cast<int>(
      ::SendMessageA(Native(list), LVM_INSERTCOLUMNA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&column)));
}

int Win32Ui::ListViewInsertItem(WindowHandle list, int index, const char* text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  return static_cast<int>(::SendMessageA(Native(list), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

bool Win32Ui::ListViewSetItemText(WindowHandle list, int item, int subItem, const char* text) {
  LVITEMA cell{};
  cell.iSubItem = subItem;
  cell.pszText = const_cast<char*>(text);
  return ::SendMessageA(Native(list), LVM_SETITEMTEXTA, static_cast<WPARAM>(item),
                        reinterpret_cast<LPARAM>(&cell)) != FALSE;
}

std::string Win32Ui::ListViewGetItemText(WindowHandle list, int item, int subItem) {
  // The control copies at most cchTextMax - 1 characters and gives no size:
  // grow until the text no longer fills the buffer.
  for (size_t capacity = 260; capacity <= (1u << 20); capacity *= 4) {
    std::string text(capacity, '\0');
    LVITEMA cell{};
    cell.iSubItem = subItem;
    cell.pszText = text.data();
    cell.cchTextMax = static_cast<int>(capacity);
    const auto length = static_cast<size_t>(::SendMessageA(
        Native(list), LVM_GETITEMTEXTA, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&cell)));
    if (length + 1 < capacity) {
      text.resize(length);
      return text;
    }
  }
  return {};
}

int Win32Ui::ListViewGetItemCount(WindowHandle list) {
  return static_cast<int>(::SendMessageA(Native(list), LVM_GETITEMCOUNT, 0, 0));
}

bool Win32Ui::ListViewSetColumnWidth(WindowHandle list, int column, int width) {
  return ::SendMessageA(Native(list), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column),
                        MAKELPARAM(width, 0)) != FALSE;
}

}  // namespace prunex::platform::win32
