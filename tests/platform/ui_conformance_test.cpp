// Window classes and modal dialogs.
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
  ASSERT_EQ(ui.GetClassInfo(ModuleHandle{}, "#32770", &info), kErrSuccess);
  EXPECT_GT(info.windowExtra, 0) << "dialog windows keep their slots in the window extra bytes";

  const std::string name = "PrunexConformanceClass";
  EXPECT_EQ(ui.FindWindow(name.c_str(), nullptr), WindowHandle{});
  WindowClassInfo unknown;
  EXPECT_EQ(ui.GetClassInfo(world->machine().process.GetModuleHandle(), name.c_str(), &unknown),
            kErrClassDoesNotExist);

  info.className = name;
  info.instance = world->machine().process.GetModuleHandle();
  ASSERT_EQ(ui.RegisterClass(info), kErrSuccess);
  EXPECT_EQ(ui.RegisterClass(info), kErrClassAlreadyExists);

  const WindowHandle window = world->CreateWindowOfClass(name);
  ASSERT_TRUE(window);
  EXPECT_EQ(ui.FindWindow(name.c_str(), nullptr), window);
  EXPECT_EQ(ui.FindWindow("PrunexNoSuchClass", nullptr), WindowHandle{});
}

// What the portable dialog procedure saw and does, per case.
struct DialogScript {
  enum Action { kEnd42, kThrowInt, kThrowError, kPostCancel, kNested };
  explicit DialogScript(Action a) : action(a) {}
  Action action;
  LParam seenParam = 0;
  bool sawInit = false;
  std::string seenText;
  bool sawOkButton = false;
  intptr_t slotBefore = -1;
  intptr_t slotAfter = -1;
  ModuleHandle module;
};

LResult ScriptedProc(IUserInterface& ui, WindowHandle window, MessageId message, WParam wParam,
                     LParam lParam) {
  if (message == kWmInitDialog) {
    auto* script = reinterpret_cast<DialogScript*>(lParam);
    script->sawInit = true;
    script->seenParam = lParam;
    script->slotBefore = ui.SetWindowLongPtr(window, kDwlpUser, lParam);
    script->slotAfter = ui.GetWindowLongPtr(window, kDwlpUser);
    ui.SetWindowText(window, "Renamed");
    script->seenText = ui.GetWindowText(window);
    script->sawOkButton = static_cast<bool>(ui.GetDlgItem(window, kIdOk));
    switch (script->action) {
      case DialogScript::kEnd42: ui.EndDialog(window, 42); break;
      case DialogScript::kThrowInt: throw 7;
      case DialogScript::kThrowError: throw std::runtime_error("from the dialog");
      case DialogScript::kPostCancel: ui.PostMessage(window, kWmCommand, MakeWParam(kIdCancel, 0), 0); break;
      case DialogScript::kNested: {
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
  auto* script = reinterpret_cast<DialogScript*>(ui.GetWindowLongPtr(window, kDwlpUser));
  if (message == kWmCommand && LowWord(wParam) == kIdCancel && script) {
    ui.EndDialog(window, 5);
    return 1;
  }
  return 0;
}

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    world_ = MakeWorld();
    world_->ProvideDialogTemplate(ResourceName::Number(kConformanceDialogId));
    world_->ProvideDialogTemplate(ResourceName::Named(kConformanceDialogName));
  }
  intptr_t Run(ResourceName name, DialogScript* script) {
    script->module = world_->machine().process.GetModuleHandle();
    return world_->machine().ui.DialogBoxParam(script->module, name, WindowHandle{}, ScriptedProc,
                                               reinterpret_cast<LParam>(script));
  }
  std::unique_ptr<PlatformWorld> world_;
};

TEST_F(Dialogs, TheProcedureGetsTheParameterTheWindowAndTheUserSlot) {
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
  EXPECT_EQ(Run(ResourceName::Number(kConformanceDialogId), &script), 5);
}

TEST_F(Dialogs, AnIntThrownInsideADialogComesOutOfDialogBoxParam) {
  DialogScript script{DialogScript::kThrowInt};
  try {
    Run(ResourceName::Number(kConformanceDialogId), &script);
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
  EXPECT_EQ(Run(ResourceName::Number(4321), &script), -1);
  EXPECT_FALSE(script.sawInit);
}

// Timers reach a dialog procedure through its modal loop. The scripts below
// keep their state behind the dialog's user slot, as the program's dialog
// objects do.
struct TimerScript {
  Machine* machine = nullptr;
  ModuleHandle module;
  std::vector<MessageId> messages;  // WM_INITDIALOG, WM_SHOWWINDOW and WM_TIMER, in order
  std::vector<uint32_t> tickTimes;  // the tick count at each tick of timer 1126
  int replacedTicks = 0;
  bool killedOnce = false;
  bool killedTwice = true;
  bool killedUnknown = true;
  // The nested-loop case: ticks handled, and ticks dropped while busy.
  bool busy = false;
  int handled = 0;
  int dropped = 0;
  uint32_t nestedStart = 0;
  uint32_t nestedEnd = 0;
};

constexpr uintptr_t kSequenceTimer = 1126;
constexpr uintptr_t kReplacedTimer = 3;
constexpr uintptr_t kEndTimer = 2;

TimerScript* ScriptOf(IUserInterface& ui, WindowHandle window, MessageId message, LParam lParam) {
  if (message == kWmInitDialog) {
    ui.SetWindowLongPtr(window, kDwlpUser, lParam);
    return reinterpret_cast<TimerScript*>(lParam);
  }
  return reinterpret_cast<TimerScript*>(ui.GetWindowLongPtr(window, kDwlpUser));
}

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
    if (script->tickTimes.size() == 3) {
      script->killedOnce = ui.KillTimer(window, kSequenceTimer);
      script->killedTwice = ui.KillTimer(window, kSequenceTimer);
    }
  } else if (wParam == kReplacedTimer) {
    ++script->replacedTicks;
    ui.KillTimer(window, kReplacedTimer);
  } else if (wParam == kEndTimer) {
    script->killedUnknown = ui.KillTimer(window, 4321);
    ui.EndDialog(window, 1);
  }
  return 0;
}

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
  ui.DialogBoxParam(script->module, ResourceName::Number(kConformanceDialogId), window, NestedEndProc, 0);
  script->nestedEnd = script->machine->system.GetTickCount();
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
  ASSERT_GE(script.messages.size(), 2u);
  EXPECT_EQ(script.messages[0], kWmInitDialog);
  EXPECT_EQ(script.messages[1], kWmShowWindow) << "the dialog is shown before its loop runs";
  ASSERT_EQ(script.tickTimes.size(), 3u) << "no tick after KillTimer";
  // Timers are no finer than the tick count, which moves in steps of up to
  // 16 ms on Windows.
  EXPECT_GE(script.tickTimes[2] - script.tickTimes[0], 2u * 30 - 16);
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
  EXPECT_EQ(script.handled, 1);
  // 150 ms inside the nested dialog at a period of 20 ms.
  EXPECT_GE(script.dropped, 3) << "ticks arrive while the first one is still inside the nested loop";
  EXPECT_GE(script.nestedEnd - script.nestedStart, 150u - 16);
}

}  // namespace
}  // namespace prunex::platform::conformance
