// Menus through the window manager's menu functions.
#pragma once

#include "platform/menus.h"

namespace prunex::platform::win32 {

class Win32Menus : public IMenus {
 public:
  MenuHandle LoadMenu(ModuleHandle instance, ResourceName name) override;
  MenuHandle GetSubMenu(MenuHandle menu, int position) override;
  MenuHandle GetSystemMenu(WindowHandle window, bool revert) override;
  bool DestroyMenu(MenuHandle menu) override;
  int32_t EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) override;
  int32_t CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) override;
  bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id, const char* text) override;
  bool DeleteMenu(MenuHandle menu, uint32_t item, uint32_t flags) override;
  bool SetMenuDefaultItem(MenuHandle menu, uint32_t item, bool byPosition) override;
  int32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner) override;
  int GetMenuItemCount(MenuHandle menu) override;
  uint32_t GetMenuItemID(MenuHandle menu, int position) override;
  bool GetMenuString(MenuHandle menu, uint32_t item, uint32_t flags, std::string* text) override;
  uint32_t GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags) override;
};

}  // namespace prunex::platform::win32
