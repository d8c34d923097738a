// Window classes and modal dialogs.
#include <stdexcept>
#include <string>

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

}  // namespace
}  // namespace prunex::platform::conformance
