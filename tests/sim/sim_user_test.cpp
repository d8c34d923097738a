// The simulated user: clicks, row selection, right clicks and keys reach the
// program through the same messages a person would cause, and nothing
// reaches a window that is hidden or disabled. The program's own templates
// are used where their styles matter (groups of radio buttons, child pages).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/sim/sim_machine.h"
#include "resources/resource_ids.h"
#include "tests/support/instrumented_sim.h"
#include "tests/support/resource_templates.h"

namespace prunex::platform::sim {
namespace {

bool HasLine(const std::string& dump, const std::string& line) { return dump.find(line + "\n") != std::string::npos; }

std::string Hex(uintptr_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(value));
  return text;
}

// What a dialog procedure heard.
struct Heard {
  std::vector<std::pair<WParam, LParam>> commands;
  std::vector<ListViewNotify> notifications;
  Point messagePos;  // GetMessagePos while NM_RCLICK was handled
  int ctlColors = 0;
};

LResult Listening(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  if (message == kWmInitDialog) {
    ui.SetWindowLongPtr(window, kDwlpUser, lParam);
    return 1;
  }
  auto* heard = reinterpret_cast<Heard*>(ui.GetWindowLongPtr(window, kDwlpUser));
  if (!heard) return 0;
  if (message == kWmCommand) {
    heard->commands.emplace_back(wParam, lParam);
    return 1;
  }
  if (message == kWmNotify) {
    const auto& notify = *reinterpret_cast<const ListViewNotify*>(lParam);
    heard->notifications.push_back(notify);
    if (notify.header.code == kNmRClick) heard->messagePos = ui.GetMessagePos();
  }
  if (message == kWmCtlColorStatic) ++heard->ctlColors;
  return 0;
}

// The program registers its main window's class as a copy of the dialog
// class before the main dialog is made.
void RegisterMainClass(IUserInterface& ui) {
  WindowClassInfo info;
  ASSERT_EQ(ui.GetClassInfo(ModuleHandle{}, "#32770", &info), kErrSuccess);
  info.className = "VTRUninstallWindowClass__";
  ASSERT_EQ(ui.RegisterClass(info), kErrSuccess);
}

// The main window's template with a selection page inside it, both the
// program's own.
class SimUser : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::AddResourceTemplates(sim_.ui);
    RegisterMainClass(sim_.ui);
    main_ = ui().CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_MAIN_NOBMP"), WindowHandle{}, Listening,
                                   reinterpret_cast<LParam>(&mainHeard_));
    ASSERT_TRUE(main_);
    page_ = ui().CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_SELECT"), main_, Listening,
                                   reinterpret_cast<LParam>(&pageHeard_));
    ASSERT_TRUE(page_);
    list_ = ui().GetDlgItem(page_, IDC_LIST);
    ASSERT_TRUE(list_);
    for (int i = 0; i < 4; ++i) {
      lists().InsertItemWithImage(list_, i, ("printer " + std::to_string(i)).c_str(), i, 10 + i);
    }
    ui().ShowWindow(main_, kSwShow);
    ui().ShowWindow(page_, kSwShow);
  }
  SimUi& ui() { return sim_.ui; }
  SimListViews& lists() { return sim_.listViews; }
  std::vector<uint32_t> States() {
    std::vector<uint32_t> out;
    for (const SimListRow& row : ui().RowsOf(list_)) out.push_back(row.state);
    return out;
  }
  // The rows LVN_ITEMCHANGED named, with their new state, in order.
  std::vector<std::pair<int, uint32_t>> Changes() {
    std::vector<std::pair<int, uint32_t>> out;
    for (const ListViewNotify& n : pageHeard_.notifications) {
      if (n.header.code == kLvnItemChanged) out.emplace_back(n.item, n.newState);
    }
    return out;
  }

  SimMachine sim_;
  Heard mainHeard_;
  Heard pageHeard_;
  WindowHandle main_;
  WindowHandle page_;
  WindowHandle list_;
};

