// Window classes and modal dialogs.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

TEST(WindowClasses, ACopyOfTheDialogClassRegistersOnceAndIsFoundByName) {
  auto world = MakeWorld();
  IUserInterface& ui = world->machine().ui;
  WindowClassInfo info;
  // A null module asks for the class the system registers under "#32770".
  ASSERT_EQ(ui.GetClassInfo(ModuleHandle{}, "#32770", &info), kErrSuccess);
  EXPECT_GT(info.windowExtra, 0) << "dialog windows keep their slots in the window extra bytes";

  const std::string name = "PrunexConformanceClass";
  EXPECT_EQ(ui.FindWindow(name.c_str(), nullptr), WindowHandle{});
  WindowClassInfo unknown;
  EXPECT_EQ(ui.GetClassInfo(world->machine().process.GetModuleHandle(), name.c_str(), &unknown),
            kErrClassDoesNotExist);

  // The copy keeps every field of the dialog class, windowExtra included, and changes only the
  // name and the owning module.
  info.className = name;
  info.instance = world->machine().process.GetModuleHandle();
  ASSERT_EQ(ui.RegisterClass(info), kErrSuccess);
  // Registering the same name and module again must fail with kErrClassAlreadyExists.
  EXPECT_EQ(ui.RegisterClass(info), kErrClassAlreadyExists);

  // A window made from the registered copy must then be the one FindWindow returns for the class
  // name.
  const WindowHandle window = world->CreateWindowOfClass(name);
  ASSERT_TRUE(window);
  EXPECT_EQ(ui.FindWindow(name.c_str(), nullptr), window);
  EXPECT_EQ(ui.FindWindow("PrunexNoSuchClass", nullptr), WindowHandle{});
}

// What the portable dialog procedure saw and does, per case.
struct DialogScript {
  // Chooses what ScriptedProc does once it has recorded what it saw at WM_INITDIALOG.
  enum Action { kEnd42, kThrowInt, kThrowError, kPostCancel, kNested };
  explicit DialogScript(Action a) : action(a) {}
  Action action;
  LParam seenParam = 0;
  bool sawInit = false;
  std::string seenText;
  bool sawOkButton = false;
  // -1 marks "never written", which stays distinct from the 0 that SetWindowLongPtr returns for an
  // empty slot.
  intptr_t slotBefore = -1;
  intptr_t slotAfter = -1;
  // Set by Run before the dialog starts, so the nested case can load the template from the same
  // module.
  ModuleHandle module;
};

LResult ScriptedProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam,
                     LParam lParam) {
  // At WM_INITDIALOG, lParam is the DialogScript pointer passed to DialogBoxParam. It is stored in
  // the kDwlpUser slot so that later messages can find the script.
  if (message == kWmInitDialog) {
    auto* script = reinterpret_cast<DialogScript*>(lParam);
    script->sawInit = true;
    script->seenParam = lParam;
    // SetWindowLongPtr returns the slot's previous value. The value is recorded so the test can
    // check that the slot starts at 0.
    script->slotBefore = ui.SetWindowLongPtr(window, kDwlpUser, lParam);
    script->slotAfter = ui.GetWindowLongPtr(window, kDwlpUser);
    ui.SetWindowText(window, "Renamed");
    script->seenText = ui.GetWindowText(window);
    script->sawOkButton = static_cast<bool>(ui.GetDlgItem(window, kIdOk));
    switch (script->action) {
      case DialogScript::kEnd42: ui.EndDialog(window, 42); break;
      case DialogScript::kThrowInt: throw 7;
      case DialogScript::kThrowError: throw std::runtime_error("from the dialog");
      // The posted cancel command is only queued. The modal loop delivers it after WM_INITDIALOG
      // returns, and the cancel branch below ends the dialog with 5.
      case DialogScript::kPostCancel: ui.PostMessage(window, kWmCommand, MakeWParam(kIdCancel, 0), 0); break;
      case DialogScript::kNested: {
        // The inner dialog is owned by this window and throws at its own WM_INITDIALOG. The int
        // therefore leaves the inner DialogBoxParam, this procedure and the outer DialogBoxParam.
        DialogScript inner{DialogScript::kThrowInt};
        inner.module = script->module;
        ui.DialogBoxParam(script->module, ResourceName::Number(kConformanceDialogId), window, ScriptedProc,
                          reinterpret_cast<LParam>(&inner));
        ui.EndDialog(window, 1);  // not reached: the inner throw passes through
        break;
      }
    }
    return 1;
  }
  // Messages that come before WM_INITDIALOG find the slot still 0, so script is null and they fall
  // through to return 0.
  auto* script = reinterpret_cast<DialogScript*>(ui.GetWindowLongPtr(window, kDwlpUser));
  // Only a command whose low word is kIdCancel ends the dialog, and only after the script pointer
  // is in the slot.
  if (message == kWmCommand && LowWord(wParam) == kIdCancel && script) {
    ui.EndDialog(window, 5);
    return 1;
  }
  return 0;
}

class Dialogs : public ::testing::Test {
 protected:
  // Both a numbered and a named copy of the conformance template are provided, so each test can
  // load the dialog either way.
  void SetUp() override {
    world_ = MakeWorld();
    world_->ProvideDialogTemplate(ResourceName::Number(kConformanceDialogId));
    world_->ProvideDialogTemplate(ResourceName::Named(kConformanceDialogName));
  }
  // Records the module in the script before the call, then runs the dialog modally without an
  // owner and with the script as its parameter.
  intptr_t Run(ResourceName name, DialogScript* script) {
    script->module = world_->machine().process.GetModuleHandle();
    return world_->machine().ui.DialogBoxParam(script->module, name, WindowHandle{}, ScriptedProc,
                                               reinterpret_cast<LParam>(script));
  }
  std::unique_ptr<PlatformWorld> world_;
};

