#include "platform/win32/win32_api.h"

#include "platform/win32/win32_list_views.h"

#include <string>

#include "platform/win32/win32_error.h"
#include "platform/win32/win32_escaped.h"

namespace prunex::platform::win32 {
namespace {

static_assert(kLvsShowSelAlways == LVS_SHOWSELALWAYS && kLvsList == LVS_LIST && kLvsReport == LVS_REPORT &&
              kLvsSmallIcon == LVS_SMALLICON && kLvsTypeMask == LVS_TYPEMASK && kLvisSelected == LVIS_SELECTED &&
              kLvisFocused == LVIS_FOCUSED && kLvniSelected == LVNI_SELECTED && kLvniFocused == LVNI_FOCUSED &&
              kLvsilSmall == LVSIL_SMALL && kLvsilNormal == LVSIL_NORMAL && kLvifState == LVIF_STATE &&
              kLvscwAutosizeUseHeader == LVSCW_AUTOSIZE_USEHEADER && kLvcfmtLeft == LVCFMT_LEFT);

HWND Native(WindowHandle w) { return AsPointer<HWND__>(w.value); }

// Widens a column that was sized to its header but came out narrower than
// the header needs to show its text whole (Wine 8 leaves out the header's
// margins). The last column is left alone: it fills what is left of the
// list. Where the list sized it right this changes nothing.
void KeepHeadingWhole(HWND list, int column) {
  HWND header = reinterpret_cast<HWND>(::SendMessageA(list, LVM_GETHEADER, 0, 0));
  if (!header || column + 1 >= static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0))) return;
  char text[256] = {};
  LVCOLUMNA heading{};
  heading.mask = LVCF_TEXT;
  heading.pszText = text;
  heading.cchTextMax = sizeof text;
  if (!::SendMessageA(list, LVM_GETCOLUMNA, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&heading))) return;
  HDC dc = ::GetDC(header);
  if (!dc) return;
  HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HGDIOBJ>(::SendMessageA(header, WM_GETFONT, 0, 0)));
  SIZE extent{};
  const BOOL measured = ::GetTextExtentPoint32A(dc, text, lstrlenA(text), &extent);
  ::SelectObject(dc, old);
  ::ReleaseDC(header, dc);
  // A header item keeps three edges' width free on either side of its text.
  const int needed = extent.cx + 6 * ::GetSystemMetrics(SM_CXEDGE);
  const int now = static_cast<int>(::SendMessageA(list, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0));
  if (measured && now < needed) {
    ::SendMessageA(list, LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(needed, 0));
  }
}

}  // namespace

int Win32ListViews::InsertColumn(WindowHandle list, int index, const char* heading, int width,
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

int Win32ListViews::InsertItem(WindowHandle list, int index, const char* text) {
  LVITEMA item{};
  item.mask = LVIF_TEXT;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  return static_cast<int>(::SendMessageA(Native(list), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)));
}

bool Win32ListViews::SetItemText(WindowHandle list, int item, int subItem, const char* text) {
  LVITEMA cell{};
  cell.iSubItem = subItem;
  cell.pszText = const_cast<char*>(text);
  return ::SendMessageA(Native(list), LVM_SETITEMTEXTA, static_cast<WPARAM>(item),
                        reinterpret_cast<LPARAM>(&cell)) != FALSE;
}

std::string Win32ListViews::GetItemText(WindowHandle list, int item, int subItem) {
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

int Win32ListViews::GetItemCount(WindowHandle list) {
  return static_cast<int>(::SendMessageA(Native(list), LVM_GETITEMCOUNT, 0, 0));
}

bool Win32ListViews::SetColumnWidth(WindowHandle list, int column, int width) {
  if (!::SendMessageA(Native(list), LVM_SETCOLUMNWIDTH, static_cast<WPARAM>(column), MAKELPARAM(width, 0))) {
    return false;
  }
  if (width == LVSCW_AUTOSIZE_USEHEADER) KeepHeadingWhole(Native(list), column);
  return true;
}

bool Win32ListViews::DeleteColumn(WindowHandle list, int column) {
  return Passing(::SendMessageA(Native(list), LVM_DELETECOLUMN, static_cast<WPARAM>(column), 0) != FALSE);
}

int Win32ListViews::GetColumnCount(WindowHandle list) {
  HWND header = reinterpret_cast<HWND>(::SendMessageA(Native(list), LVM_GETHEADER, 0, 0));
  if (!header) return 0;
  const auto count = static_cast<int>(::SendMessageA(header, HDM_GETITEMCOUNT, 0, 0));
  return count < 0 ? 0 : count;
}

bool Win32ListViews::DeleteAllItems(WindowHandle list) {
  return Passing(::SendMessageA(Native(list), LVM_DELETEALLITEMS, 0, 0) != FALSE);
}

int Win32ListViews::InsertItemWithImage(WindowHandle list, int index, const char* text, int image, LParam param) {
  LVITEMA item{};
  item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
  item.iItem = index;
  item.pszText = const_cast<char*>(text);
  item.iImage = image;
  item.lParam = param;
  return Passing(
      static_cast<int>(::SendMessageA(Native(list), LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item))));
}

int Win32ListViews::GetItemImage(WindowHandle list, int item) {
  LVITEMA record{};
  record.mask = LVIF_IMAGE;
  record.iItem = item;
  if (!::SendMessageA(Native(list), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&record))) return -1;
  return record.iImage;
}

LParam Win32ListViews::GetItemParam(WindowHandle list, int item) {
  LVITEMA record{};
  record.mask = LVIF_PARAM;
  record.iItem = item;
  if (!::SendMessageA(Native(list), LVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&record))) return 0;
  return record.lParam;
}

bool Win32ListViews::SetItemState(WindowHandle list, int item, uint32_t state, uint32_t mask) {
  LVITEMA record{};
  record.stateMask = mask;
  record.state = state;
  return Passing(::SendMessageA(Native(list), LVM_SETITEMSTATE, static_cast<WPARAM>(item),
                                reinterpret_cast<LPARAM>(&record)) != FALSE);
}

uint32_t Win32ListViews::GetItemState(WindowHandle list, int item, uint32_t mask) {
  return static_cast<uint32_t>(
      ::SendMessageA(Native(list), LVM_GETITEMSTATE, static_cast<WPARAM>(item), static_cast<LPARAM>(mask)));
}

int Win32ListViews::GetSelectedCount(WindowHandle list) {
  return static_cast<int>(::SendMessageA(Native(list), LVM_GETSELECTEDCOUNT, 0, 0));
}

int Win32ListViews::GetNextItem(WindowHandle list, int start, uint32_t flags) {
  return static_cast<int>(::SendMessageA(Native(list), LVM_GETNEXTITEM, static_cast<WPARAM>(start),
                                         MAKELPARAM(static_cast<WORD>(flags), 0)));
}

uintptr_t Win32ListViews::SetImageList(WindowHandle list, int which, uintptr_t imageList) {
  return static_cast<uintptr_t>(::SendMessageA(Native(list), LVM_SETIMAGELIST, static_cast<WPARAM>(which),
                                               static_cast<LPARAM>(imageList)));
}

}  // namespace prunex::platform::win32