TEST_F(SimUser, TheProgramsPageTemplateMakesAHiddenChildWithAReportList) {
  SimMachine fresh;
  testing::AddResourceTemplates(fresh.ui);
  RegisterMainClass(fresh.ui);
  Heard heard;
  const WindowHandle main = fresh.ui.CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_MAIN_NOBMP"),
                                                       WindowHandle{}, Listening, reinterpret_cast<LParam>(&heard));
  const WindowHandle page = fresh.ui.CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_SELECT"), main,
                                                       Listening, reinterpret_cast<LParam>(&heard));
  ASSERT_TRUE(page);
  EXPECT_EQ(fresh.ui.ParentOf(page), main);
  EXPECT_FALSE(fresh.ui.IsVisible(page));
  EXPECT_TRUE(fresh.ui.StyleOf(page) & kWsChild);
  EXPECT_EQ(fresh.ui.StyleOf(fresh.ui.GetDlgItem(page, IDC_LIST)) & kLvsTypeMask, kLvsReport);
  EXPECT_EQ(fresh.ui.SendMessage(page, kWmGetFont, 0, 0), static_cast<LResult>(SimUi::kDialogFont));
  // A child dialog needs a parent to sit in.
  EXPECT_EQ(fresh.ui.CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_SELECT"), WindowHandle{}, Listening, 0),
            WindowHandle{});
}

TEST_F(SimUser, ClicksReachOnlyShownAndEnabledButtons) {
  const WindowHandle uninstall = ui().GetDlgItem(main_, IDC_BTN_UNINSTALL);
  ASSERT_TRUE(uninstall);
  ui().EnableWindow(uninstall, false);
  EXPECT_FALSE(ui().Click(uninstall));
  EXPECT_TRUE(mainHeard_.commands.empty());
  ui().EnableWindow(uninstall, true);
  ui().EnableWindow(main_, false);
  EXPECT_FALSE(ui().Click(uninstall)) << "inside a disabled window";
  ui().EnableWindow(main_, true);
  ui().ShowWindow(uninstall, kSwHide);
  EXPECT_FALSE(ui().Click(uninstall));
  ui().ShowWindow(uninstall, kSwShow);
  ASSERT_TRUE(ui().Click(uninstall));
  ASSERT_EQ(mainHeard_.commands.size(), 1u);
  EXPECT_EQ(mainHeard_.commands[0].first, MakeWParam(IDC_BTN_UNINSTALL, kBnClicked));
  EXPECT_EQ(mainHeard_.commands[0].second, static_cast<LParam>(uninstall.value));
}

TEST_F(SimUser, RadioButtonsOfTheProgramsPreviewFormOneGroup) {
  Heard heard;
  const WindowHandle preview = ui().CreateDialogParam(ModuleHandle{}, ResourceName::Number(IDD_PREVIEW), main_,
                                                      Listening, reinterpret_cast<LParam>(&heard));
  ASSERT_TRUE(preview);
  ui().ShowWindow(preview, kSwShow);
  ui().CheckRadioButton(preview, 1097, IDC_PREVIEW_DIRECTORIES, 1097);
  ASSERT_TRUE(ui().ClickDlgItem(preview, IDC_PREVIEW_DIRECTORIES));
  EXPECT_EQ(ui().IsDlgButtonChecked(preview, 1097), kBstUnchecked) << "the last button is in the first one's group";
  EXPECT_EQ(ui().IsDlgButtonChecked(preview, IDC_PREVIEW_DIRECTORIES), kBstChecked);
  ASSERT_TRUE(ui().ClickDlgItem(preview, IDC_PREVIEW_THIS_PROFILE));
  EXPECT_EQ(ui().IsDlgButtonChecked(preview, IDC_PREVIEW_THIS_PROFILE), kBstChecked);
  EXPECT_EQ(ui().IsDlgButtonChecked(preview, IDC_PREVIEW_DIRECTORIES), kBstChecked) << "the check box is apart";
  ui().EnableWindow(ui().GetDlgItem(preview, IDC_PREVIEW_THIS_PROFILE), false);
  EXPECT_FALSE(ui().ClickDlgItem(preview, IDC_PREVIEW_THIS_PROFILE));
  EXPECT_EQ(ui().IsDlgButtonChecked(preview, IDC_PREVIEW_THIS_PROFILE), kBstChecked) << "a disabled box stays";
  ASSERT_EQ(heard.commands.size(), 2u);
  EXPECT_EQ(LowWord(heard.commands[0].first), IDC_PREVIEW_DIRECTORIES);
  EXPECT_EQ(HighWord(heard.commands[0].first), kBnClicked);
  EXPECT_EQ(LowWord(heard.commands[1].first), IDC_PREVIEW_THIS_PROFILE);
}