TEST_F(Dialogs, TheProcedureGetsTheParameterTheWindowAndTheUserSlot) {
  // The same checks run for the numbered and the named template, so both ways of naming a resource
  // reach the procedure alike.
  for (ResourceName name : {ResourceName::Number(kConformanceDialogId), ResourceName::Named(kConformanceDialogName)}) {
    DialogScript script{DialogScript::kEnd42};
    EXPECT_EQ(Run(name, &script), 42);
    EXPECT_TRUE(script.sawInit);
    EXPECT_EQ(script.seenParam, reinterpret_cast<LParam>(&script));
    EXPECT_EQ(script.slotBefore, 0) << "the user slot starts empty";
    EXPECT_EQ(script.slotAfter, reinterpret_cast<intptr_t>(&script));
    EXPECT_EQ(script.seenText, "Renamed");
    EXPECT_TRUE(script.sawOkButton);
  }
}

TEST_F(Dialogs, PostedMessagesReachTheProcedureInsideTheModalLoop) {
  DialogScript script{DialogScript::kPostCancel};
  // 5 is the result the cancel branch gives, so this shows that the posted command went through
  // the modal loop.
  EXPECT_EQ(Run(ResourceName::Number(kConformanceDialogId), &script), 5);
}

TEST_F(Dialogs, AnIntThrownInsideADialogComesOutOfDialogBoxParam) {
  DialogScript script{DialogScript::kThrowInt};
  try {
    Run(ResourceName::Number(kConformanceDialogId), &script);
    // Reached only if Run returned normally, which the thrown int must prevent.
    ADD_FAILURE() << "no exception";
  } catch (int code) {
    EXPECT_EQ(code, 7);
  }
}

TEST_F(Dialogs, AnIntThrownInANestedDialogEndsBothDialogs) {
  DialogScript script{DialogScript::kNested};
  try {
    Run(ResourceName::Number(kConformanceDialogId), &script);
    ADD_FAILURE() << "no exception";
  } catch (int code) {
    EXPECT_EQ(code, 7);
  }
}

TEST_F(Dialogs, OtherExceptionsPassThroughUnchanged) {
  DialogScript script{DialogScript::kThrowError};
  EXPECT_THROW(Run(ResourceName::Number(kConformanceDialogId), &script), std::runtime_error);
}

TEST_F(Dialogs, AMissingTemplateGivesMinusOne) {
  DialogScript script{DialogScript::kEnd42};
  // Template 4321 was never provided, so DialogBoxParam must return -1 without sending
  // WM_INITDIALOG.
  EXPECT_EQ(Run(ResourceName::Number(4321), &script), -1);
  EXPECT_FALSE(script.sawInit);
}

// Timers reach a dialog procedure through its modal loop. The scripts below
// keep their state behind the dialog's user slot, as the program's dialog
// objects do.
struct TimerScript {
  // Lets the procedures read the tick count while the dialog runs.
  Machine* machine = nullptr;
  ModuleHandle module;
  std::vector<MessageId> messages;  // WM_INITDIALOG, WM_SHOWWINDOW and WM_TIMER, in order
  std::vector<uint32_t> tickTimes;  // the tick count at each tick of timer 1126
  int replacedTicks = 0;
  bool killedOnce = false;
  // Starts true so the later expectation of false fails if the kill was never tried.
  bool killedTwice = true;
  // Starts true for the same reason as killedTwice.
  bool killedUnknown = true;
  // The nested-loop case: ticks handled, and ticks dropped while busy.
  bool busy = false;
  int handled = 0;
  int dropped = 0;
  uint32_t nestedStart = 0;
  uint32_t nestedEnd = 0;
};

// Timer identifiers are arbitrary and only need to differ from one another.
constexpr uintptr_t kSequenceTimer = 1126;
constexpr uintptr_t kReplacedTimer = 3;
constexpr uintptr_t kEndTimer = 2;

// Stores the script pointer from WM_INITDIALOG in the user slot and returns it. Later messages
// read it back from the slot, and messages before initialisation get null.
TimerScript* ScriptOf(IUserInterface& ui, WindowHandle window, MessageId message, LParam lParam) {
  if (message == kWmInitDialog) {
    ui.SetWindowLongPtr(window, kDwlpUser, lParam);
    return reinterpret_cast<TimerScript*>(lParam);
  }
  return reinterpret_cast<TimerScript*>(ui.GetWindowLongPtr(window, kDwlpUser));
}

