// Menus on the simulated machine.
//
// Menu resources are templates the test adds (the program's own come from
// its resource script): LoadMenu makes a menu bar with the template's one
// popup. A window's system menu is made on the first GetSystemMenu with the
// usual items, all enabled: Restore, Move, Size, Minimize, Maximize, a
// separator and Close, with their SC_ ids.
//
// TrackPopupMenu plays the user from answers the test queues: a command id,
// or 0 for a menu dismissed (also the answer when none is queued). A
// command that is not an enabled item of the popup (greyed, disabled, a
// separator, not there) cannot be clicked, so the user is taken to have
// dismissed the menu. Without kTpmReturnCmd the command is posted to the
// owner as WM_COMMAND through the machine's windows. Every popup shown is
// kept with a snapshot of its items as the user saw them.
#pragma once

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/menus.h"
#include "platform/sim/sim_ui.h"

namespace prunex::platform::sim {

struct SimMenuItemTemplate {
  uint32_t id = 0;
  std::string text;
  bool separator = false;
};

// A menu resource: a bar with one popup.
struct SimMenuTemplate {
  std::string popupText;
  std::vector<SimMenuItemTemplate> items;
};

// An item as it stood when its popup was shown.
struct SimShownItem {
  uint32_t id = 0;
  std::string text;
  uint32_t state = 0;  // as GetMenuState answers it
  friend bool operator==(const SimShownItem&, const SimShownItem&) = default;
};

struct SimPopup {
  MenuHandle menu;
  uint32_t flags = 0;
  int x = 0;
  int y = 0;
  WindowHandle owner;
  std::vector<SimShownItem> items;
  uint32_t chosen = 0;  // the command the user chose; 0: dismissed
};

class SimMenus : public IMenus {
 public:
  explicit SimMenus(SimUi& ui) : ui_(ui) {}

  // --- set-up and inspection for tests (not logged) ---
  // Known by number or by name.
  void AddTemplate(ResourceName name, SimMenuTemplate tpl);
  // The user's answer to the next TrackPopupMenu: a command id, 0 to
  // dismiss the menu.
  void QueuePopupAnswer(uint32_t command) { answers_.push_back(command); }
  const std::vector<SimPopup>& Popups() const { return popups_; }
  bool IsMenu(MenuHandle menu) const { return menus_.count(menu.value) != 0; }
  // The items of a menu as they stand, as a popup would show them.
  std::vector<SimShownItem> ItemsOf(MenuHandle menu) const;
  // Every menu the program holds (bars, popups, system menus of windows
  // that still exist) with its items, and every popup shown, one line each
  // (sim_dump.cpp).
  std::string Dump() const;

  // --- IMenus ---
  MenuHandle LoadMenu(ModuleHandle instance, ResourceName name) override;
  MenuHandle GetSubMenu(MenuHandle menu, int position) override;
  MenuHandle GetSystemMenu(WindowHandle window, bool revert) override;
  bool DestroyMenu(MenuHandle menu) override;
  int32_t EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) override;
  int32_t CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) override;
  bool AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id, const char* text) override;
  bool DeleteMenu(MenuHandle menu, uint32_t item, uint32_t flags) override;
  // A failed call has already cleared the old default, as on Windows.
  bool SetMenuDefaultItem(MenuHandle menu, uint32_t item, bool byPosition) override;
  int32_t TrackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner) override;
  int GetMenuItemCount(MenuHandle menu) override;
  uint32_t GetMenuItemID(MenuHandle menu, int position) override;
  bool GetMenuString(MenuHandle menu, uint32_t item, uint32_t flags, std::string* text) override;
  uint32_t GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags) override;

 private:
  struct Item {
    uint32_t id = 0;
    std::string text;
    uint32_t type = 0;   // kMfSeparator, kMfMenuBarBreak, kMfMenuBreak
    uint32_t state = 0;  // kMfGrayed, kMfDisabled, kMfChecked, kMfDefault
    uintptr_t popup = 0;  // the menu it opens
  };
  struct Menu {
    std::vector<Item> items;
    WindowHandle systemOf;  // set for a window's system menu
  };
  struct Found {
    Menu* menu = nullptr;
    size_t index = 0;
    Item* item() const { return &menu->items[index]; }
  };

  MenuHandle NewMenu();
  // The item named by command (searching popups too) or by position.
  Found Find(MenuHandle menu, uint32_t item, uint32_t flags);
  Found FindCommand(Menu& menu, uint32_t id, int depth);
  uint32_t StateOf(const Item& item) const;
  // Whether `id` is an item the user can click, in the menu or its popups.
  bool Clickable(const Menu& menu, uint32_t id, int depth) const;
  void Destroy(uintptr_t menu, int depth);
  static std::string TemplateKey(ResourceName name);

  SimUi& ui_;
  std::map<std::string, SimMenuTemplate> templates_;
  std::map<uintptr_t, Menu> menus_;
  std::map<uintptr_t, uintptr_t> systemMenus_;  // window -> its system menu
  std::deque<uint32_t> answers_;
  std::vector<SimPopup> popups_;
  uintptr_t nextMenu_ = 0x40010;
};

}  // namespace prunex::platform::sim