TEST_F(SimUser, RowsAreSelectedAndDeselectedAsWithTheMouse) {
  ASSERT_TRUE(ui().ClickListRow(list_, 1));
  EXPECT_EQ(States(), (std::vector<uint32_t>{0, kLvisSelected | kLvisFocused, 0, 0}));
  EXPECT_EQ(ui().GetFocus(), list_) << "the click gives the list the keyboard focus";
  ASSERT_TRUE(ui().ClickListRow(list_, 3, true));
  EXPECT_EQ(States(), (std::vector<uint32_t>{0, kLvisSelected, 0, kLvisSelected | kLvisFocused}));
  ASSERT_TRUE(ui().ClickListRow(list_, 1, true));  // Control: row 1 leaves the selection
  EXPECT_EQ(States(), (std::vector<uint32_t>{0, kLvisFocused, 0, kLvisSelected}));
  pageHeard_.notifications.clear();
  ASSERT_TRUE(ui().ClickListRow(list_, 2));
  // Others deselected first, then the clicked row; the focus moves with it.
  EXPECT_EQ(Changes(), (std::vector<std::pair<int, uint32_t>>{{3, 0}, {1, 0}, {2, kLvisSelected | kLvisFocused}}));
  ASSERT_TRUE(ui().ClickListRow(list_, -1));
  EXPECT_EQ(States(), (std::vector<uint32_t>{0, 0, kLvisFocused, 0})) << "a click beside the rows clears the selection";
  EXPECT_FALSE(ui().ClickListRow(list_, 4)) << "no such row";
  ui().ShowWindow(page_, kSwHide);
  EXPECT_FALSE(ui().ClickListRow(list_, 0)) << "a hidden page";
  EXPECT_EQ(lists().GetSelectedCount(list_), 0);
}

TEST_F(SimUser, ARightClickSelectsAnUnselectedRowAndSetsTheMessagePosition) {
  ui().ClickListRow(list_, 0);
  ui().ClickListRow(list_, 2, true);
  pageHeard_.notifications.clear();
  ASSERT_TRUE(ui().RightClickListRow(list_, 2, Point{30, 40}));
  EXPECT_EQ(lists().GetSelectedCount(list_), 2) << "a selected row keeps the selection as it is";
  ASSERT_EQ(pageHeard_.notifications.size(), 1u);
  const ListViewNotify& click = pageHeard_.notifications[0];
  EXPECT_EQ(click.header.code, kNmRClick);
  EXPECT_EQ(click.header.from, list_);
  EXPECT_EQ(click.item, 2);
  EXPECT_EQ(click.param, 12);
  EXPECT_EQ(click.point, (Point{30, 40}));
  // The message position is on the screen: the list's client origin plus the point.
  Rect listOnScreen;
  ASSERT_EQ(ui().GetWindowRect(list_, &listOnScreen), kErrSuccess);
  EXPECT_EQ(pageHeard_.messagePos, (Point{listOnScreen.left + 30, listOnScreen.top + 40}));
  EXPECT_EQ(ui().GetMessagePos(), pageHeard_.messagePos);

  ASSERT_TRUE(ui().RightClickListRow(list_, 3, Point{5, 5}));
  EXPECT_EQ(States(), (std::vector<uint32_t>{0, 0, 0, kLvisSelected | kLvisFocused}));
}

