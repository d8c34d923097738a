// Messages sent with a time-out, and the WIN.INI change announced to every
// top-level window.
#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

class Messages : public Conformance {
 protected:
  IUserInterface& ui() { return m().ui; }
};

TEST_F(Messages, AWinIniChangeIsBroadcastWithAndWithoutATimeOut) {
  static constexpr char kSection[] = "windows";
  uintptr_t answer = 77;
  EXPECT_EQ(ui().SendMessageTimeout(kHwndBroadcast, kWmWinIniChange, 0, reinterpret_cast<LParam>(kSection),
                                    kSmtoNormal, 1000, &answer),
            kErrSuccess);
  EXPECT_EQ(ui().SendMessageTimeout(kHwndBroadcast, kWmWinIniChange, 0, 0, kSmtoNormal, 1000, &answer),
            kErrSuccess);
  // Without a time-out the call waits for every window; it must come back.
  ui().SendMessage(kHwndBroadcast, kWmWinIniChange, 0, 0);
}

TEST_F(Messages, ASentMessageAnswersThroughTheResultAndAWindowThatIsGoneIsNamed) {
  const WindowHandle window = world_->CreateWindowOfClass("Static");
  ASSERT_TRUE(window);
  uintptr_t answer = 0;
  ASSERT_EQ(ui().SendMessageTimeout(window, kWmSetText, 0, reinterpret_cast<LParam>("sent"), kSmtoNormal, 1000,
                                    &answer),
            kErrSuccess);
  EXPECT_EQ(answer, 1u) << "the default procedure accepts the text";
  EXPECT_EQ(ui().GetWindowText(window), "sent");

  // The default procedure destroys a window that is told to close.
  ui().SendMessage(window, kWmClose, 0, 0);
  answer = 77;
  EXPECT_EQ(ui().SendMessageTimeout(window, kWmSetText, 0, reinterpret_cast<LParam>("late"), kSmtoNormal, 1000,
                                    &answer),
            kErrInvalidWindowHandle);
  EXPECT_EQ(answer, 77u) << "nothing is stored on failure";
}

TEST_F(Messages, ARegisteredMessageIsTheSameNumberForEverySpellingOfItsName) {
  const MessageId first = ui().RegisterWindowMessage("PrunexConformance7K");
  ASSERT_NE(first, 0u);
  EXPECT_GE(first, 0xC000u);
  EXPECT_LE(first, 0xFFFFu);
  EXPECT_EQ(ui().RegisterWindowMessage("PrunexConformance7K"), first);
  EXPECT_EQ(ui().RegisterWindowMessage("prunexconformance7k"), first) << "names are compared without case";
  const MessageId other = ui().RegisterWindowMessage("PrunexConformance7L");
  EXPECT_NE(other, 0u);
  EXPECT_NE(other, first);
}

TEST_F(Messages, ARegisteredMessageIsPostedToEveryTopLevelWindow) {
  const MessageId message = ui().RegisterWindowMessage("PrunexConformancePost7K");
  ASSERT_NE(message, 0u);
  // Posting does not wait for anyone, so it cannot hang on a window that
  // does not answer.
  EXPECT_TRUE(ui().PostMessage(kHwndBroadcast, message, 0, 0));
}

TEST_F(Messages, AProgressBarStepsSetsAndStartsOverPastItsTop) {
  ui().InitCommonControls();
  const WindowHandle bar = world_->CreateWindowOfClass("msctls_progress32");
  ASSERT_TRUE(bar);
  ui().SendMessage(bar, kPbmSetRange, 0, MakeLParam(0, 99));
  EXPECT_EQ(ui().SendMessage(bar, kPbmSetPos, 1, 0), 0) << "the position before";
  EXPECT_EQ(ui().SendMessage(bar, kPbmSetStep, 2, 0), 10) << "the default step";
  EXPECT_EQ(ui().SendMessage(bar, kPbmStepIt, 0, 0), 1) << "the position before the step";
  EXPECT_EQ(ui().SendMessage(bar, kPbmGetPos, 0, 0), 3);
  EXPECT_EQ(ui().SendMessage(bar, kPbmSetPos, 95, 0), 3);
  ui().SendMessage(bar, kPbmSetStep, 0, 0);
  ui().SendMessage(bar, kPbmStepIt, 0, 0);
  EXPECT_EQ(ui().SendMessage(bar, kPbmGetPos, 0, 0), 95) << "a step of 0 stands still";
  ui().SendMessage(bar, kPbmSetPos, 150, 0);
  EXPECT_EQ(ui().SendMessage(bar, kPbmGetPos, 0, 0), 99) << "a position is held to the range";
  ui().SendMessage(bar, kPbmSetStep, 20, 0);
  ui().SendMessage(bar, kPbmStepIt, 0, 0);
  const LResult wrapped = ui().SendMessage(bar, kPbmGetPos, 0, 0);
  EXPECT_GE(wrapped, 0);
  EXPECT_LT(wrapped, 99) << "stepping past the top starts over from the bottom";
}

}  // namespace
}  // namespace prunex::platform::conformance