// Records the message order, then follows three timers. Timer 1126 kills itself at its third tick.
// Timer 3 fires once and kills itself. Timer 2 ends the dialog after 400 ms.
LResult TickingProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  TimerScript* script = ScriptOf(ui, window, message, lParam);
  if (!script) return 0;
  if (message == kWmInitDialog || message == kWmShowWindow || message == kWmTimer) {
    script->messages.push_back(message);
  }
  if (message == kWmInitDialog) {
    ui.SetTimer(window, kSequenceTimer, 30);
    // Setting a running timer again replaces its period.
    ui.SetTimer(window, kReplacedTimer, 100'000);
    ui.SetTimer(window, kReplacedTimer, 20);
    ui.SetTimer(window, kEndTimer, 400);
    return 1;
  }
  if (message != kWmTimer) return 0;
  if (wParam == kSequenceTimer) {
    script->tickTimes.push_back(script->machine->system.GetTickCount());
    // At the third tick, the first KillTimer must succeed and the second must report that the
    // timer is gone.
    if (script->tickTimes.size() == 3) {
      script->killedOnce = ui.KillTimer(window, kSequenceTimer);
      script->killedTwice = ui.KillTimer(window, kSequenceTimer);
    }
  } else if (wParam == kReplacedTimer) {
    ++script->replacedTicks;
    // Killed at its first tick, so the 20 ms timer can tick at most once.
    ui.KillTimer(window, kReplacedTimer);
  } else if (wParam == kEndTimer) {
    // 4321 was never set, so KillTimer must return false.
    script->killedUnknown = ui.KillTimer(window, 4321);
    ui.EndDialog(window, 1);
  }
  return 0;
}

// Procedure of the nested dialog: it ends itself 150 ms after WM_INITDIALOG and uses no parameter.
LResult NestedEndProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam, LParam) {
  if (message == kWmInitDialog) {
    ui.SetTimer(window, kEndTimer, 150);
    return 1;
  }
  if (message == kWmTimer && wParam == kEndTimer) ui.EndDialog(window, 1);
  return 0;
}

// A tick that opens a nested dialog and guards itself with a busy flag, as
// the program's timer-driven sequences do.
LResult GuardedProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  // The first tick sets busy and runs a nested modal dialog. The nested loop still delivers the
  // owner's timer ticks, which re-enter here and are counted as dropped. After the nested dialog
  // returns, the timer is killed and the owner ends.
  TimerScript* script = ScriptOf(ui, window, message, lParam);
  if (!script) return 0;
  if (message == kWmInitDialog) {
    ui.SetTimer(window, kSequenceTimer, 20);
    return 1;
  }
  if (message != kWmTimer || wParam != kSequenceTimer) return 0;
  if (script->busy) {
    ++script->dropped;
    return 0;
  }
  script->busy = true;
  ++script->handled;
  script->nestedStart = script->machine->system.GetTickCount();
  // The parameter is 0 because NestedEndProc keeps no state.
  ui.DialogBoxParam(script->module, ResourceName::Number(kConformanceDialogId), window, NestedEndProc, 0);
  script->nestedEnd = script->machine->system.GetTickCount();
  // Killing the timer before EndDialog stops any further tick from reaching the ending dialog.
  ui.KillTimer(window, kSequenceTimer);
  ui.EndDialog(window, 1);
  script->busy = false;
  return 0;
}

// Under Wine, a dialog ended from a WM_TIMER handler leaves DialogBoxParam
// only about two seconds later when no further message arrives; Windows
// leaves the modal loop after the message that ended the dialog. Nothing
// below depends on how soon it returns.
TEST_F(Dialogs, TimersReachTheProcedureUntilKilled) {
  TimerScript script;
  script.machine = &world_->machine();
  ASSERT_EQ(world_->machine().ui.DialogBoxParam(world_->machine().process.GetModuleHandle(),
                                                ResourceName::Number(kConformanceDialogId), WindowHandle{},
                                                TickingProc, reinterpret_cast<LParam>(&script)),
            1);
  // Messages are recorded only for WM_INITDIALOG, WM_SHOWWINDOW and WM_TIMER, so entries 0 and 1
  // show their order.
  ASSERT_GE(script.messages.size(), 2u);
  EXPECT_EQ(script.messages[0], kWmInitDialog);
  EXPECT_EQ(script.messages[1], kWmShowWindow) << "the dialog is shown before its loop runs";
  // The sequence timer kills itself at its third tick, so exactly three ticks mean none came after
  // KillTimer.
  ASSERT_EQ(script.tickTimes.size(), 3u) << "no tick after KillTimer";
  // The period counts: three ticks cannot come at once. The bound is loose
  // on purpose: a tick that a busy machine delivers late is followed by one
  // that comes early (the schedule stays), and the tick count moves in steps
  // of up to 16 ms on Windows.
  EXPECT_GE(script.tickTimes[2] - script.tickTimes[0], 30u - 16);
  EXPECT_TRUE(script.killedOnce);
  EXPECT_FALSE(script.killedTwice) << "a killed timer is gone";
  EXPECT_FALSE(script.killedUnknown);
  EXPECT_EQ(script.replacedTicks, 1) << "the second SetTimer's period counts";
}

TEST_F(Dialogs, TimersReachTheOwnerWhileANestedModalLoopRuns) {
  TimerScript script;
  script.machine = &world_->machine();
  script.module = world_->machine().process.GetModuleHandle();
  ASSERT_EQ(world_->machine().ui.DialogBoxParam(script.module, ResourceName::Number(kConformanceDialogId),
                                                WindowHandle{}, GuardedProc, reinterpret_cast<LParam>(&script)),
            1);
  // Only the first tick passes the busy guard, and the timer is killed before the guard is
  // cleared.
  EXPECT_EQ(script.handled, 1);
  // 150 ms inside the nested dialog at a period of 20 ms.
  EXPECT_GE(script.dropped, 3) << "ticks arrive while the first one is still inside the nested loop";
  // The tick count around the nested dialog must span at least its 150 ms timer, less one 16 ms
  // step.
  EXPECT_GE(script.nestedEnd - script.nestedStart, 150u - 16);
}

