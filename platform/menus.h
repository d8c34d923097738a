// Menus: a menu resource loaded with its popup, a window's system menu, the
// state of items (greyed, checked, the default item), items appended and
// deleted, and a popup menu tracked for the user.
//
// The calls answer as the Windows functions do: a handle or null, true or
// false, and EnableMenuItem and CheckMenuItem the item's previous state or
// -1 when the menu has no such item. Items are named by command id
// (kMfByCommand, which also looks inside the menu's popups) or by position
// (kMfByPosition, this menu only).
#pragma once

#include <string>

#include "platform/types.h"
#include "platform/ui.h"

namespace prunex::platform {

// Item flags and states, as AppendMenu, EnableMenuItem, CheckMenuItem,
// DeleteMenu and GetMenuState use them.
enum : uint32_t {
  kMfByCommand = 0x0000,
  kMfByPosition = 0x0400,
  kMfEnabled = 0x0000,
  kMfGrayed = 0x0001,
  kMfDisabled = 0x0002,
  kMfUnchecked = 0x0000,
  kMfChecked = 0x0008,
  kMfString = 0x0000,
  kMfPopup = 0x0010,
  kMfMenuBarBreak = 0x0020,
  kMfMenuBreak = 0x0040,
  kMfHilite = 0x0080,
  kMfSeparator = 0x0800,
  kMfDefault = 0x1000,
};

// GetMenuState and GetMenuItemID for a missing item, and SetMenuDefaultItem
// with no default item.
inline constexpr uint32_t kMenuNoItem = 0xFFFFFFFF;

// How TrackPopupMenu places and tracks the menu.
enum : uint32_t {
  kTpmLeftButton = 0x0000,
  kTpmRightButton = 0x0002,
  kTpmLeftAlign = 0x0000,
  kTpmCenterAlign = 0x0004,
  kTpmRightAlign = 0x0008,
  kTpmTopAlign = 0x0000,
  kTpmNoNotify = 0x0080,
  kTpmReturnCmd = 0x0100,
};

// The system menu's commands (WM_SYSCOMMAND's wParam).
enum : uint32_t {
  kScSize = 0xF000,      // 61440
  kScMove = 0xF010,      // 61456
  kScMinimize = 0xF020,  // 61472
  kScMaximize = 0xF030,  // 61488
  kScClose = 0xF060,     // 61536
  kScRestore = 0xF120,   // 61728
};

class IMenus {
 public:
  virtual ~IMenus() = default;

  // LoadMenuA: a menu resource of the module, null when it has none.
  virtual MenuHandle LoadMenu(ModuleHandle instance, ResourceName name) = 0;
  // The popup of the item at `position`, null when that item opens none.
  virtual MenuHandle GetSubMenu(MenuHandle menu, int position) = 0;
  // The window's system menu, made on the first call; with `revert` the
  // menu goes back to the system's own and the answer is null.
  virtual MenuHandle GetSystemMenu(WindowHandle window, bool revert = false) = 0;
  virtual bool DestroyMenu(MenuHandle menu) = 0;

  // EnableMenuItem with kMfEnabled, kMfGrayed and/or kMfDisabled: the
  // previous kMfGrayed | kMfDisabled bits, or -1.
  virtual int32_t EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
  // CheckMenuItem with kMfChecked or kMfUnchecked: the previous kMfChecked
  // bit, or -1.
  virtual int32_t CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
  // AppendMenuA: a string item (kMfString, `text` may be null), a
  // separator (kMfSeparator, no text) or a popup (kMfPopup, `id` the
  // popup's handle value), with kMfMenuBarBreak and the state bits.
  virtual bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id, const char* text) = 0;
  // DeleteMenu: the item goes, and with it the popup it opens.
  virtual bool DeleteMenu(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
  // SetMenuDefaultItem: `item` becomes the menu's one default item;
  // kMenuNoItem leaves it with none. The old default is cleared first, so
  // an item that is not found leaves none either.
  virtual bool SetMenuDefaultItem(MenuHandle menu, uint32_t item, bool byPosition) = 0;

  // TrackPopupMenu: shows the popup at the screen position and waits for
  // the user. With kTpmReturnCmd the chosen command comes back (0 when the
  // menu was dismissed) and nothing is sent; otherwise the answer is
  // nonzero when the menu could be shown, and a chosen command reaches
  // `owner` as WM_COMMAND (wParam the id), posted, after the call returns.
  virtual int32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner) = 0;

  // Reading a menu back.
  // The number of items, or -1 for a menu that does not exist.
  virtual int GetMenuItemCount(MenuHandle menu) = 0;
  // The item's command id; kMenuNoItem for an item that opens a popup or
  // does not exist.
  virtual uint32_t GetMenuItemID(MenuHandle menu, int position) = 0;
  // The item's text, '&' included; false for a missing item. A separator
  // has an empty text.
  virtual bool GetMenuString(MenuHandle menu, uint32_t item, uint32_t flags, std::string* text) = 0;
  // The item's flags and states (kMfGrayed, kMfDisabled, kMfChecked,
  // kMfDefault, kMfSeparator, kMfMenuBarBreak, kMfPopup ...); for an item
  // that opens a popup the low byte holds its flags and the next byte the
  // popup's item count. kMenuNoItem for a missing item.
  virtual uint32_t GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags) = 0;
};

}  // namespace prunex::platform
