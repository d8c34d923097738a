#include "platform/win32/win32_api.h"

#include "platform/win32/win32_menus.h"

#include "platform/win32/win32_error.h"

namespace prunex::platform::win32 {

namespace {

HMENU Menu(MenuHandle menu) { return AsPointer<HMENU__>(menu.value); }
HWND Window(WindowHandle window) { return AsPointer<HWND__>(window.value); }
LPCSTR Name(ResourceName name) { return name.text ? name.text : MAKEINTRESOURCEA(name.id); }

}  // namespace

MenuHandle Win32Menus::LoadMenu(ModuleHandle instance, ResourceName name) {
  return MenuHandle{AsValue(::LoadMenuA(AsPointer<HINSTANCE__>(instance.value), Name(name)))};
}

MenuHandle Win32Menus::GetSubMenu(MenuHandle menu, int position) {
  return MenuHandle{AsValue(::GetSubMenu(Menu(menu), position))};
}

MenuHandle Win32Menus::GetSystemMenu(WindowHandle window, bool revert) {
  return MenuHandle{AsValue(::GetSystemMenu(Window(window), revert ? TRUE : FALSE))};
}

bool Win32Menus::DestroyMenu(MenuHandle menu) { return ::DestroyMenu(Menu(menu)) != FALSE; }

int32_t Win32Menus::EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
  return static_cast<int32_t>(::EnableMenuItem(Menu(menu), item, flags));
}

int32_t Win32Menus::CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
  return static_cast<int32_t>(::CheckMenuItem(Menu(menu), item, flags));
}

bool Win32Menus::AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id, const char* text) {
  return ::AppendMenuA(Menu(menu), flags, id, text) != FALSE;
}

bool Win32Menus::DeleteMenu(MenuHandle menu, uint32_t item, uint32_t flags) {
  return ::DeleteMenu(Menu(menu), item, flags) != FALSE;
}

bool Win32Menus::SetMenuDefaultItem(MenuHandle menu, uint32_t item, bool byPosition) {
  return ::SetMenuDefaultItem(Menu(menu), item, byPosition ? TRUE : FALSE) != FALSE;
}

int32_t Win32Menus::TrackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner) {
  return static_cast<int32_t>(::TrackPopupMenu(Menu(menu), flags, x, y, 0, Window(owner), nullptr));
}

int Win32Menus::GetMenuItemCount(MenuHandle menu) { return ::GetMenuItemCount(Menu(menu)); }

uint32_t Win32Menus::GetMenuItemID(MenuHandle menu, int position) {
  return static_cast<uint32_t>(::GetMenuItemID(Menu(menu), position));
}

bool Win32Menus::GetMenuString(MenuHandle menu, uint32_t item, uint32_t flags, std::string* text) {
  // An empty text and a missing item both give 0: the state tells them apart.
  if (::GetMenuState(Menu(menu), item, flags) == static_cast<UINT>(-1)) return false;
  const int length = ::GetMenuStringA(Menu(menu), item, nullptr, 0, flags);
  std::string buffer(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  const int copied = ::GetMenuStringA(Menu(menu), item, buffer.data(), static_cast<int>(buffer.size()), flags);
  buffer.resize(static_cast<size_t>(copied > 0 ? copied : 0));
  *text = std::move(buffer);
  return true;
}

uint32_t Win32Menus::GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags) {
  return static_cast<uint32_t>(::GetMenuState(Menu(menu), item, flags));
}

}  // namespace prunex::platform::win32