// Modeless dialogs: a top-level one made from the conformance dialog and a
// child page inside it, both without a modal loop. The page's procedure
// writes down what reaches it.
struct PageLog {
  bool sawInit = false;
  LParam initParam = 0;
  // Copies of the WM_NOTIFY structures, kept by value.
  std::vector<ListViewNotify> notifications;
  std::vector<std::pair<WParam, LParam>> commands;
  std::vector<LParam> ctlColorStatics;  // the static each WM_CTLCOLORSTATIC was for
};

// One procedure serves the top-level dialog and its page. Each finds its own PageLog through the
// user slot, set at WM_INITDIALOG from the creation parameter.
LResult PageProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam, LParam lParam) {
  if (message == kWmInitDialog) {
    ui.SetWindowLongPtr(window, kDwlpUser, lParam);
    auto* log = reinterpret_cast<PageLog*>(lParam);
    log->sawInit = true;
    log->initParam = lParam;
    return 1;
  }
  auto* log = reinterpret_cast<PageLog*>(ui.GetWindowLongPtr(window, kDwlpUser));
  if (!log) return 0;
  switch (message) {
    case kWmNotify:
      // Copies the notification by value, so the log holds no pointer into the sender's structure.
      log->notifications.push_back(*reinterpret_cast<const ListViewNotify*>(lParam));
      return 0;
    case kWmCommand:
      log->commands.emplace_back(wParam, lParam);
      // Returns 1 to mark commands as handled.
      return 1;
    case kWmCtlColorStatic:
      log->ctlColorStatics.push_back(lParam);
      return 0;
    case kWmUser + 7:
      // Answered through the message result slot, as a handled message is.
      ui.SetWindowLongPtr(window, kDwlpMsgResult, 42 + static_cast<intptr_t>(wParam));
      return 1;
    default:
      return 0;
  }
}

class ModelessDialogs : public ::testing::Test {
 protected:
  // The order matters: common controls are initialised before the page template with its list view
  // is created. The dialog is created first because it is the page's parent. Any failed ASSERT
  // here aborts the test before its body runs.
  void SetUp() override {
    world_ = MakeWorld();
    world_->ProvideDialogTemplate(ResourceName::Named(kConformanceDialogName));
    world_->ProvidePageTemplate();
    ui().InitCommonControls();
    module_ = world_->machine().process.GetModuleHandle();
    dialog_ = ui().CreateDialogParam(module_, ResourceName::Named(kConformanceDialogName), WindowHandle{}, PageProc,
                                     reinterpret_cast<LParam>(&dialogLog_));
    ASSERT_TRUE(dialog_);
    page_ = ui().CreateDialogParam(module_, ResourceName::Named(kConformancePageName), dialog_, PageProc,
                                   reinterpret_cast<LParam>(&log_));
    ASSERT_TRUE(page_);
    list_ = ui().GetDlgItem(page_, kConformanceListId);
    ASSERT_TRUE(list_);
  }
  void TearDown() override {
    // Some tests destroy the dialog themselves, so it is destroyed only if it still exists. Its
    // children go with it.
    if (dialog_ && ui().IsWindow(dialog_)) ui().DestroyWindow(dialog_);
  }
  IUserInterface& ui() { return world_->machine().ui; }
  IListViews& lists() { return world_->machine().listViews; }
  // The notifications of one code the page got, in order.
  std::vector<ListViewNotify> Notified(int32_t code) const {
    std::vector<ListViewNotify> out;
    for (const ListViewNotify& n : log_.notifications) {
      if (n.header.code == code) out.push_back(n);
    }
    return out;
  }
  // Row i gets the text "row i", image i + 3 and parameter 100 + i, so row 1 has image 4 and
  // parameter 101. Each insert must return its own index.
  void AddRows(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string text = std::string("row ") + std::to_string(i);
      ASSERT_EQ(lists().InsertItemWithImage(list_, i, text.c_str(), i + 3, 100 + i), i);
    }
  }

  std::unique_ptr<PlatformWorld> world_;
  ModuleHandle module_;
  PageLog dialogLog_;
  PageLog log_;
  WindowHandle dialog_;
  WindowHandle page_;
  WindowHandle list_;
};

TEST_F(ModelessDialogs, AHandledMessageAnswersItsResultSlotAndAnUnhandledOneZero) {
  // wParam 1 gives 42 + 1 from the result slot.
  EXPECT_EQ(ui().SendMessage(page_, kWmUser + 7, 1, 0), 43);
  // The page procedure returns 0 for kWmUser + 8, so SendMessage must answer 0.
  EXPECT_EQ(ui().SendMessage(page_, kWmUser + 8, 1, 0), 0);
}