TEST_F(SimUser, EnterIsTheDefaultButtonAndEscapeIsCancelOfTheTopLevelDialog) {
  // IDD_MAIN_NOBMP's default button is Uninstall.
  ASSERT_TRUE(ui().PressEnter(list_));
  ASSERT_EQ(mainHeard_.commands.size(), 1u);
  EXPECT_EQ(LowWord(mainHeard_.commands[0].first), IDC_BTN_UNINSTALL);
  EXPECT_TRUE(pageHeard_.commands.empty()) << "keys in a page go to the dialog it sits in";
  ui().EnableWindow(ui().GetDlgItem(main_, IDC_BTN_UNINSTALL), false);
  EXPECT_FALSE(ui().PressEnter(main_)) << "a disabled default button does nothing";
  ASSERT_TRUE(ui().PressEscape(list_));
  ASSERT_EQ(mainHeard_.commands.size(), 2u);
  EXPECT_EQ(mainHeard_.commands[1].first, MakeWParam(kIdCancel, kBnClicked));
}

TEST_F(SimUser, AModalDialogDisablesTheTopLevelWindowOfItsOwner) {
  bool mainEnabledInside = true;
  bool clickedInside = true;
  ui().OnDialog(ResourceName::Number(IDD_PREVIEW), [&](SimUi& u, WindowHandle preview) {
    mainEnabledInside = u.IsEnabled(main_);
    clickedInside = u.ClickListRow(list_, 0);
    u.EndDialog(preview, 1);
  });
  // The page owns it; the main window is the one disabled.
  EXPECT_EQ(ui().DialogBoxParam(ModuleHandle{}, ResourceName::Number(IDD_PREVIEW), page_, Listening, 0), 1);
  EXPECT_FALSE(mainEnabledInside);
  EXPECT_FALSE(clickedInside) << "the page behind a modal dialog takes no clicks";
  EXPECT_TRUE(ui().IsEnabled(main_)) << "enabled again afterwards";
}

TEST_F(SimUser, TheDumpShowsStatesChecksAndRows) {
  lists().SetItemState(list_, 1, kLvisSelected | kLvisFocused, kLvisSelected | kLvisFocused);
  lists().InsertItem(list_, 4, "text alone");
  ui().SetWindowLong(list_, kGwlStyle, (ui().StyleOf(list_) & ~kLvsTypeMask) | kLvsList | kLvsShowSelAlways);
  lists().SetImageList(list_, kLvsilSmall, 0x9A00);
  ui().EnableWindow(ui().GetDlgItem(main_, IDC_BTN_EXIT), false);
  ui().SendMessage(main_, kWmSetIcon, kIconBig, 0x7700);
  ui().SetFocus(list_);
  const std::string dump = sim_.Dump();
  const std::string list = "window " + Hex(list_.value);
  EXPECT_TRUE(HasLine(dump, list + " row | text alone")) << "a row of text alone reads as before\n" << dump;
  EXPECT_TRUE(HasLine(dump, list + " row | printer 0 || param 10")) << dump;
  EXPECT_TRUE(HasLine(dump, list + " row | printer 1 || image 1 param 11 selected focused")) << dump;
  EXPECT_TRUE(HasLine(dump, list + " view list showing the selection always")) << dump;
  EXPECT_TRUE(HasLine(dump, list + " image list small 0x9A00")) << dump;
  EXPECT_TRUE(HasLine(dump, "window " + Hex(main_.value) + " icon big 0x7700")) << dump;
  EXPECT_TRUE(HasLine(dump, "window focus " + Hex(list_.value))) << dump;
  const std::string exitButton = "window " + Hex(ui().GetDlgItem(main_, IDC_BTN_EXIT).value) + " Button ";
  const size_t at = dump.find(exitButton);
  ASSERT_NE(at, std::string::npos);
  EXPECT_NE(dump.substr(at, dump.find('\n', at) - at).find(" visible disabled at "), std::string::npos) << dump;
}

