// What the simulated menus and drawing keep for tests beyond what the
// conformance suite compares with the real machine: the popups a user saw
// and what they chose, the images each window painted, the dialog font, and
// the handles the instruments see the program hold.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"
#include "resources/resource_ids.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/resource_templates.h"

namespace prunex::platform::sim {
namespace {

class SimMenusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::AddResourceMenus(sim_.menus);
    bar_ = menus().LoadMenu(ModuleHandle{}, ResourceName::Number(IDM_PRINTER_CONTEXT));
    popup_ = menus().GetSubMenu(bar_, 0);
    ASSERT_TRUE(popup_);
    owner_ = sim_.ui.CreateTopLevel("PrunexOwner", "");
  }
  IMenus& menus() { return sim_.machine().menus; }
  std::vector<WParam> CommandsReached() {
    std::vector<WParam> commands;
    for (const SimForeignMessage& m : sim_.ui.ForeignMessages()) {
      if (m.message == kWmCommand) commands.push_back(m.wParam);
    }
    return commands;
  }

  SimMachine sim_;
  MenuHandle bar_;
  MenuHandle popup_;
  WindowHandle owner_;
};

TEST_F(SimMenusTest, APopupIsRecordedAsTheUserSawIt) {
  menus().SetMenuDefaultItem(popup_, ID_REMOVE_PRINTERS, false);
  menus().CheckMenuItem(popup_, ID_VIEW_LIST, kMfByCommand | kMfChecked);
  menus().DeleteMenu(popup_, 9, kMfByPosition);
  menus().DeleteMenu(popup_, 8, kMfByPosition);
  sim_.menus.QueuePopupAnswer(ID_SELECT_ALL);

  EXPECT_EQ(menus().TrackPopupMenu(popup_, kTpmRightButton, 120, 80, owner_), 1);

  ASSERT_EQ(sim_.menus.Popups().size(), 1u);
  const SimPopup& shown = sim_.menus.Popups()[0];
  EXPECT_EQ(shown.owner, owner_);
  EXPECT_EQ(shown.x, 120);
  EXPECT_EQ(shown.y, 80);
  EXPECT_EQ(shown.flags, kTpmRightButton);
  EXPECT_EQ(shown.chosen, ID_SELECT_ALL);
  const std::vector<SimShownItem> expected = {
      {ID_REMOVE_PRINTERS, "Remove Printer(s)", kMfDefault},
      {0, "", kMfSeparator},
      {ID_VIEW_LARGEICONS, "Large Icons", 0},
      {ID_VIEW_SMALLICONS, "Small Icons", 0},
      {ID_VIEW_LIST, "List", kMfChecked},
      {ID_VIEW_DETAILS, "Details", 0},
      {0, "", kMfSeparator},
      {ID_SELECT_ALL, "Select All", 0},
  };
  EXPECT_EQ(shown.items, expected);

  // Posted: the owner sees the command only once its message loop runs.
  EXPECT_TRUE(CommandsReached().empty());
  sim_.ui.PumpPosted();
  EXPECT_EQ(CommandsReached(), std::vector<WParam>{ID_SELECT_ALL});
}

TEST_F(SimMenusTest, OnlyAnEnabledItemCanBeChosen) {
  menus().EnableMenuItem(popup_, ID_VIEW_DETAILS, kMfByCommand | kMfGrayed);
  struct Case {
    const char* what;
    bool queued;
    uint32_t answer;
    int32_t result;
  };
  const Case cases[] = {
      {"an enabled item", true, ID_VIEW_LIST, static_cast<int32_t>(ID_VIEW_LIST)},
      {"a greyed item", true, ID_VIEW_DETAILS, 0},
      {"a command the menu lacks", true, 4242, 0},
      {"a separator's id", true, 0, 0},
      {"no answer queued", false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.queued) sim_.menus.QueuePopupAnswer(c.answer);
    EXPECT_EQ(menus().TrackPopupMenu(popup_, kTpmReturnCmd, 0, 0, owner_), c.result);
  }
  sim_.ui.PumpPosted();
  EXPECT_TRUE(CommandsReached().empty()) << "returned commands are not posted";
  EXPECT_EQ(menus().TrackPopupMenu(popup_, 0, 0, 0, WindowHandle{0x7FFF0}), 0) << "no owner";
  EXPECT_EQ(menus().TrackPopupMenu(MenuHandle{0x7FFF0}, 0, 0, 0, owner_), 0) << "no menu";
}