TEST_F(ModelessDialogs, AChildPageLivesInItsParentAndGoesWithIt) {
  EXPECT_TRUE(log_.sawInit);
  EXPECT_EQ(log_.initParam, reinterpret_cast<LParam>(&log_));
  EXPECT_EQ(ui().GetParent(page_), dialog_);
  EXPECT_EQ(ui().GetParent(list_), page_);
  EXPECT_EQ(ui().GetParent(dialog_), WindowHandle{}) << "a pop-up without an owner";
  const uint32_t style = ui().GetWindowLong(page_, kGwlStyle);
  EXPECT_TRUE(style & kWsChild);
  // The template leaves WS_VISIBLE out, so the page starts hidden.
  EXPECT_FALSE(style & kWsVisible) << "the template does not show it";

  // A pop-up made for a window is owned by it, and GetParent names the owner.
  PageLog ownedLog;
  // Made with dialog_ as the parent window but from the pop-up template, so it is owned rather
  // than a child.
  const WindowHandle owned = ui().CreateDialogParam(module_, ResourceName::Named(kConformanceDialogName), dialog_,
                                                    PageProc, reinterpret_cast<LParam>(&ownedLog));
  ASSERT_TRUE(owned);
  EXPECT_EQ(ui().GetParent(owned), dialog_);
  EXPECT_TRUE(ui().DestroyWindow(owned));
  EXPECT_FALSE(ui().IsWindow(owned));

  // An unknown template name must give a null handle.
  EXPECT_EQ(ui().CreateDialogParam(module_, ResourceName::Named("PRUNEX_NO_SUCH_DIALOG"), dialog_, PageProc, 0),
            WindowHandle{});

  ASSERT_TRUE(ui().DestroyWindow(dialog_));
  EXPECT_FALSE(ui().IsWindow(dialog_));
  EXPECT_FALSE(ui().IsWindow(page_)) << "children go with their parent";
  EXPECT_FALSE(ui().IsWindow(list_));
  // Destroying an already destroyed window must return false.
  EXPECT_FALSE(ui().DestroyWindow(dialog_));
}

TEST_F(ModelessDialogs, APageMovedOntoARectangleOfItsParentIsFoundThereAgain) {
  // The page is moved to (5, 7) in the dialog's client area at 150 by 90, so its bottom-right
  // corner is at (155, 97).
  ASSERT_TRUE(ui().MoveWindow(page_, 5, 7, 150, 90, false));
  Rect screen;
  ASSERT_EQ(ui().GetWindowRect(page_, &screen), kErrSuccess);
  Point topLeft{screen.left, screen.top};
  Point bottomRight{screen.right, screen.bottom};
  ASSERT_TRUE(ui().ScreenToClient(dialog_, &topLeft));
  ASSERT_TRUE(ui().ScreenToClient(dialog_, &bottomRight));
  EXPECT_EQ(topLeft, (Point{5, 7}));
  EXPECT_EQ(bottomRight, (Point{155, 97}));
  Rect client;
  ASSERT_EQ(ui().GetClientRect(page_, &client), kErrSuccess);
  // The client rectangle equals the window size because the page has no frame.
  EXPECT_EQ(client, (Rect{0, 0, 150, 90})) << "a page has no frame";

  // A control inside the page, in the page's own coordinates.
  ASSERT_TRUE(ui().MoveWindow(list_, 2, 3, 60, 40, false));
  ASSERT_EQ(ui().GetWindowRect(list_, &screen), kErrSuccess);
  Point listCorner{screen.left, screen.top};
  ASSERT_TRUE(ui().ScreenToClient(page_, &listCorner));
  EXPECT_EQ(listCorner, (Point{2, 3}));

  Point nowhere{0, 0};
  // A null window must fail both conversions.
  EXPECT_FALSE(ui().ScreenToClient(WindowHandle{}, &nowhere));
  EXPECT_NE(ui().GetClientRect(WindowHandle{}, &client), kErrSuccess);
}

// With a right-to-left layout client x counts from the right edge, so a
// rectangle converted corner by corner comes out with its edges swapped.
TEST_F(ModelessDialogs, AMirroredWindowCountsClientXFromTheRight) {
  const uint32_t ex = ui().GetWindowLong(dialog_, kGwlExStyle);
  EXPECT_FALSE(ex & kWsExLayoutRtl);
  // SetWindowLong returns the previous value, which is the style without kWsExLayoutRtl.
  EXPECT_EQ(ui().SetWindowLong(dialog_, kGwlExStyle, ex | kWsExLayoutRtl), ex);
  EXPECT_TRUE(ui().GetWindowLong(dialog_, kGwlExStyle) & kWsExLayoutRtl);
  Rect screen;
  ASSERT_EQ(ui().GetWindowRect(dialog_, &screen), kErrSuccess);
  // The two points are 10 screen pixels apart, left before right. Mirrored, the left one must get
  // the larger client x, so left.x - right.x is 10.
  Point left{screen.left + 20, screen.top + 30};
  Point right{screen.left + 30, screen.top + 30};
  ASSERT_TRUE(ui().ScreenToClient(dialog_, &left));
  ASSERT_TRUE(ui().ScreenToClient(dialog_, &right));
  EXPECT_EQ(left.x - right.x, 10);
  EXPECT_EQ(left.y, right.y);
}

TEST_F(ModelessDialogs, DisabledWindowsAndTheKeyboardFocus) {
  const WindowHandle push = ui().GetDlgItem(page_, kConformancePushId);
  ASSERT_TRUE(push);
  EXPECT_TRUE(ui().IsWindowEnabled(push));
  // EnableWindow returns whether the window was disabled before the call, so false here.
  EXPECT_FALSE(ui().EnableWindow(push, false)) << "it was enabled";
  EXPECT_FALSE(ui().IsWindowEnabled(push));
  // Disabling must set kWsDisabled in the style, and enabling clears it again.
  EXPECT_TRUE(ui().GetWindowLong(push, kGwlStyle) & kWsDisabled);
  EXPECT_TRUE(ui().EnableWindow(push, true)) << "it was disabled";
  EXPECT_TRUE(ui().IsWindowEnabled(push));
  EXPECT_FALSE(ui().GetWindowLong(push, kGwlStyle) & kWsDisabled);

  ui().ShowWindow(dialog_, kSwShow);
  ui().ShowWindow(page_, kSwShow);
  // The dialog is shown and brought to the foreground first, so the following SetFocus calls can
  // move the focus.
  ui().SetForegroundWindow(dialog_);
  ui().SetFocus(push);
  EXPECT_EQ(ui().SetFocus(list_), push) << "SetFocus answers the window that had the focus";
  EXPECT_EQ(ui().GetFocus(), list_);
}

