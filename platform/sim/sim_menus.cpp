#include "platform/sim/sim_menus.h"

#include <utility>

#include "platform/sim/sim_names.h"

namespace prunex::platform::sim {

namespace {

// Popups inside popups go no deeper than this; a menu that holds itself
// (appended as its own popup) ends the search there instead of looping.
constexpr int kMaxDepth = 16;

struct SystemItem {
  uint32_t id;
  const char* text;
};
constexpr SystemItem kSystemItems[] = {
    {kScRestore, "&Restore"}, {kScMove, "&Move"},         {kScSize, "&Size"},
    {kScMinimize, "Mi&nimize"}, {kScMaximize, "Ma&ximize"}, {0, nullptr},
    {kScClose, "&Close\tAlt+F4"},
};

}  // namespace

std::string SimMenus::TemplateKey(ResourceName name) {
  if (name.text) return NameKey(name.text);
  std::string key(1, '#');  // built in two steps: GCC 12 warns falsely on "#" + string
  key += std::to_string(name.id);
  return key;
}

void SimMenus::AddTemplate(ResourceName name, SimMenuTemplate tpl) { templates_[TemplateKey(name)] = std::move(tpl); }

MenuHandle SimMenus::NewMenu() {
  const MenuHandle handle{nextMenu_};
  nextMenu_ += 0x10;
  menus_[handle.value];
  return handle;
}

uint32_t SimMenus::StateOf(const Item& item) const {
  const uint32_t flags = item.type | item.state;
  if (!item.popup) return flags;
  auto it = menus_.find(item.popup);
  const uint32_t count = it == menus_.end() ? 0 : static_cast<uint32_t>(it->second.items.size());
  return ((count & 0xFF) << 8) | ((flags | kMfPopup) & 0xFF);
}

SimMenus::Found SimMenus::FindCommand(Menu& menu, uint32_t id, int depth) {
  if (depth > kMaxDepth) return {};
  for (size_t i = 0; i < menu.items.size(); ++i) {
    Item& item = menu.items[i];
    if (item.popup) {
      auto it = menus_.find(item.popup);
      if (it == menus_.end()) continue;
      if (Found inner = FindCommand(it->second, id, depth + 1); inner.menu) return inner;
    } else if (item.id == id && !(item.type & kMfSeparator)) {
      return {&menu, i};
    }
  }
  return {};
}

SimMenus::Found SimMenus::Find(MenuHandle menu, uint32_t item, uint32_t flags) {
  auto it = menus_.find(menu.value);
  if (it == menus_.end()) return {};
  Menu& m = it->second;
  if (flags & kMfByPosition) {
    if (item >= m.items.size()) return {};
    return {&m, item};
  }
  return FindCommand(m, item, 0);
}

bool SimMenus::Clickable(const Menu& menu, uint32_t id, int depth) const {
  if (depth > kMaxDepth) return false;
  for (const Item& item : menu.items) {
    if (item.state & (kMfGrayed | kMfDisabled)) continue;
    if (item.popup) {
      auto it = menus_.find(item.popup);
      if (it != menus_.end() && Clickable(it->second, id, depth + 1)) return true;
    } else if (item.id == id && !(item.type & kMfSeparator)) {
      return true;
    }
  }
  return false;
}

void SimMenus::Destroy(uintptr_t menu, int depth) {
  auto it = menus_.find(menu);
  if (it == menus_.end() || depth > kMaxDepth) return;
  std::vector<Item> items = std::move(it->second.items);
  menus_.erase(it);
  for (const Item& item : items) {
    if (item.popup) Destroy(item.popup, depth + 1);
  }
}

std::vector<SimShownItem> SimMenus::ItemsOf(MenuHandle menu) const {
  std::vector<SimShownItem> items;
  auto it = menus_.find(menu.value);
  if (it == menus_.end()) return items;
  for (const Item& item : it->second.items) items.push_back({item.popup ? kMenuNoItem : item.id, item.text, StateOf(item)});
  return items;
}

MenuHandle SimMenus::LoadMenu(ModuleHandle, ResourceName name) {
  auto tpl = templates_.find(TemplateKey(name));
  if (tpl == templates_.end()) return {};
  const MenuHandle popup = NewMenu();
  for (const SimMenuItemTemplate& t : tpl->second.items) {
    Item item;
    item.id = t.separator ? 0 : t.id;
    item.text = t.separator ? std::string() : t.text;
    item.type = t.separator ? uint32_t{kMfSeparator} : 0u;
    menus_[popup.value].items.push_back(std::move(item));
  }
  const MenuHandle bar = NewMenu();
  Item opener;
  opener.text = tpl->second.popupText;
  opener.popup = popup.value;
  menus_[bar.value].items.push_back(std::move(opener));
  return bar;
}

MenuHandle SimMenus::GetSubMenu(MenuHandle menu, int position) {
  auto it = menus_.find(menu.value);
  if (it == menus_.end() || position < 0 || static_cast<size_t>(position) >= it->second.items.size()) return {};
  return MenuHandle{it->second.items[static_cast<size_t>(position)].popup};
}

MenuHandle SimMenus::GetSystemMenu(WindowHandle window, bool revert) {
  if (!ui_.IsWindow(window)) return {};
  auto it = systemMenus_.find(window.value);
  if (revert) {
    if (it != systemMenus_.end()) {
      Destroy(it->second, 0);
      systemMenus_.erase(it);
    }
    return {};
  }
  if (it != systemMenus_.end() && menus_.count(it->second)) return MenuHandle{it->second};
  const MenuHandle menu = NewMenu();
  Menu& m = menus_[menu.value];
  m.systemOf = window;
  for (const SystemItem& s : kSystemItems) {
    Item item;
    item.id = s.id;
    item.text = s.text ? s.text : "";
    item.type = s.text ? 0u : uint32_t{kMfSeparator};
    m.items.push_back(std::move(item));
  }
  systemMenus_[window.value] = menu.value;
  return menu;
}

bool SimMenus::DestroyMenu(MenuHandle menu) {
  if (!menus_.count(menu.value)) return false;
  for (auto it = systemMenus_.begin(); it != systemMenus_.end(); ++it) {
    if (it->second == menu.value) {
      systemMenus_.erase(it);
      break;
    }
  }
  Destroy(menu.value, 0);
  return true;
}

int32_t SimMenus::EnableMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
  const Found f = Find(menu, item, flags);
  if (!f.menu) return -1;
  Item& target = *f.item();
  const int32_t before = static_cast<int32_t>(target.state & (kMfGrayed | kMfDisabled));
  target.state = (target.state & ~(kMfGrayed | kMfDisabled)) | (flags & (kMfGrayed | kMfDisabled));
  return before;
}

