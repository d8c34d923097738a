// Broadcasts on the simulated machine: each one shows in the dump with its
// section text and how it waited, so a test can tell the families apart.
#include <gtest/gtest.h>

#include <string>

#include "platform/sim/sim_machine.h"

namespace prunex::platform::sim {
namespace {

bool HasLine(const std::string& dump, const std::string& line) { return dump.find(line + "\n") != std::string::npos; }

TEST(SimBroadcast, EachBroadcastIsDumpedWithItsSectionAndItsWait) {
  SimMachine sim;
  static constexpr char kSection[] = "windows";
  uintptr_t answer = 5;
  ASSERT_EQ(sim.ui.SendMessageTimeout(kHwndBroadcast, kWmWinIniChange, 0, reinterpret_cast<LParam>(kSection),
                                      kSmtoNormal, 1000, &answer),
            kErrSuccess);
  EXPECT_EQ(answer, 0u);
  ASSERT_EQ(sim.ui.SendMessageTimeout(kHwndBroadcast, kWmWinIniChange, 0, 0, kSmtoAbortIfHung, 250, &answer),
            kErrSuccess);
  sim.ui.SendMessage(kHwndBroadcast, kWmWinIniChange, 0, 0);
  sim.ui.SendMessage(kHwndBroadcast, kWmUser + 7, 1, 0x20);

  const std::string dump = sim.Dump();
  EXPECT_TRUE(HasLine(dump, "broadcast message 0x1A wParam 0x0 section \"windows\" time-out 1000 ms flags 0x0")) << dump;
  EXPECT_TRUE(HasLine(dump, "broadcast message 0x1A wParam 0x0 no section time-out 250 ms flags 0x2")) << dump;
  EXPECT_TRUE(HasLine(dump, "broadcast message 0x1A wParam 0x0 no section without time-out")) << dump;
  EXPECT_TRUE(HasLine(dump, "broadcast message 0x407 wParam 0x1 lParam 0x20 without time-out")) << dump;
  ASSERT_EQ(sim.ui.Broadcasts().size(), 4u);
  EXPECT_EQ(sim.ui.Broadcasts()[0].section, "windows");
  EXPECT_FALSE(sim.ui.Broadcasts()[1].hasSection);
}

// The program's own dialogs are top-level windows too and hear it.
TEST(SimBroadcast, ReachesTheProgramsDialogs) {
  SimMachine sim;
  SimDialogTemplate tpl;
  tpl.rect = Rect{0, 0, 100, 50};
  sim.ui.AddTemplate(ResourceName::Number(300), tpl);
  static int heard = 0;
  heard = 0;
  sim.ui.OnDialog(ResourceName::Number(300), [](SimUi& ui, WindowHandle dialog) {
    uintptr_t answer = 0;
    ui.SendMessageTimeout(kHwndBroadcast, kWmWinIniChange, 0, 0, kSmtoNormal, 1000, &answer);
    ui.EndDialog(dialog, 1);
  });
  sim.ui.DialogBoxParam(ModuleHandle{}, ResourceName::Number(300), WindowHandle{},
                        [](IUserInterface&, WindowHandle, MessageId message, WParam, LParam) -> LResult {
                          if (message == kWmWinIniChange) ++heard;
                          return message == kWmInitDialog ? 1 : 0;
                        },
                        0);
  EXPECT_EQ(heard, 1);
}

TEST(SimBroadcast, ASentMessageToAWindowThatIsGoneFails) {
  SimMachine sim;
  uintptr_t answer = 3;
  EXPECT_EQ(sim.ui.SendMessageTimeout(WindowHandle{0x7777}, kWmSetText, 0, 0, kSmtoNormal, 10, &answer),
            kErrInvalidWindowHandle);
  EXPECT_EQ(answer, 3u);
  EXPECT_TRUE(sim.ui.Broadcasts().empty());
}

// A posted broadcast waits in the queue of each of the program's dialogs
// and reaches it from the loop, not inside the call; what waits for a
// window that is destroyed goes with it.
TEST(SimBroadcast, APostedBroadcastArrivesFromTheLoopAndDiesWithItsWindow) {
  SimMachine sim;
  SimDialogTemplate tpl;
  tpl.rect = Rect{0, 0, 100, 50};
  sim.ui.AddTemplate(ResourceName::Number(301), tpl);
  static int heard = 0;
  static int heardInsideTheCall = -1;
  heard = 0;
  sim.ui.OnDialog(ResourceName::Number(301), [](SimUi& ui, WindowHandle) {
    EXPECT_TRUE(ui.PostMessage(kHwndBroadcast, 0xC001, 0, 0));
    heardInsideTheCall = heard;
    ui.PumpPosted();
    // Posted again and left waiting: the dialog ends before any loop runs.
    ui.PostMessage(kHwndBroadcast, 0xC001, 0, 0);
  });
  sim.ui.DialogBoxParam(ModuleHandle{}, ResourceName::Number(301), WindowHandle{},
                        [](IUserInterface& ui, WindowHandle window, MessageId message, WParam, LParam) -> LResult {
                          if (message == 0xC001) ++heard;
                          if (message == kWmCommand) ui.EndDialog(window, 2);
                          return 0;
                        },
                        0);
  EXPECT_EQ(heardInsideTheCall, 0);
  EXPECT_EQ(heard, 1);
  const std::string dump = sim.Dump();
  EXPECT_TRUE(HasLine(dump, "broadcast message 0xC001 wParam 0x0 lParam 0x0 posted")) << dump;
  EXPECT_EQ(dump.find("posted to "), std::string::npos) << "nothing waits for the destroyed dialog: " << dump;
}

}  // namespace
}  // namespace prunex::platform::sim