TEST_F(ModelessDialogs, RadioButtonsAndCheckBoxes) {
  const int one = kConformanceRadioIds[0];
  const int two = kConformanceRadioIds[1];
  const int three = kConformanceRadioIds[2];
  // Checks button two in the range from one to three and unchecks the others of the range.
  ASSERT_TRUE(ui().CheckRadioButton(page_, one, three, two));
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, one), kBstUnchecked);
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, two), kBstChecked);
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, three), kBstUnchecked);
  EXPECT_TRUE(log_.commands.empty()) << "checking by the program sends no command";

  ASSERT_TRUE(ui().CheckDlgButton(page_, kConformanceCheckId, kBstChecked));
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, kConformanceCheckId), kBstChecked);
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, 4321), kBstUnchecked) << "no such button";
  // A push button keeps no check.
  ui().CheckDlgButton(page_, kConformancePushId, kBstChecked);
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, kConformancePushId), kBstUnchecked);

  // A click on an automatic radio button moves the check within the group
  // and tells the page; one on the automatic check box toggles it.
  const WindowHandle threeButton = ui().GetDlgItem(page_, three);
  // kBmClick behaves as a user click: it moves the radio check and sends the page a command,
  // unlike the calls above.
  ui().SendMessage(threeButton, kBmClick, 0, 0);
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, two), kBstUnchecked);
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, three), kBstChecked);
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, kConformanceCheckId), kBstChecked) << "another group";
  ui().SendMessage(ui().GetDlgItem(page_, kConformanceCheckId), kBmClick, 0, 0);
  EXPECT_EQ(ui().IsDlgButtonChecked(page_, kConformanceCheckId), kBstUnchecked);
  ASSERT_EQ(log_.commands.size(), 2u);
  // The command's wParam holds the button id in the low word and kBnClicked in the high word. Its
  // lParam is the button's handle.
  EXPECT_EQ(log_.commands[0].first, MakeWParam(static_cast<uint16_t>(three), kBnClicked));
  EXPECT_EQ(log_.commands[0].second, static_cast<LParam>(threeButton.value));
  // The second command comes from the check box click.
  EXPECT_EQ(LowWord(log_.commands[1].first), kConformanceCheckId);
}

TEST_F(ModelessDialogs, FontsAndIconsPerWindow) {
  const WindowHandle text = ui().GetDlgItem(page_, kConformanceTextId);
  // The page template names a font, so WM_GETFONT on the page must be non-zero.
  const auto pageFont = ui().SendMessage(page_, kWmGetFont, 0, 0);
  EXPECT_NE(pageFont, 0) << "a dialog with a font in its template";
  EXPECT_EQ(ui().SendMessage(text, kWmGetFont, 0, 0), pageFont) << "its controls get the dialog's font";
  ui().SendMessage(text, kWmSetFont, 0, 0);
  // WM_SETFONT with 0 resets only this control, while the page keeps its own font.
  EXPECT_EQ(ui().SendMessage(text, kWmGetFont, 0, 0), 0) << "back to the system font";
  EXPECT_EQ(ui().SendMessage(page_, kWmGetFont, 0, 0), pageFont) << "the others keep theirs";
  ui().SendMessage(text, kWmSetFont, static_cast<WParam>(pageFont), 0);
  EXPECT_EQ(ui().SendMessage(text, kWmGetFont, 0, 0), pageFont);

  const CursorHandle arrow = ui().LoadCursor(kIdcArrow);  // a cursor is an icon
  ASSERT_TRUE(arrow);
  // The first WM_SETICON answers 0 because no big icon was set. The second answers the arrow set
  // by the first.
  EXPECT_EQ(ui().SendMessage(dialog_, kWmSetIcon, kIconBig, static_cast<LParam>(arrow.value)), 0);
  EXPECT_EQ(ui().SendMessage(dialog_, kWmSetIcon, kIconBig, static_cast<LParam>(arrow.value)),
            static_cast<LResult>(arrow.value))
      << "WM_SETICON answers the icon before";
}

// Wine 8 repaints the children of a window without WS_CLIPCHILDREN only when
// RDW_ALLCHILDREN is given: without it the page paints and its statics do
// not, so no WM_CTLCOLORSTATIC arrives. The simulated machine includes them
// either way, as a parent without WS_CLIPCHILDREN has them in its update
// region; RDW_NOCHILDREN leaves them out.
TEST_F(ModelessDialogs, StaticsAskTheirDialogForColoursAsTheyPaint) {
  ui().ShowWindow(dialog_, kSwShow);
  ui().ShowWindow(page_, kSwShow);
  log_.ctlColorStatics.clear();
  ASSERT_TRUE(ui().RedrawWindow(page_, kRdwInvalidate | kRdwUpdateNow | kRdwAllChildren));
  const auto text = static_cast<LParam>(ui().GetDlgItem(page_, kConformanceTextId).value);
  // Each WM_CTLCOLORSTATIC carries the static's handle in lParam, so the text control's handle
  // must appear among those logged.
  EXPECT_NE(std::find(log_.ctlColorStatics.begin(), log_.ctlColorStatics.end(), text), log_.ctlColorStatics.end());
}