int32_t SimMenus::CheckMenuItem(MenuHandle menu, uint32_t item, uint32_t flags) {
  const Found f = Find(menu, item, flags);
  if (!f.menu) return -1;
  Item& target = *f.item();
  const int32_t before = static_cast<int32_t>(target.state & kMfChecked);
  target.state = (target.state & ~kMfChecked) | (flags & kMfChecked);
  return before;
}

bool SimMenus::AppendMenu(MenuHandle menu, uint32_t flags, uintptr_t id, const char* text) {
  auto it = menus_.find(menu.value);
  if (it == menus_.end()) return false;
  // Bitmaps (0x4) and owner-drawn items (0x100) are not drawn here.
  if (flags & (0x0004 | 0x0100)) return false;
  Item item;
  item.type = flags & (kMfSeparator | kMfMenuBarBreak | kMfMenuBreak);
  item.state = flags & (kMfGrayed | kMfDisabled | kMfChecked);
  if (flags & kMfPopup) {
    if (id == menu.value || !menus_.count(id)) return false;
    item.popup = id;
  } else {
    item.id = static_cast<uint32_t>(id);
  }
  if (!(flags & kMfSeparator) && text) item.text = text;
  it->second.items.push_back(std::move(item));
  return true;
}

bool SimMenus::DeleteMenu(MenuHandle menu, uint32_t item, uint32_t flags) {
  const Found f = Find(menu, item, flags);
  if (!f.menu) return false;
  const uintptr_t popup = f.item()->popup;
  f.menu->items.erase(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
  if (popup) Destroy(popup, 0);
  return true;
}

bool SimMenus::SetMenuDefaultItem(MenuHandle menu, uint32_t item, bool byPosition) {
  auto it = menus_.find(menu.value);
  if (it == menus_.end()) return false;
  // The old default goes first, also when the new one is not found.
  std::vector<Item>& items = it->second.items;
  for (Item& each : items) each.state &= ~kMfDefault;
  if (item == kMenuNoItem) return true;
  for (size_t i = 0; i < items.size(); ++i) {
    const bool match = byPosition ? i == item : (!items[i].popup && items[i].id == item);
    if (match && !(items[i].type & kMfSeparator)) {
      items[i].state |= kMfDefault;
      return true;
    }
  }
  return false;
}

int32_t SimMenus::TrackPopupMenu(MenuHandle menu, uint32_t flags, int x, int y, WindowHandle owner) {
  auto it = menus_.find(menu.value);
  if (it == menus_.end() || !ui_.IsWindow(owner)) return 0;
  SimPopup shown;
  shown.menu = menu;
  shown.flags = flags;
  shown.x = x;
  shown.y = y;
  shown.owner = owner;
  shown.items = ItemsOf(menu);
  uint32_t answer = 0;
  if (!answers_.empty()) {
    answer = answers_.front();
    answers_.pop_front();
  }
  shown.chosen = answer != 0 && Clickable(it->second, answer, 0) ? answer : 0;
  popups_.push_back(shown);
  if (flags & kTpmReturnCmd) return static_cast<int32_t>(shown.chosen);
  if (shown.chosen) ui_.PostMessage(owner, kWmCommand, MakeWParam(static_cast<uint16_t>(shown.chosen), 0), 0);
  return 1;
}

int SimMenus::GetMenuItemCount(MenuHandle menu) {
  auto it = menus_.find(menu.value);
  return it == menus_.end() ? -1 : static_cast<int>(it->second.items.size());
}

uint32_t SimMenus::GetMenuItemID(MenuHandle menu, int position) {
  if (position < 0) return kMenuNoItem;
  const Found f = Find(menu, static_cast<uint32_t>(position), kMfByPosition);
  if (!f.menu || f.item()->popup) return kMenuNoItem;
  return f.item()->id;
}

bool SimMenus::GetMenuString(MenuHandle menu, uint32_t item, uint32_t flags, std::string* text) {
  const Found f = Find(menu, item, flags);
  if (!f.menu) return false;
  *text = f.item()->text;
  return true;
}

uint32_t SimMenus::GetMenuState(MenuHandle menu, uint32_t item, uint32_t flags) {
  const Found f = Find(menu, item, flags);
  return f.menu ? StateOf(*f.item()) : kMenuNoItem;
}

}  // namespace prunex::platform::sim