TEST_F(SimMenusTest, APopupGoesWithItsItemAndCannotHoldItself) {
  EXPECT_TRUE(menus().DeleteMenu(bar_, 0, kMfByPosition));
  EXPECT_FALSE(sim_.menus.IsMenu(popup_)) << "deleted with the item that opened it";

  const MenuHandle other = menus().LoadMenu(ModuleHandle{}, ResourceName::Number(IDM_PRINTER_CONTEXT));
  const MenuHandle inner = menus().GetSubMenu(other, 0);
  EXPECT_FALSE(menus().AppendMenu(inner, kMfPopup, inner.value, "Self"));
  EXPECT_TRUE(menus().DestroyMenu(other));
  EXPECT_FALSE(sim_.menus.IsMenu(inner));
}

TEST(SimGraphics, EachWindowsImagesAreRecorded) {
  SimMachine sim;
  testing::AddResourceImages(sim.graphics);
  IGraphics& graphics = sim.machine().graphics;
  const WindowHandle row0 = sim.ui.CreateTopLevel("Static", "");
  const WindowHandle row1 = sim.ui.CreateTopLevel("Static", "");
  const ImageListHandle states =
      graphics.LoadImageList(ModuleHandle{}, ResourceName::Number(IDB_REMOVE_STATES), 16, 10, kMagenta);
  ASSERT_TRUE(states);
  for (const auto& [window, image] : {std::pair{row0, 1}, std::pair{row1, 2}}) {
    const DeviceContext dc = graphics.GetDC(window);
    EXPECT_TRUE(graphics.DrawImage(states, image, dc, 0, 0, kIldNormal));
    EXPECT_TRUE(graphics.ReleaseDC(window, dc));
    EXPECT_FALSE(graphics.DrawImage(states, image, dc, 0, 0, kIldNormal)) << "released";
  }
  const std::vector<SimDrawnImage> expected = {{row0, IDB_REMOVE_STATES, 1, 0, 0, kIldNormal},
                                               {row1, IDB_REMOVE_STATES, 2, 0, 0, kIldNormal}};
  EXPECT_EQ(sim.graphics.Drawn(), expected);

  // Released to the wrong window it stays taken, and the dump says so.
  const DeviceContext dc = graphics.GetDC(row0);
  EXPECT_FALSE(graphics.ReleaseDC(row1, dc));
  EXPECT_EQ(sim.graphics.OpenDeviceContexts(), 1);
  EXPECT_NE(sim.Dump().find("device context"), std::string::npos);
  EXPECT_FALSE(graphics.GetDC(WindowHandle{0x7FFF0})) << "no such window";
}

TEST(SimGraphics, TheDialogFontIsTheTemplatesFont) {
  SimMachine sim;
  LogFont font;
  ASSERT_TRUE(sim.machine().graphics.GetObject(SimGraphics::kDialogFont, &font));
  EXPECT_EQ(font.height, -12);
  EXPECT_EQ(font.weight, kFwNormal);
  EXPECT_EQ(font.charSet, kGb2312Charset);
  EXPECT_EQ(font.FaceName(), "\xCB\xCE\xCC\xE5");  // "宋体" in code page 936
}

// The instruments see image lists, contexts and fonts the program holds,
// and a fault makes a load fail as a missing bitmap would.
TEST(SimGraphics, TheInstrumentsSeeWhatTheProgramHolds) {
  testing::InstrumentedSim sim;
  testing::AddResourceImages(sim.graphics);
  IGraphics& graphics = sim.machine().graphics;
  const WindowHandle window = sim.ui.CreateTopLevel("Static", "");
  const ImageListHandle list =
      graphics.LoadImageList(ModuleHandle{}, ResourceName::Number(IDB_PRINTERS_SMALL), 18, 10, kMagenta);
  const DeviceContext dc = graphics.GetDC(window);
  LogFont bold = SimGraphics::DialogFontDescription();
  bold.weight = kFwBold;
  const FontHandle font = graphics.CreateFontIndirect(bold);
  ASSERT_TRUE(list && dc && font);
  EXPECT_EQ(sim.instruments().OpenHandles().size(), 3u);

  EXPECT_TRUE(graphics.DestroyImageList(list));
  EXPECT_TRUE(graphics.ReleaseDC(window, dc));
  EXPECT_TRUE(graphics.DeleteObject(font));
  EXPECT_TRUE(sim.instruments().OpenHandles().empty());

  sim.instruments().Fail(platform::instrumented::Operation::kLoadImageList, kErrResourceNameNotFound);
  EXPECT_FALSE(graphics.LoadImageList(ModuleHandle{}, ResourceName::Number(IDB_PRINTERS_SMALL), 18, 10, kMagenta));
  EXPECT_EQ(sim.graphics.ImageListsHeld(), 0);
}

}  // namespace
}  // namespace prunex::platform::sim