TEST_F(ModelessDialogs, ListColumnsComeAndGo) {
  for (int i = 0; i < 3; ++i) {
    // InsertColumn returns the index the column got, 0, 1 and 2 here.
    ASSERT_EQ(lists().InsertColumn(list_, i, "heading", 100, kLvcfmtLeft), i);
  }
  EXPECT_EQ(lists().GetColumnCount(list_), 3);
  // Deleting column 1 of 3 leaves 2.
  EXPECT_TRUE(lists().DeleteColumn(list_, 1));
  EXPECT_EQ(lists().GetColumnCount(list_), 2);
  // Column 0 can go too: the preview empties its list that way.
  int deleted = 0;
  while (lists().GetColumnCount(list_) > 0 && lists().DeleteColumn(list_, 0)) ++deleted;
  EXPECT_EQ(deleted, 2);
  EXPECT_EQ(lists().GetColumnCount(list_), 0);
  // With no column left, deleting column 0 must fail.
  EXPECT_FALSE(lists().DeleteColumn(list_, 0)) << "no column left";
}

TEST_F(ModelessDialogs, ListRowsKeepTheirImageAndParameter) {
  ASSERT_EQ(lists().InsertColumn(list_, 0, "name", 100, kLvcfmtLeft), 0);
  AddRows(3);
  // Inserted before row 1: the rows after it move down.
  ASSERT_EQ(lists().InsertItemWithImage(list_, 1, "between", 7, 42), 1);
  EXPECT_EQ(lists().GetItemCount(list_), 4);
  EXPECT_EQ(lists().GetItemText(list_, 1, 0), "between");
  EXPECT_EQ(lists().GetItemImage(list_, 1), 7);
  EXPECT_EQ(lists().GetItemParam(list_, 1), 42);
  EXPECT_EQ(lists().GetItemImage(list_, 2), 4);
  EXPECT_EQ(lists().GetItemParam(list_, 3), 102);
  // DeleteAllItems clears the rows but must leave the column count at 1.
  EXPECT_TRUE(lists().DeleteAllItems(list_));
  EXPECT_EQ(lists().GetItemCount(list_), 0);
  EXPECT_EQ(lists().GetColumnCount(list_), 1) << "the columns stay";
}

TEST_F(ModelessDialogs, ItemStatesTellTheParent) {
  AddRows(4);
  log_.notifications.clear();
  // The last two arguments are the new state bits and the mask of bits to change. Only
  // kLvisSelected is set on row 1 here.
  ASSERT_TRUE(lists().SetItemState(list_, 1, kLvisSelected, kLvisSelected));
  auto changed = Notified(kLvnItemChanged);
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0].header.from, list_);
  EXPECT_EQ(changed[0].header.controlId, static_cast<uintptr_t>(kConformanceListId));
  EXPECT_EQ(changed[0].item, 1);
  EXPECT_EQ(changed[0].newState & kLvisSelected, kLvisSelected);
  EXPECT_EQ(changed[0].oldState & kLvisSelected, 0u);
  EXPECT_TRUE(changed[0].changed & kLvifState);
  // The notification carries the item's parameter: 101 for row 1 after AddRows.
  EXPECT_EQ(changed[0].param, 101);
  EXPECT_EQ(lists().GetSelectedCount(list_), 1);
  EXPECT_EQ(lists().GetNextItem(list_, -1, kLvniSelected), 1);
  // The search begins after item 1, and no later item is selected, so it returns -1.
  EXPECT_EQ(lists().GetNextItem(list_, 1, kLvniSelected), -1);
  // The mask limits which bits are read, and only kLvisSelected is set.
  EXPECT_EQ(lists().GetItemState(list_, 1, kLvisSelected | kLvisFocused), kLvisSelected);

  // Setting what is already set changes nothing and says nothing.
  log_.notifications.clear();
  lists().SetItemState(list_, 1, kLvisSelected, kLvisSelected);
  EXPECT_TRUE(Notified(kLvnItemChanged).empty());

  // Item -1: every item.
  ASSERT_TRUE(lists().SetItemState(list_, -1, kLvisSelected, kLvisSelected));
  EXPECT_EQ(lists().GetSelectedCount(list_), 4);
  EXPECT_EQ(lists().GetNextItem(list_, 1, kLvniSelected), 2);
  // State 0 with the selected mask clears the selection on every row.
  ASSERT_TRUE(lists().SetItemState(list_, -1, 0, kLvisSelected));
  EXPECT_EQ(lists().GetSelectedCount(list_), 0);
  EXPECT_EQ(lists().GetNextItem(list_, -1, kLvniSelected), -1);

  // One item at most has the focus.
  lists().SetItemState(list_, 0, kLvisFocused, kLvisFocused);
  lists().SetItemState(list_, 2, kLvisFocused, kLvisFocused);
  EXPECT_EQ(lists().GetItemState(list_, 0, kLvisFocused), 0u);
  EXPECT_EQ(lists().GetItemState(list_, 2, kLvisFocused), kLvisFocused);
  EXPECT_EQ(lists().GetNextItem(list_, -1, kLvniFocused), 2);
  EXPECT_EQ(lists().GetSelectedCount(list_), 0) << "focus is not selection";
}

