// Menus: the context menu resource with its popup, item states after the
// program's changes, a window's system menu, and popups tracked for a user
// who chooses or dismisses.
#include "tests/platform/conformance.h"

#include "resources/resource_ids.h"

namespace prunex::platform::conformance {
namespace {

// An item by position: id and text (separators: id 0, no text).
struct Item {
  uint32_t id;
  const char* text;
};

class Menus : public Conformance {
 protected:
  void SetUp() override {
    Conformance::SetUp();
    bar_ = menus().LoadMenu(m().process.GetModuleHandle(), ResourceName::Number(IDM_PRINTER_CONTEXT));
    ASSERT_TRUE(bar_);
    popup_ = menus().GetSubMenu(bar_, 0);
    ASSERT_TRUE(popup_);
  }
  void TearDown() override {
    if (bar_) {
      EXPECT_TRUE(menus().DestroyMenu(bar_));
    }
    Conformance::TearDown();
  }

  IMenus& menus() { return m().menus; }

  void ExpectItems(MenuHandle menu, const std::vector<Item>& expected) {
    ASSERT_EQ(menus().GetMenuItemCount(menu), static_cast<int>(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
      SCOPED_TRACE(i);
      const uint32_t position = static_cast<uint32_t>(i);
      EXPECT_EQ(menus().GetMenuItemID(menu, static_cast<int>(i)), expected[i].id);
      std::string text;
      EXPECT_TRUE(menus().GetMenuString(menu, position, kMfByPosition, &text));
      EXPECT_EQ(text, expected[i].text);
      const bool separator = (menus().GetMenuState(menu, position, kMfByPosition) & kMfSeparator) != 0;
      EXPECT_EQ(separator, expected[i].id == 0 && std::string(expected[i].text).empty());
    }
  }
  uint32_t State(uint32_t command) { return menus().GetMenuState(popup_, command, kMfByCommand); }

  MenuHandle bar_;
  MenuHandle popup_;
};

const std::vector<Item> kContextMenu = {
    {ID_REMOVE_PRINTERS, "Remove Printer(s)"}, {0, ""}, {ID_VIEW_LARGEICONS, "Large Icons"},
    {ID_VIEW_SMALLICONS, "Small Icons"},       {ID_VIEW_LIST, "List"}, {ID_VIEW_DETAILS, "Details"},
    {0, ""}, {ID_SELECT_ALL, "Select All"},    {0, ""}, {ID_OTHER_DETAILS, "Other Details..."},
};

TEST_F(Menus, TheContextMenuIsABarWithOnePopup) {
  ASSERT_EQ(menus().GetMenuItemCount(bar_), 1);
  EXPECT_EQ(menus().GetMenuItemID(bar_, 0), kMenuNoItem) << "an item that opens a popup has no command";
  const uint32_t opener = menus().GetMenuState(bar_, 0, kMfByPosition);
  EXPECT_TRUE(opener & kMfPopup);
  EXPECT_EQ(opener >> 8, kContextMenu.size()) << "the popup's item count in the second byte";
  ExpectItems(popup_, kContextMenu);

  EXPECT_FALSE(menus().LoadMenu(m().process.GetModuleHandle(), ResourceName::Number(4242)));
  EXPECT_FALSE(menus().GetSubMenu(popup_, 0)) << "a plain item opens no popup";
  EXPECT_EQ(menus().GetMenuState(popup_, 99, kMfByPosition), kMenuNoItem);
  std::string text = "left alone";
  EXPECT_FALSE(menus().GetMenuString(popup_, 4242, kMfByCommand, &text));
  EXPECT_EQ(text, "left alone");
}

TEST_F(Menus, EnableAndCheckAnswerThePreviousState) {
  struct Case {
    const char* what;
    MenuHandle menu;  // null: the popup
    uint32_t item;
    uint32_t flags;
    bool check;  // CheckMenuItem, else EnableMenuItem
    int32_t previous;
    uint32_t command;  // whose state is then
    uint32_t state;
  };
  const Case cases[] = {
      {"grey", {}, ID_VIEW_LIST, kMfByCommand | kMfGrayed, false, 0, ID_VIEW_LIST, kMfGrayed},
      {"grey and disable", {}, ID_VIEW_LIST, kMfByCommand | kMfGrayed | kMfDisabled, false, kMfGrayed, ID_VIEW_LIST,
       kMfGrayed | kMfDisabled},
      {"enable", {}, ID_VIEW_LIST, kMfByCommand | kMfEnabled, false, kMfGrayed | kMfDisabled, ID_VIEW_LIST, 0},
      {"by position", {}, 3, kMfByPosition | kMfGrayed, false, 0, ID_VIEW_SMALLICONS, kMfGrayed},
      {"by command through the bar", bar_, ID_SELECT_ALL, kMfByCommand | kMfGrayed, false, 0, ID_SELECT_ALL,
       kMfGrayed},
      {"check", {}, ID_VIEW_DETAILS, kMfByCommand | kMfChecked, true, kMfUnchecked, ID_VIEW_DETAILS, kMfChecked},
      {"check again", {}, ID_VIEW_DETAILS, kMfByCommand | kMfChecked, true, kMfChecked, ID_VIEW_DETAILS, kMfChecked},
      {"uncheck", {}, 5, kMfByPosition | kMfUnchecked, true, kMfChecked, ID_VIEW_DETAILS, 0},
      {"a command the menu lacks", {}, 4242, kMfByCommand | kMfGrayed, false, -1, ID_VIEW_LARGEICONS, 0},
      {"a position past the end", {}, 10, kMfByPosition | kMfChecked, true, -1, ID_OTHER_DETAILS, 0},
      {"by position in the bar only", bar_, 5, kMfByPosition | kMfGrayed, false, -1, ID_VIEW_DETAILS, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const MenuHandle menu = c.menu ? c.menu : popup_;
    const int32_t previous =
        c.check ? menus().CheckMenuItem(menu, c.item, c.flags) : menus().EnableMenuItem(menu, c.item, c.flags);
    EXPECT_EQ(previous, c.previous);
    EXPECT_EQ(State(c.command), c.state);
  }
}

TEST_F(Menus, OneItemIsTheDefault) {
  EXPECT_TRUE(menus().SetMenuDefaultItem(popup_, ID_REMOVE_PRINTERS, false));
  EXPECT_EQ(State(ID_REMOVE_PRINTERS), kMfDefault);
  EXPECT_TRUE(menus().SetMenuDefaultItem(popup_, 2, true));
  EXPECT_EQ(State(ID_REMOVE_PRINTERS), 0u) << "the earlier default gives way";
  EXPECT_EQ(State(ID_VIEW_LARGEICONS), kMfDefault);
  EXPECT_TRUE(menus().SetMenuDefaultItem(popup_, kMenuNoItem, false));
  EXPECT_EQ(State(ID_VIEW_LARGEICONS), 0u) << "no default";
  EXPECT_TRUE(menus().SetMenuDefaultItem(popup_, ID_SELECT_ALL, false));
  EXPECT_FALSE(menus().SetMenuDefaultItem(popup_, 4242, false));
  EXPECT_EQ(State(ID_SELECT_ALL), 0u) << "the old default is cleared before the new one is looked for";
}

// The selection page without the preview: positions 10, 9 and 8 deleted
// (10 is not there); then items appended as the main window does to its
// system menu.
TEST_F(Menus, ItemsAreDeletedAndAppended) {
  EXPECT_FALSE(menus().DeleteMenu(popup_, 10, kMfByPosition));
  EXPECT_TRUE(menus().DeleteMenu(popup_, 9, kMfByPosition));
  EXPECT_TRUE(menus().DeleteMenu(popup_, 8, kMfByPosition));
  ExpectItems(popup_, std::vector<Item>(kContextMenu.begin(), kContextMenu.begin() + 8));

  EXPECT_TRUE(menus().DeleteMenu(popup_, ID_VIEW_LIST, kMfByCommand));
  EXPECT_FALSE(menus().DeleteMenu(popup_, ID_VIEW_LIST, kMfByCommand)) << "deleted already";
  EXPECT_EQ(State(ID_VIEW_LIST), kMenuNoItem);

  EXPECT_TRUE(menus().AppendMenu(popup_, kMfSeparator, 0, nullptr));
  EXPECT_TRUE(menus().AppendMenu(popup_, kMfString, IDM_ABOUTBOX, "About..."));
  EXPECT_TRUE(menus().AppendMenu(popup_, kMfMenuBarBreak, 0, nullptr));
  ASSERT_EQ(menus().GetMenuItemCount(popup_), 10);
  EXPECT_TRUE(menus().GetMenuState(popup_, 7, kMfByPosition) & kMfSeparator);
  EXPECT_EQ(menus().GetMenuItemID(popup_, 8), static_cast<uint32_t>(IDM_ABOUTBOX));
  std::string text;
  EXPECT_TRUE(menus().GetMenuString(popup_, IDM_ABOUTBOX, kMfByCommand, &text));
  EXPECT_EQ(text, "About...");
  EXPECT_EQ(State(IDM_ABOUTBOX), 0u);
  EXPECT_TRUE(menus().GetMenuState(popup_, 9, kMfByPosition) & kMfMenuBarBreak);
  EXPECT_EQ(menus().GetMenuItemID(popup_, 9), 0u);

  EXPECT_FALSE(menus().AppendMenu(MenuHandle{}, kMfString, 1, "x")) << "no menu";
}

TEST_F(Menus, AWindowHasItsSystemMenu) {
  const WindowHandle window = world_->CreateWindowWithSystemMenu("Static");
  ASSERT_TRUE(window);
  const MenuHandle system = menus().GetSystemMenu(window, false);
  ASSERT_TRUE(system);
  EXPECT_EQ(menus().GetSystemMenu(window, false), system) << "made once";
  // The usual items come first. Wine adds a separator and an item of its
  // own after Close, so the suite reads only the first seven and counts
  // from what the menu had.
  const std::vector<uint32_t> usual = {kScRestore, kScMove, kScSize, kScMinimize, kScMaximize, 0, kScClose};
  auto firstIds = [&](MenuHandle menu) {
    std::vector<uint32_t> found;
    for (int i = 0; i < menus().GetMenuItemCount(menu) && i < 7; ++i) found.push_back(menus().GetMenuItemID(menu, i));
    return found;
  };
  EXPECT_EQ(firstIds(system), usual);
  const int count = menus().GetMenuItemCount(system);
  if (world_->IsSimulated()) {
    EXPECT_EQ(count, 7);
  }

  // What the main window does with it.
  EXPECT_NE(menus().EnableMenuItem(system, kScMaximize, kMfByCommand | kMfDisabled | kMfGrayed), -1);
  EXPECT_NE(menus().EnableMenuItem(system, kScSize, kMfByCommand | kMfDisabled | kMfGrayed), -1);
  EXPECT_TRUE(menus().AppendMenu(system, kMfMenuBarBreak, 0, nullptr));
  EXPECT_TRUE(menus().AppendMenu(system, kMfString, IDM_ABOUTBOX, "About..."));
  EXPECT_EQ(menus().GetMenuState(system, kScMaximize, kMfByCommand) & (kMfGrayed | kMfDisabled),
            kMfGrayed | kMfDisabled);
  EXPECT_EQ(menus().GetMenuItemCount(system), count + 2);
  EXPECT_EQ(menus().GetMenuItemID(system, count + 1), static_cast<uint32_t>(IDM_ABOUTBOX)) << "appended at the end";
  EXPECT_NE(menus().EnableMenuItem(system, kScClose, kMfByCommand | kMfGrayed), -1);
  EXPECT_TRUE(menus().GetMenuState(system, kScClose, kMfByCommand) & kMfGrayed);

  EXPECT_FALSE(menus().GetSystemMenu(window, true)) << "a revert answers null";
  const MenuHandle fresh = menus().GetSystemMenu(window, false);
  ASSERT_TRUE(fresh);
  EXPECT_EQ(firstIds(fresh), usual);
  EXPECT_EQ(menus().GetMenuItemCount(fresh), count) << "the appended items went with the revert";
  EXPECT_FALSE(menus().GetMenuState(fresh, kScMaximize, kMfByCommand) & kMfDisabled) << "and the greying";

  EXPECT_FALSE(menus().GetSystemMenu(WindowHandle{0x7FFF0}, false)) << "no such window";
}

TEST_F(Menus, APopupAnswersTheUsersChoice) {
  const WindowHandle owner = world_->CreateWindowOfClass("Static");
  ASSERT_TRUE(owner);
  const uint32_t returnCmd = kTpmRightButton | kTpmReturnCmd;

  world_->AnswerNextPopup(popup_, -1);
  EXPECT_EQ(menus().TrackPopupMenu(popup_, returnCmd, 40, 30, owner), 0) << "dismissed";

  world_->AnswerNextPopup(popup_, 0);
  EXPECT_EQ(menus().TrackPopupMenu(popup_, returnCmd, 40, 30, owner), static_cast<int32_t>(ID_REMOVE_PRINTERS));
  EXPECT_TRUE(world_->TakePostedCommands(owner).empty()) << "a returned command is not sent as well";

  world_->AnswerNextPopup(popup_, 2);
  EXPECT_NE(menus().TrackPopupMenu(popup_, kTpmRightButton, 40, 30, owner), 0);
  EXPECT_EQ(world_->TakePostedCommands(owner), std::vector<WParam>{ID_VIEW_LARGEICONS})
      << "the command arrives as WM_COMMAND, posted";

  world_->AnswerNextPopup(popup_, -1);
  EXPECT_NE(menus().TrackPopupMenu(popup_, kTpmRightButton, 40, 30, owner), 0) << "a dismissed menu was shown";
  EXPECT_TRUE(world_->TakePostedCommands(owner).empty());
}

}  // namespace
}  // namespace prunex::platform::conformance