TEST_F(SimUser, EachShownStaticOfARepaintedDialogAsksForItsColours) {
  std::vector<uintptr_t> given;
  std::vector<uintptr_t> released;
  ui().SetPaintDcs({[&](WindowHandle control) {
                      given.push_back(control.value);
                      return 0xD000 + control.value;
                    },
                    [&](WindowHandle control, uintptr_t dc) {
                      EXPECT_EQ(dc, 0xD000 + control.value) << "released to the static it was taken from";
                      released.push_back(control.value);
                    }});
  ui().ShowWindow(ui().GetDlgItem(page_, IDC_SELECT_MSG), kSwHide);
  ui().RedrawWindow(page_, kRdwInvalidate | kRdwUpdateNow);
  // IDD_SELECT has two statics; the hidden one does not paint.
  EXPECT_EQ(pageHeard_.ctlColors, 1);
  EXPECT_EQ(ui().CtlColorCount(page_), 1);
  ASSERT_EQ(given.size(), 1u);
  EXPECT_EQ(given[0], ui().GetDlgItem(page_, IDC_SELECT_WARNING).value);
  EXPECT_EQ(released, given);
}

TEST_F(SimUser, MovingAPageOntoAFrameOfAMirroredWindowSwapsTheEdges) {
  ui().SetWindowLong(main_, kGwlExStyle, kWsExLayoutRtl);
  const WindowHandle frame = ui().GetDlgItem(main_, IDC_PAGE_FRAME);
  ASSERT_TRUE(frame);
  Rect screen;
  ASSERT_EQ(ui().GetWindowRect(frame, &screen), kErrSuccess);
  Point a{screen.left, screen.top};
  Point b{screen.right, screen.bottom};
  ui().ScreenToClient(main_, &a);
  ui().ScreenToClient(main_, &b);
  EXPECT_GT(a.x, b.x) << "the left edge maps to the larger client x";
  // Swapped back, the rectangle is where the frame sits.
  const Rect frameRect = ui().ChildRect(frame);
  EXPECT_EQ((Rect{b.x, a.y, a.x, b.y}), frameRect);
}

// Through the instruments a modeless page's procedure gets the wrapper, so
// what it does inside is counted and logged, and its record goes with the
// window.
TEST(SimUserInstrumented, AModelessPageRunsThroughTheInstruments) {
  testing::InstrumentedSim sim;
  testing::AddResourceTemplates(sim.ui);
  RegisterMainClass(sim.ui);
  IUserInterface& ui = sim.machine().ui;
  static IUserInterface* seen = nullptr;
  const auto proc = [](IUserInterface& u, WindowHandle window, MessageId message, WParam, LParam) -> LResult {
    if (message == kWmInitDialog) {
      seen = &u;
      u.SetWindowText(u.GetDlgItem(window, IDC_SELECT_MSG), "from the page");
    }
    return 0;
  };
  const WindowHandle main =
      ui.CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_MAIN_NOBMP"), WindowHandle{}, proc, 0);
  const WindowHandle page = ui.CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_SELECT"), main, proc, 0);
  ASSERT_TRUE(page);
  EXPECT_EQ(seen, &ui);
  EXPECT_EQ(sim.ui.TextOf(sim.ui.GetDlgItem(page, IDC_SELECT_MSG)), "from the page");
  EXPECT_GE(sim.instruments().CallCount(instrumented::Operation::kCreateDialogParam), 2);
  EXPECT_GE(sim.instruments().CallCount(instrumented::Operation::kSetWindowText), 1);
  ASSERT_TRUE(ui.DestroyWindow(main));
  EXPECT_FALSE(sim.ui.IsWindow(page));
  // A page whose WM_INITDIALOG throws passes the exception on and leaves
  // no record behind to adopt a later window.
  const auto throwing = [](IUserInterface&, WindowHandle, MessageId message, WParam, LParam) -> LResult {
    if (message == kWmInitDialog) throw 4;
    return 0;
  };
  const WindowHandle host =
      ui.CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_MAIN_NOBMP"), WindowHandle{}, proc, 0);
  EXPECT_THROW(ui.CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_SELECT"), host, throwing, 0), int);
  seen = nullptr;
  const WindowHandle again = ui.CreateDialogParam(ModuleHandle{}, ResourceName::Named("IDD_SELECT"), host, proc, 0);
  EXPECT_TRUE(again);
  EXPECT_EQ(seen, &ui) << "the new page runs its own procedure through the instruments";
}

}  // namespace
}  // namespace prunex::platform::sim