TEST_F(ModelessDialogs, ARightClickReachesTheParentAsNmRClick) {
  AddRows(2);
  ui().ShowWindow(dialog_, kSwShow);
  ui().ShowWindow(page_, kSwShow);
  log_.notifications.clear();
  // The helper clicks row 1 at client point (12, 9). The notification must name the list, its
  // control id, the row and that point.
  world_->RightClickList(list_, 1, Point{12, 9});
  const auto clicks = Notified(kNmRClick);
  ASSERT_EQ(clicks.size(), 1u);
  EXPECT_EQ(clicks[0].header.from, list_);
  EXPECT_EQ(clicks[0].header.controlId, static_cast<uintptr_t>(kConformanceListId));
  EXPECT_EQ(clicks[0].item, 1);
  EXPECT_EQ(clicks[0].point, (Point{12, 9}));
}

TEST_F(ModelessDialogs, TheListsViewIsItsLowStyleBits) {
  const uint32_t style = ui().GetWindowLong(list_, kGwlStyle);
  // The view type sits in the bits of kLvsTypeMask, and the template gives report view.
  EXPECT_EQ(style & kLvsTypeMask, kLvsReport);
  // Swaps the view to list view and adds kLvsShowSelAlways. The masked comparison below shows that
  // no other bit moved.
  ui().SetWindowLong(list_, kGwlStyle, (style & ~kLvsTypeMask) | kLvsList | kLvsShowSelAlways);
  const uint32_t now = ui().GetWindowLong(list_, kGwlStyle);
  EXPECT_EQ(now & kLvsTypeMask, kLvsList);
  EXPECT_TRUE(now & kLvsShowSelAlways);
  EXPECT_EQ(now & ~(kLvsTypeMask | kLvsShowSelAlways), style & ~kLvsTypeMask) << "the other bits stay";
}

TEST_F(ModelessDialogs, ImageListsAttachPerKind) {
  const uintptr_t large = world_->NewImageList();
  const uintptr_t small = world_->NewImageList();
  ASSERT_NE(large, 0u);
  ASSERT_NE(small, 0u);
  // Each kind of image list has its own slot. Attaching to an empty slot returns 0, and the small
  // slot is unaffected by the normal one.
  EXPECT_EQ(lists().SetImageList(list_, kLvsilNormal, large), 0u);
  EXPECT_EQ(lists().SetImageList(list_, kLvsilSmall, small), 0u);
  EXPECT_EQ(lists().SetImageList(list_, kLvsilNormal, large), large) << "it answers the list attached before";
  // Attaching 0 detaches the small list and returns the list that was attached.
  EXPECT_EQ(lists().SetImageList(list_, kLvsilSmall, 0), small);
}

// A page that throws: at WM_INITDIALOG when made with parameter 1, and at
// the message kThrowNow whenever it comes.
constexpr MessageId kThrowNow = kWmUser + 1;

// Throws 3 at WM_INITDIALOG only when created with parameter 1, and throws 9 whenever kThrowNow
// arrives.
LResult ThrowingPageProc(IUserInterface&, WindowHandle, MessageId message, WParam, LParam lParam) {
  if (message == kWmInitDialog && lParam == 1) throw 3;
  if (message == kThrowNow) throw 9;
  return message == kWmInitDialog ? 1 : 0;
}

// A modal dialog that makes the throwing page inside itself and posts it
// kThrowNow; a timer ends it should nothing be thrown.
LResult HostOfThrowingPage(IUserInterface& ui, WindowHandle window, MessageId message, WParam, LParam lParam) {
  if (message == kWmInitDialog) {
    const ModuleHandle module{static_cast<uintptr_t>(lParam)};
    const WindowHandle page =
        ui.CreateDialogParam(module, ResourceName::Named(kConformancePageName), window, ThrowingPageProc, 0);
    if (page) ui.PostMessage(page, kThrowNow, 0, 0);
    ui.SetTimer(window, kEndTimer, 3000);
    return 1;
  }
  if (message == kWmTimer) ui.EndDialog(window, 1);
  return 0;
}

// A page's exception leaves the window system as a modal dialog's does: out
// of the call that made or messaged the page, or out of the modal dialog
// whose loop delivered the message.
TEST_F(ModelessDialogs, WhatAPageThrowsComesOutOfTheCallThatRanIt) {
  try {
    // The exception thrown at WM_INITDIALOG must leave CreateDialogParam itself.
    ui().CreateDialogParam(module_, ResourceName::Named(kConformancePageName), dialog_, ThrowingPageProc, 1);
    ADD_FAILURE() << "no exception from WM_INITDIALOG";
  } catch (int code) {
    EXPECT_EQ(code, 3);
  }

  const WindowHandle page =
      ui().CreateDialogParam(module_, ResourceName::Named(kConformancePageName), dialog_, ThrowingPageProc, 0);
  ASSERT_TRUE(page);
  try {
    // A sent message runs the procedure within SendMessage, so the 9 leaves that call.
    ui().SendMessage(page, kThrowNow, 0, 0);
    ADD_FAILURE() << "no exception from SendMessage";
  } catch (int code) {
    EXPECT_EQ(code, 9);
  }
  EXPECT_TRUE(ui().IsWindow(page)) << "the page lives on";

  // SetUp provided only named templates, so the numbered modal template is added here.
  world_->ProvideDialogTemplate(ResourceName::Number(kConformanceDialogId));
  try {
    // The 9 comes from the page's procedure, run by the modal loop of the host dialog, and must
    // leave DialogBoxParam.
    ui().DialogBoxParam(module_, ResourceName::Number(kConformanceDialogId), WindowHandle{}, HostOfThrowingPage,
                        static_cast<LParam>(module_.value));
    ADD_FAILURE() << "no exception from the modal dialog";
  } catch (int code) {
    EXPECT_EQ(code, 9);
  }
}

}  // namespace
}  // namespace prunex::platform::conformance
