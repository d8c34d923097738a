// Playing a running program the way a person would, from a test program:
// finding its windows, reading their texts and list views, pressing its
// buttons, and taking pictures of the screen. Everything goes through
// messages and the other process's memory, as an accessibility tool would;
// nothing here reaches into the program's own state.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace prunex::wine_tests {

// Keeps this thread's own windows answering while a test waits.
inline void PumpOwnMessages() {
  MSG msg;
  while (::PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ::TranslateMessage(&msg);
    ::DispatchMessageA(&msg);
  }
}

// The first visible top-level window of process `pid` with the class (and,
// when given, the title), or null. Wine keeps ended dialogs as hidden
// windows for a while, so hidden ones do not count.
inline HWND FindVisibleWindow(DWORD pid, const char* className, const char* title = nullptr) {
  struct Search {
    DWORD pid;
    const char* className;
    const char* title;
    HWND found;
  } search{pid, className, title, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || !::IsWindowVisible(w)) return TRUE;
        char name[256] = {};
        ::GetClassNameA(w, name, sizeof(name));
        if (lstrcmpiA(name, s->className) != 0) return TRUE;
        if (s->title) {
          char text[512] = {};
          ::GetWindowTextA(w, text, sizeof(text));
          if (lstrcmpA(text, s->title) != 0) return TRUE;
        }
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits up to `timeoutMs` for such a window, pumping this thread's messages.
inline HWND WaitForVisibleWindow(DWORD pid, const char* className, const char* title, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (HWND w = FindVisibleWindow(pid, className, title)) return w;
    if (::GetTickCount() - start > timeoutMs) return nullptr;
    PumpOwnMessages();
    ::Sleep(20);
  }
}

// A window's text through WM_GETTEXT, which answers the current text even
// right after the program changed it. Texts come in the ANSI code page.
inline std::string TextOf(HWND window) {
  if (!window) return {};
  DWORD_PTR length = 0;
  if (!::SendMessageTimeoutA(window, WM_GETTEXTLENGTH, 0, 0, SMTO_ABORTIFHUNG, 5000, &length)) return {};
  std::string text(length + 1, '\0');
  DWORD_PTR copied = 0;
  if (!::SendMessageTimeoutA(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()),
                             SMTO_ABORTIFHUNG, 5000, &copied)) {
    return {};
  }
  text.resize(copied);
  return text;
}

inline std::string ControlText(HWND dialog, int id) { return TextOf(::GetDlgItem(dialog, id)); }

// The first control with `id` anywhere below `root` (pages are dialogs of
// their own inside the main window), or null.
inline HWND FindDescendant(HWND root, int id) {
  struct Search {
    int id;
    HWND found;
  } search{id, nullptr};
  ::EnumChildWindows(
      root,
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        if (::GetDlgCtrlID(w) != s->id) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Waits up to `timeoutMs` for `done` to answer true, pumping this thread's
// messages; whether it did.
template <typename Condition>
bool WaitUntil(DWORD timeoutMs, Condition done) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    if (done()) return true;
    if (::GetTickCount() - start > timeoutMs) return false;
    PumpOwnMessages();
    ::Sleep(20);
  }
}

