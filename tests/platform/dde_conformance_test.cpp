// The DDE client and the Program Manager behind "PROGMAN": instances and
// string handles, which conversations come about, and which commands the
// Program Manager carries out or refuses. Under Wine the Program Manager
// answers only when a display was there as its session started (the test
// runner starts one); without it these tests say so and stop.
#include "tests/platform/conformance.h"

namespace prunex::platform::conformance {
namespace {

class Dde : public Conformance {
 protected:
  void SetUp() override {
    Conformance::SetUp();
    ASSERT_EQ(dde().Initialize(kAppCmdClientOnly | kCbfSkipAllNotifications, &instance_), kDmlErrNoError);
    ASSERT_TRUE(instance_);
    ASSERT_EQ(dde().CreateStringHandle(instance_, "PROGMAN", &progman_), kDmlErrNoError);
    // Names of this process only: the real start menu is shared.
    const std::string key = world_->ScratchKey();
    const size_t dash = key.rfind('-');
    group_ = "Prunex Conformance " + (dash == std::string::npos ? std::string("4242") : key.substr(dash + 1));
  }
  void TearDown() override {
    if (conversation_) {
      EXPECT_EQ(dde().Disconnect(instance_, conversation_), kDmlErrNoError);
    }
    if (progman_) {
      EXPECT_EQ(dde().FreeStringHandle(instance_, progman_), kDmlErrNoError);
    }
    if (instance_) {
      EXPECT_EQ(dde().Uninitialize(instance_), kDmlErrNoError);
    }
    Conformance::TearDown();
  }

  IDdeClient& dde() { return m().dde; }

  // A conversation with the Program Manager, or false when none comes about.
  bool ConnectToProgman() {
    return dde().Connect(instance_, progman_, progman_, &conversation_) == kDmlErrNoError;
  }
  WinError Execute(const std::string& command) {
    return dde().Execute(instance_, conversation_, command, kCfText, 5000);
  }

  DdeInstance instance_;
  DdeString progman_;
  DdeConversation conversation_;
  std::string group_;
};

constexpr char kNoProgman[] =
    "no conversation with PROGMAN: under Wine the Program Manager answers only when DISPLAY was set as the "
    "session started";

TEST_F(Dde, AServiceNobodyOffersGivesNoConversation) {
  DdeString service;
  ASSERT_EQ(dde().CreateStringHandle(instance_, "PrunexNoSuchService", &service), kDmlErrNoError);
  DdeConversation conversation;
  EXPECT_EQ(dde().Connect(instance_, service, service, &conversation), kDmlErrNoConvEstablished);
  EXPECT_FALSE(conversation);
  EXPECT_EQ(dde().FreeStringHandle(instance_, service), kDmlErrNoError);
}

TEST_F(Dde, TheProgramManagerShowsAGroupAndDeletesItsItem) {
  world_->AddProgramItem(group_, "Vela Monitor");
  world_->AddProgramItem(group_, "Vela Readme");
  if (!ConnectToProgman()) GTEST_SKIP() << kNoProgman;

  EXPECT_EQ(Execute("[ShowGroup(" + group_ + ",1)]"), kDmlErrNoError);
  EXPECT_EQ(Execute("[DeleteItem(Vela Monitor)]"), kDmlErrNoError);

  EXPECT_FALSE(world_->HasProgramItem(group_, "Vela Monitor"));
  EXPECT_TRUE(world_->HasProgramItem(group_, "Vela Readme"));
}

TEST_F(Dde, TheProgramManagerRefusesWhatItCannotDo) {
  world_->AddProgramItem(group_, "Vela Monitor");
  if (!ConnectToProgman()) GTEST_SKIP() << kNoProgman;

  EXPECT_EQ(Execute("[PrunexNoSuchCommand(" + group_ + ")]"), kDmlErrNotProcessed) << "an unknown command";
  EXPECT_EQ(Execute("[ShowGroup(" + group_ + ",1)"), kDmlErrNotProcessed) << "a command without its bracket";
  EXPECT_EQ(Execute("[ShowGroup(" + group_ + ",1)]"), kDmlErrNoError);
  EXPECT_EQ(Execute("[DeleteItem(Prunex No Such Item)]"), kDmlErrNotProcessed) << "an item the group lacks";
  EXPECT_TRUE(world_->HasProgramItem(group_, "Vela Monitor"));
}

}  // namespace
}  // namespace prunex::platform::conformance
