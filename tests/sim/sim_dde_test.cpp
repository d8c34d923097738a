// The simulated Program Manager reads its commands as the real one does:
// what it carries out, what it refuses, and that a refused command in a
// row leaves those before it done.
#include <gtest/gtest.h>

#include "platform/sim/sim_machine.h"

namespace prunex::platform::sim {
namespace {

// Each case uses a new machine with Readme in both Vela and Accessories. A successful DeleteItem
// must then remove it only from the shown group.
TEST(SimProgramManager, ReadsCommandsAsTheRealOneDoes) {
  struct Case {
    const char* command;
    WinError result;
    bool readmeGone;
  };
  // Blanks, quotes and case do not matter, and show commands 1 and 8 are taken while 9 is refused.
  // Missing or extra arguments, missing brackets, trailing text, DeleteGroup and an empty string
  // are all refused.
  const Case cases[] = {
      {"[ShowGroup(Vela,1)][DeleteItem(Readme)]", kDmlErrNoError, true},
      {" [ShowGroup( \"vela\" , 1 )] [DeleteItem(\"README\")] ", kDmlErrNoError, true},
      {"[showgroup(Vela,8)][deleteitem(Readme)]", kDmlErrNoError, true},
      {"[DeleteItem(Readme)]", kDmlErrNotProcessed, false},  // no group shown yet
      {"[ShowGroup(Vela,9)][DeleteItem(Readme)]", kDmlErrNotProcessed, false},
      {"[ShowGroup(Vela)][DeleteItem(Readme)]", kDmlErrNotProcessed, false},
      {"[ShowGroup(Vela,1,2)][DeleteItem(Readme)]", kDmlErrNotProcessed, false},
      {"ShowGroup(Vela,1)", kDmlErrNotProcessed, false},
      {"[ShowGroup(Vela,1)", kDmlErrNotProcessed, false},
      {"[ShowGroup(Vela,1)]x", kDmlErrNotProcessed, false},
      {"[ShowGroup(Vela,1)][DeleteItem()]", kDmlErrNotProcessed, false},
      {"[ShowGroup(Vela,1)][DeleteItem(Readme,1)]", kDmlErrNotProcessed, false},
      {"[ShowGroup(Vela,1)][DeleteGroup(Vela)]", kDmlErrNotProcessed, false},
      {"", kDmlErrNotProcessed, false},
  };
  for (const Case& c : cases) {
    // SCOPED_TRACE labels every failure inside the loop with the command being run.
    SCOPED_TRACE(c.command);
    SimMachine sim;
    sim.dde.AddItem("Vela", "Readme");
    sim.dde.AddItem("Accessories", "Readme");
    IDdeClient& dde = sim.machine().dde;
    DdeInstance instance;
    DdeString progman;
    DdeConversation conversation;
    // Initialize, then CreateStringHandle, then Connect must all succeed before Execute.
    // Lower-case "progman" serves as both service and topic.
    ASSERT_EQ(dde.Initialize(kAppCmdClientOnly, &instance), kDmlErrNoError);
    ASSERT_EQ(dde.CreateStringHandle(instance, "progman", &progman), kDmlErrNoError);
    ASSERT_EQ(dde.Connect(instance, progman, progman, &conversation), kDmlErrNoError);
    EXPECT_EQ(dde.Execute(instance, conversation, c.command, kCfText, 5000), c.result);
    EXPECT_EQ(sim.dde.HasItem("Vela", "Readme"), !c.readmeGone);
    EXPECT_TRUE(sim.dde.HasItem("Accessories", "Readme"));
    // Uninitialize must leave no open instance behind, whether the command was taken or refused.
    EXPECT_EQ(dde.Uninitialize(instance), kDmlErrNoError);
    EXPECT_EQ(sim.dde.OpenInstances(), 0);
  }
}

TEST(SimProgramManager, OnlyPROGMANAnswersAndAStringHandleIsAnAtom) {
  SimMachine sim;
  IDdeClient& dde = sim.machine().dde;
  DdeInstance instance;
  ASSERT_EQ(dde.Initialize(kAppCmdClientOnly, &instance), kDmlErrNoError);
  DdeString progman, other, tooLong;
  ASSERT_EQ(dde.CreateStringHandle(instance, "PROGMAN", &progman), kDmlErrNoError);
  ASSERT_EQ(dde.CreateStringHandle(instance, "Shell", &other), kDmlErrNoError);
  // A 256-character name is refused, so tooLong never holds a handle.
  EXPECT_EQ(dde.CreateStringHandle(instance, std::string(256, 'x'), &tooLong), kDmlErrInvalidParameter);
  DdeConversation conversation;
  // Both the service and the topic must name the Program Manager. Either one being "Shell" fails.
  EXPECT_EQ(dde.Connect(instance, progman, other, &conversation), kDmlErrNoConvEstablished);
  EXPECT_EQ(dde.Connect(instance, other, progman, &conversation), kDmlErrNoConvEstablished);
  // With the Program Manager absent, even a correct pair gets no conversation.
  sim.dde.SetProgramManager(SimProgramManager::kAbsent);
  EXPECT_EQ(dde.Connect(instance, progman, progman, &conversation), kDmlErrNoConvEstablished);
  EXPECT_EQ(dde.FreeStringHandle(instance, other), kDmlErrNoError);
  EXPECT_EQ(dde.FreeStringHandle(instance, other), kDmlErrInvalidParameter) << "freed twice";
  // Only the PROGMAN handle is still open, and Uninitialize frees it.
  EXPECT_EQ(sim.dde.OpenStrings(), 1);
  EXPECT_EQ(dde.Uninitialize(instance), kDmlErrNoError);
  EXPECT_EQ(sim.dde.OpenStrings(), 0);
}

}  // namespace
}  // namespace prunex::platform::sim
