// Menus, instrumented; the subject is the menu resource, the window, or the
// menu with the item and flags. Menus are not counted as handles the
// program holds: one loaded for a window's lifetime is never destroyed.
#pragma once

#include "platform/instrumented/forwarding.h"
#include "platform/menus.h"

namespace prunex::platform::instrumented {

class InstrumentedMenus : public IMenus, Forwarding {
 public:
  InstrumentedMenus(IMenus& inner, Instruments& instruments) : Forwarding(instruments), inner_(inner) {}

  MenuHandle LoadMenu(ModuleHandle instance, ResourceName name) override {
    return Valued(Operation::kLoadMenu, name.text ? std::string(name.text) : Cat("#", name.id), MenuHandle{},
                  [&] { return inner_.LoadMenu(instance, name); });
  }
  MenuHandle GetSubMenu(MenuHandle menu, int position) override {
    return Valued(Operation::kGetSubMenu, Cat(Hex(menu.value), " position ", position), MenuHandle{},
                  [&] { return inner_.GetSubMenu(menu, position); });
  }
  MenuHandle GetSystemMenu(WindowHandle window, bool revert) override {
    return Valued(Operation::kGetSystemMenu, Cat("window ", Hex(window.value), revert ? " revert" : ""),
                  MenuHandle{}, [&] { return inner_.GetSystemMenu(window, revert); });
  }
  bool DestroyMenu(MenuHandle menu) override {
    return Valued(Operation::kDestroyMenu, Hex(menu.value), false, [&] { return inner_.DestroyMenu(menu); });
  }
  int32_t EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) override {
    return Valued(Operation::kEnableMenuItem, ItemSubject(menu, item, flags), int32_t{-1},
                  [&] { return inner_.EnableMenuItem(menu, item, flags); });
  }
  int32_t CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) override {
    return Valued(Operation::kCheckMenuItem, ItemSubject(menu, item, flags), int32_t{-1},
                  [&] { return inner_.CheckMenuItem(menu, item, flags); });
  }
  bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id, const char* text) override {
    return Valued(Operation::kAppendMenu, Cat(Hex(menu.value), " id ", id, " flags ", Hex(flags), " ", Text(text)),
                  false, [&] { return inner_.AppendMenu(menu, flags, id, text); });
  }
  bool DeleteMenu(MenuHandle menu, uint32_t item, uint32_t flags) override {
    return Valued(Operation::kDeleteMenu, ItemSubject(menu, item, flags), false,
                  [&] { return inner_.DeleteMenu(menu, item, flags); });
  }
  bool SetMenuDefaultItem(MenuHandle menu, uint32_t item, bool byPosition) override {
    return Valued(Operation::kSetMenuDefaultItem, ItemSubject(menu, item, byPosition ? kMfByPosition : kMfByCommand),
                  false, [&] { return inner_.SetMenuDefaultItem(menu, item, byPosition); });
  }
  // With kTpmReturnCmd a dismissed menu reads as a failure too.
  int32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner) override {
    return Valued(Operation::kTrackPopupMenu,
                  Cat(Hex(menu.value), " at ", x, ",", y, " owner ", Hex(owner.value), " flags ", Hex(flags)),
                  int32_t{0}, [&] { return inner_.TrackPopupMenu(menu, flags, x, y, owner); });
  }
  int GetMenuItemCount(MenuHandle menu) override {
    return Valued(Operation::kGetMenuItemCount, Hex(menu.value), -1, [&] { return inner_.GetMenuItemCount(menu); });
  }
  uint32_t GetMenuItemID(MenuHandle menu, int position) override {
    return Valued(Operation::kGetMenuItemID, Cat(Hex(menu.value), " position ", position), kMenuNoItem,
                  [&] { return inner_.GetMenuItemID(menu, position); });
  }
  bool GetMenuString(MenuHandle menu, uint32_t item, uint32_t flags, std::string* text) override {
    return Valued(Operation::kGetMenuString, ItemSubject(menu, item, flags), false,
                  [&] { return inner_.GetMenuString(menu, item, flags, text); });
  }
  uint32_t GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags) override {
    return Valued(Operation::kGetMenuState, ItemSubject(menu, item, flags), kMenuNoItem,
                  [&] { return inner_.GetMenuState(menu, item, flags); });
  }

 private:
  static std::string ItemSubject(MenuHandle menu, uint32_t item, uint32_t flags) {
    return Cat(Hex(menu.value), (flags & kMfByPosition) ? " position " : " command ", item, " flags ", Hex(flags));
  }

  IMenus& inner_;
};

}  // namespace prunex::platform::instrumented