// A visible top-level window of process `pid` with the class that holds a
// control `id`: a way to tell dialogs of the same class apart.
inline HWND FindVisibleDialogWith(DWORD pid, int id) {
  struct Search {
    DWORD pid;
    int id;
    HWND found;
  } search{pid, id, nullptr};
  ::EnumWindows(
      [](HWND w, LPARAM p) -> BOOL {
        auto* s = reinterpret_cast<Search*>(p);
        DWORD owner = 0;
        ::GetWindowThreadProcessId(w, &owner);
        if (owner != s->pid || !::IsWindowVisible(w) || !::GetDlgItem(w, s->id)) return TRUE;
        s->found = w;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Clicks the right mouse button at a point of the screen as the mouse
// would: the cursor moves there, then the button goes down and up. The move
// is part of the input itself and is waited for, so that the click cannot
// land where the cursor was before.
inline bool RightClickAt(POINT where) {
  const int width = ::GetSystemMetrics(SM_CXSCREEN), height = ::GetSystemMetrics(SM_CYSCREEN);
  if (width <= 1 || height <= 1) return false;
  INPUT move{};
  move.type = INPUT_MOUSE;
  move.mi.dx = static_cast<LONG>(where.x * 65535LL / (width - 1));
  move.mi.dy = static_cast<LONG>(where.y * 65535LL / (height - 1));
  move.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  if (::SendInput(1, &move, sizeof(INPUT)) != 1) return false;
  const DWORD start = ::GetTickCount();
  for (POINT now{}; ::GetCursorPos(&now) && (std::abs(now.x - where.x) > 1 || std::abs(now.y - where.y) > 1);) {
    if (::GetTickCount() - start > 2000) return false;
    ::Sleep(20);
  }
  ::Sleep(100);
  INPUT clicks[2] = {};
  clicks[0].type = INPUT_MOUSE;
  clicks[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
  clicks[1].type = INPUT_MOUSE;
  clicks[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
  return ::SendInput(2, clicks, sizeof(INPUT)) == 2;
}

// Presses a button: its dialog gets the command a click sends (BN_CLICKED
// from the button). Posted, so that a modal loop the click opens in the
// program does not hold this thread. (BM_CLICK would need the window to be
// active, which a test cannot count on under Wine.)
inline bool ClickButton(HWND dialog, int id) {
  HWND button = ::GetDlgItem(dialog, id);
  return button && ::IsWindowEnabled(button) &&
         ::PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
}

// The text of a message box of process `pid` (its static with id 0xFFFF),
// waiting for the box to come up; empty when none came.
inline HWND WaitForMessageBox(DWORD pid, DWORD timeoutMs) {
  const DWORD start = ::GetTickCount();
  for (;;) {
    HWND box = FindVisibleWindow(pid, "#32770");
    if (box && ::GetDlgItem(box, 0xFFFF)) return box;
    if (::GetTickCount() - start > timeoutMs) return nullptr;
    PumpOwnMessages();
    ::Sleep(20);
  }
}

// Memory in another process for the list-view messages that carry records.
class RemoteBuffer {
 public:
  RemoteBuffer(HWND window, size_t size) : size_(size) {
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    process_ = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
    if (process_) address_ = ::VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE);
  }
  ~RemoteBuffer() {
    if (address_) ::VirtualFreeEx(process_, address_, 0, MEM_RELEASE);
    if (process_) ::CloseHandle(process_);
  }
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;

  bool ok() const { return address_ != nullptr; }
  char* address() const { return static_cast<char*>(address_); }
  bool Write(size_t offset, const void* data, size_t size) {
    SIZE_T done = 0;
    return offset + size <= size_ && ::WriteProcessMemory(process_, address() + offset, data, size, &done) &&
           done == size;
  }
  bool Read(size_t offset, void* data, size_t size) const {
    SIZE_T done = 0;
    return offset + size <= size_ && ::ReadProcessMemory(process_, address() + offset, data, size, &done) &&
           done == size;
  }

 private:
  HANDLE process_ = nullptr;
  void* address_ = nullptr;
  size_t size_;
};

// A list view of another process (both 64-bit, so the records match).
class RemoteListView {
 public:
  explicit RemoteListView(HWND list) : list_(list) {}

  int Count() const { return static_cast<int>(::SendMessageA(list_, LVM_GETITEMCOUNT, 0, 0)); }
  int SelectedCount() const { return static_cast<int>(::SendMessageA(list_, LVM_GETSELECTEDCOUNT, 0, 0)); }
  int ColumnCount() const {
    HWND header = reinterpret_cast<HWND>(::SendMessageA(list_, LVM_GETHEADER, 0, 0));
    return header ? static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
  }
  // The list's view: the low two bits of its style (0 icon, 1 report, 2
  // small icon, 3 list).
  int View() const { return static_cast<int>(::GetWindowLongA(list_, GWL_STYLE) & LVS_TYPEMASK); }

  std::string Text(int item, int subItem) const {
    constexpr size_t kText = 512;
    RemoteBuffer buffer(list_, sizeof(LVITEMA) + kText);
    if (!buffer.ok()) return {};
    LVITEMA record{};
    record.iSubItem = subItem;
    record.pszText = buffer.address() + sizeof(LVITEMA);
    record.cchTextMax = kText;
    if (!buffer.Write(0, &record, sizeof(record))) return {};
    const LRESULT length = ::SendMessageA(list_, LVM_GETITEMTEXTA, item, reinterpret_cast<LPARAM>(buffer.address()));
    std::string text(kText, '\0');
    if (length <= 0 || !buffer.Read(sizeof(LVITEMA), text.data(), kText)) return {};
    text.resize(static_cast<size_t>(length) < kText ? static_cast<size_t>(length) : kText - 1);
    return text;
  }
  std::string Heading(int column) const {
    constexpr size_t kText = 256;
    RemoteBuffer buffer(list_, sizeof(LVCOLUMNA) + kText);
    if (!buffer.ok()) return {};
    LVCOLUMNA record{};
    record.mask = LVCF_TEXT;
    record.pszText = buffer.address() + sizeof(LVCOLUMNA);
    record.cchTextMax = kText;
    if (!buffer.Write(0, &record, sizeof(record))) return {};
    if (!::SendMessageA(list_, LVM_GETCOLUMNA, column, reinterpret_cast<LPARAM>(buffer.address()))) return {};
    char text[kText] = {};
    if (!buffer.Read(sizeof(LVCOLUMNA), text, kText - 1)) return {};
    return text;
  }
  // The item's image index, or -1 when it cannot be read.
  int Image(int item) const {
    LVITEMA record{};
    record.mask = LVIF_IMAGE;
    record.iItem = item;
    return GetItem(&record) ? record.iImage : -1;
  }
  // The item's whole rectangle in the list's client coordinates.
  bool ItemRect(int item, RECT* rect) const {
    RemoteBuffer buffer(list_, sizeof(RECT));
    RECT request{};
    request.left = LVIR_BOUNDS;
    return buffer.ok() && buffer.Write(0, &request, sizeof(request)) &&
           ::SendMessageA(list_, LVM_GETITEMRECT, item, reinterpret_cast<LPARAM>(buffer.address())) &&
           buffer.Read(0, rect, sizeof(*rect));
  }
  UINT State(int item, UINT mask) const {
    return static_cast<UINT>(::SendMessageA(list_, LVM_GETITEMSTATE, item, mask));
  }
  // Sets (or clears) the selection of `item` (-1: every item) as a click
  // with Ctrl would; the list tells its parent as it does for a click.
  bool Select(int item, bool selected) {
    RemoteBuffer buffer(list_, sizeof(LVITEMA));
    LVITEMA record{};
    record.stateMask = LVIS_SELECTED;
    record.state = selected ? LVIS_SELECTED : 0;
    return buffer.ok() && buffer.Write(0, &record, sizeof(record)) &&
           ::SendMessageA(list_, LVM_SETITEMSTATE, item, reinterpret_cast<LPARAM>(buffer.address())) != 0;
  }

 private:
  bool GetItem(LVITEMA* record) const {
    RemoteBuffer buffer(list_, sizeof(LVITEMA));
    return buffer.ok() && buffer.Write(0, record, sizeof(*record)) &&
           ::SendMessageA(list_, LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(buffer.address())) &&
           buffer.Read(0, record, sizeof(*record));
  }

  HWND list_;
};

// What the screen shows inside an area, as 24-bit rows bottom-up (the BMP
// layout): blue, green, red for each pixel.
struct ScreenPixels {
  int width = 0;
  int height = 0;
  DWORD stride = 0;
  std::vector<unsigned char> bgr;

  // The pixel at (x, y) from the area's top left.
  void At(int x, int y, int* red, int* green, int* blue) const {
    const unsigned char* p = bgr.data() + static_cast<size_t>(height - 1 - y) * stride + static_cast<size_t>(x) * 3;
    *blue = p[0];
    *green = p[1];
    *red = p[2];
  }
  // How many pixels `test(red, green, blue)` picks.
  template <typename Test>
  int Count(Test test) const {
    int count = 0;
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        int r, g, b;
        At(x, y, &r, &g, &b);
        if (test(r, g, b)) ++count;
      }
    }
    return count;
  }
};

// Reads what the screen shows inside `area` (screen coordinates).
inline bool ReadScreenArea(const RECT& area, ScreenPixels* out) {
  const int width = area.right - area.left;
  const int height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return false;
  HDC screen = ::GetDC(nullptr);
  if (!screen) return false;
  HDC memory = ::CreateCompatibleDC(screen);
  HBITMAP bitmap = ::CreateCompatibleBitmap(screen, width, height);
  bool ok = memory && bitmap;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = width;
  info.biHeight = height;  // bottom-up, as BMP files store rows
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  out->width = width;
  out->height = height;
  out->stride = (static_cast<DWORD>(width) * 3 + 3) & ~3u;
  if (ok) {
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ok = ::BitBlt(memory, 0, 0, width, height, screen, area.left, area.top, SRCCOPY) != 0;
    ::SelectObject(memory, old);
    out->bgr.assign(static_cast<size_t>(out->stride) * static_cast<size_t>(height), 0);
    ok = ok && ::GetDIBits(memory, bitmap, 0, static_cast<UINT>(height), out->bgr.data(),
                           reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS) == height;
  }
  if (bitmap) ::DeleteObject(bitmap);
  if (memory) ::DeleteDC(memory);
  ::ReleaseDC(nullptr, screen);
  return ok;
}

// Saves what the screen shows inside `area` (screen coordinates) as a
// 24-bit BMP file. False when nothing could be read or written.
inline bool SaveScreenArea(const RECT& area, const std::string& path) {
  ScreenPixels pixels;
  if (!ReadScreenArea(area, &pixels)) return false;
  BITMAPINFOHEADER info{};
  info.biSize = sizeof(info);
  info.biWidth = pixels.width;
  info.biHeight = pixels.height;
  info.biPlanes = 1;
  info.biBitCount = 24;
  info.biCompression = BI_RGB;
  info.biSizeImage = static_cast<DWORD>(pixels.bgr.size());
  BITMAPFILEHEADER file{};
  file.bfType = 0x4D42;  // "BM"
  file.bfOffBits = sizeof(file) + sizeof(info);
  file.bfSize = file.bfOffBits + static_cast<DWORD>(pixels.bgr.size());
  FILE* out = std::fopen(path.c_str(), "wb");
  if (!out) return false;
  const bool ok = std::fwrite(&file, sizeof(file), 1, out) == 1 && std::fwrite(&info, sizeof(info), 1, out) == 1 &&
                  std::fwrite(pixels.bgr.data(), 1, pixels.bgr.size(), out) == pixels.bgr.size();
  return std::fclose(out) == 0 && ok;
}

// A picture of one window as it stands on the screen.
inline bool SaveWindowPicture(HWND window, const std::string& path) {
  RECT area;
  return ::GetWindowRect(window, &area) && SaveScreenArea(area, path);
}

}  // namespace prunex::wine_tests
