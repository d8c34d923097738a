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

}  // namespace
}  // namespace prunex::platform::conformance
